#pragma once

// The commands of brindlex-cli. Each takes its arguments with its own name
// first and returns the exit status.

#include "cli/CliContext.h"

namespace brindlex::cli {

int runInfo(CliContext& context, const QStringList& arguments);
int runPatch(CliContext& context, const QStringList& arguments);
int runExtract(CliContext& context, const QStringList& arguments);
int runFind(CliContext& context, const QStringList& arguments);
int runDuplicates(CliContext& context, const QStringList& arguments);
int runRefs(CliContext& context, const QStringList& arguments);
int runPlaylist(CliContext& context, const QStringList& arguments);
int runBundle(CliContext& context, const QStringList& arguments);
int runCurate(CliContext& context, const QStringList& arguments);
int runIndex(CliContext& context, const QStringList& arguments);

} // namespace brindlex::cli
