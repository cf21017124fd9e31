#include "cli/Commands.h"

#include "movie/CacheFolder.h"
#include "movie/FindMovies.h"
#include "platform/FileSystemName.h"

#include <sys/stat.h>

namespace brindlex::cli {

namespace {

[[nodiscard]] bool isFolder(const QString& path)
{
    struct stat info {};
    return ::stat(encodeFileName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// The search page's list for scripts: the movies of each folder tree in turn,
// one path per line, in the order the search page shows them.
int runFind(CliContext& context, const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists every movie (a name ending in .swf, case counts) in each folder tree, depth-first in the order the "
        "file system lists each folder, hidden entries included. Without DIR and --cache it searches the current "
        "folder."));
    const QCommandLineOption nul(QStringLiteral("0"), QStringLiteral("End each path with a NUL byte, not a newline."));
    const QCommandLineOption cache(QStringLiteral("cache"),
                                   QStringLiteral("Search the browser cache folder ($XDG_CACHE_HOME or ~/.cache) "
                                                  "after the folders given."));
    parser.addOption(nul);
    parser.addOption(cache);
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("Folders to search."), QStringLiteral("[DIR...]"));
    if (const auto status = parseCommandLine(parser, arguments, context))
        return *status;

    QStringList folders = parser.positionalArguments();
    if (folders.isEmpty() && !parser.isSet(cache))
        folders << QStringLiteral(".");
    const char terminator = parser.isSet(nul) ? '\0' : '\n';

    int status = kSuccess;
    const auto search = [&](const QString& folder) {
        MovieRows rows;
        FindMovies(folder, rows);
        for (const MovieRow& row : rows)
            context.printPath(row.path, terminator);
    };
    for (const QString& folder : folders) {
        if (!isFolder(folder)) {
            context.reportError(QStringLiteral("%1: no such folder").arg(folder));
            status = kFailure;
            continue;
        }
        search(folder);
    }
    // No cache folder: nothing to list, as on the search page.
    if (parser.isSet(cache)) {
        const QString folder = GetCacheFolder();
        if (!folder.isEmpty())
            search(folder);
    }
    return status;
}

} // namespace brindlex::cli
