#pragma once

#include "cli/CliContext.h"
#include "collection/ContentSearch.h"

#include <functional>

namespace brindlex::cli {

// FindMoviesByContent for a command: `found` for every movie; a file, or the
// folder itself, that cannot be read is reported on standard error and the
// walk goes on. False when anything could not be read. With `memory`,
// unchanged files are answered from what earlier walks learnt.
[[nodiscard]] bool walkMoviesByContent(const CliContext& context, const QString& folder, bool projectors,
                                       const std::function<void(const FoundByContent&)>& found,
                                       ProbeMemory* memory = nullptr);

} // namespace brindlex::cli
