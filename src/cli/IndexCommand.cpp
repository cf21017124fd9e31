// brindlex-cli index: housekeeping of the movie index.

#include "cli/Commands.h"
#include "cli/IndexOption.h"

namespace brindlex::cli {

int runIndex(CliContext& context, const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "prune: drops from the movie index ($XDG_CACHE_HOME/brindlex/index.sqlite) the rows of files that no "
        "longer exist, listing every folder it knows once, and prints what is left: movies, folders, bytes.\n"
        "The index keeps what info and duplicates learnt of each movie, so that a second look at an unchanged "
        "file costs no reading. It is a cache: deleting it loses nothing but that speed."));
    parser.addPositionalArgument(QStringLiteral("prune"), QStringLiteral("The one action."), QStringLiteral("prune"));
    // A value from parseCommandLine ends the command with that status; an empty result means the
    // arguments parsed and work goes on.
    if (const auto done = parseCommandLine(parser, arguments, context))
        return *done;
    // Exactly one positional word, prune, is accepted: no action, another word or extra words all
    // give kUsage.
    if (parser.positionalArguments() != QStringList{QStringLiteral("prune")}) {
        context.reportError(QStringLiteral("index needs the action prune"));
        return kUsage;
    }
    // No --no-index check here, since pruning only makes sense on the user's index; a reason it
    // cannot be opened goes to reportError.
    const std::unique_ptr<MovieIndex> index =
        MovieIndex::open(MovieIndex::userFile(), [&context](const QString& why) { context.reportError(why); });
    const qint64 dropped = index->prune();
    // A negative count means prune failed, so no size line is printed and the command returns
    // kFailure.
    if (dropped < 0)
        return kFailure;
    // The size is read after pruning, so it counts only the rows that were kept.
    const MovieIndex::Size size = index->size();
    context.printLine(QStringLiteral("dropped %1; kept %2 movies in %3 folders, %4 bytes")
                          .arg(dropped)
                          .arg(size.movies)
                          .arg(size.folders)
                          .arg(size.bytes));
    return kSuccess;
}

} // namespace brindlex::cli
