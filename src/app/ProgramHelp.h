#pragma once

// brindlex --help and --version: answered before anything of the window
// starts, so that they work without a display (the manual page is made from
// this help when the program is built).

#include <optional>

namespace brindlex {

// The exit status when the arguments ask for the help or the version (printed
// on standard output), std::nullopt otherwise. Arguments after "--" are files.
[[nodiscard]] std::optional<int> AnswerHelpOrVersion(int argc, const char* const* argv);

} // namespace brindlex
