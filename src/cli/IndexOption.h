#pragma once
// The movie index for a command that reads movies: --no-index turns it off
// for one run; otherwise the user's index is opened, and a reason it cannot
// be used is said once on standard error.

#include "cli/CliContext.h"
#include "index/MovieIndex.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <memory>

namespace brindlex::cli {

[[nodiscard]] QCommandLineOption noIndexOption();
// Null with --no-index.
[[nodiscard]] std::unique_ptr<MovieIndex> openIndex(const QCommandLineParser& parser, const CliContext& context);

} // namespace brindlex::cli
