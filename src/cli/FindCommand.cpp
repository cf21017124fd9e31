#include "cli/Commands.h"

#include "movie/BrowserCacheSearch.h"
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
                                                  "after the folders given: movies by name, then the movies that "
                                                  "Firefox and Chromium keep in their caches, by content, copied to "
                                                  "$XDG_DATA_HOME/Brindlex/Rescued (or ~/.local/share/...)."));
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
    const auto print = [&](const MovieRows& rows) {
        for (const MovieRow& row : rows)
            context.printPath(row.path, terminator);
    };
    for (const QString& folder : folders) {
        if (!isFolder(folder)) {
            context.reportError(QStringLiteral("%1: no such folder").arg(folder));
            status = kFailure;
            continue;
        }
        MovieRows rows;
        FindMovies(folder, rows);
        print(rows);
    }
    // No cache folder: nothing to list, as on the search page.
    if (parser.isSet(cache)) {
        MovieRows rows;
        FindMoviesInCache(rows);
        print(rows);
    }
    return status;
}

} // namespace brindlex::cli
