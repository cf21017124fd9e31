/*
 * Supplies the --no-index option that movie-reading commands share, and opens the user's index
 * unless that option was set, sending any reason the index cannot be used to the context's error
 * output.
 */
#include "cli/IndexOption.h"

namespace brindlex::cli {

QCommandLineOption noIndexOption()
{
    return QCommandLineOption(QStringLiteral("no-index"),
                              QStringLiteral("Read every movie afresh: neither use nor fill the index of what earlier "
                                             "runs learnt ($XDG_CACHE_HOME/brindlex/index.sqlite). The answers are "
                                             "the same either way."));
}

std::unique_ptr<MovieIndex> openIndex(const QCommandLineParser& parser, const CliContext& context)
{
    // The parser must already have processed arguments with noIndexOption() added; a fresh option
    // object with the same name is enough for isSet.
    if (parser.isSet(noIndexOption()))
        return nullptr;
    return MovieIndex::open(MovieIndex::userFile(), [&context](const QString& why) { context.reportError(why); });
}

} // namespace brindlex::cli
