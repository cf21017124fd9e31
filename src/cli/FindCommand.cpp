/*
 * Lists movies for scripts: by name through FindMovies, or with --content by reading each file
 * through the content walk, optionally answered from the index. The given folders are searched in
 * turn, then with --cache the cache folder and the browsers' caches. Content matches print as the
 * walk meets them; name searches print their rows once each search is done. Paths end in a newline
 * or a NUL, and missing folders or unreadable files make the status kFailure.
 */
#include "cli/Commands.h"
#include "cli/IndexOption.h"
#include "index/IndexedProbes.h"
#include "cli/ContentWalk.h"

#include "browsercache/Rescue.h"
#include "browsercache/Search.h"
#include "browsercache/CacheFolder.h"
#include "collection/FindMovies.h"
#include "platform/FileSystemName.h"

#include <sys/stat.h>

namespace brindlex::cli {

namespace {

// stat follows links, so a link to a folder counts as a folder; any stat failure, an empty name
// included, gives false.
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
        "folder. With --content, every file whose bytes are a movie is listed instead, whatever its name."));
    const QCommandLineOption nul(QStringLiteral("0"), QStringLiteral("End each path with a NUL byte, not a newline."));
    const QCommandLineOption cache(QStringLiteral("cache"),
                                   QStringLiteral("Search the browser cache folder ($XDG_CACHE_HOME or ~/.cache) "
                                                  "after the folders given: movies by name, then the movies that "
                                                  "Firefox and Chromium keep in their caches, by content, copied to "
                                                  "$XDG_DATA_HOME/Brindlex/Rescued (or ~/.local/share/...)."));
    const QCommandLineOption content(
        QStringLiteral("content"),
        QStringLiteral("Find movies by their bytes, not their names: a regular file that begins with FWS, CWS or ZWS, "
                       "version 1 to 63, whose header parses (the first bytes decoded) and, uncompressed, is not "
                       "cut short. Pipes and devices are never opened. Files that cannot be read are reported."));
    const QCommandLineOption projectors(
        QStringLiteral("projectors"),
        QStringLiteral("With --content: list projectors of every layout that extract takes (Windows, Linux, Mac) "
                       "as well, when the movie inside them passes the same test."));
    parser.addOption(nul);
    parser.addOption(cache);
    parser.addOption(content);
    parser.addOption(projectors);
    parser.addOption(noIndexOption());
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("Folders to search."), QStringLiteral("[DIR...]"));
    if (const auto status = parseCommandLine(parser, arguments, context))
        return *status;

    // This is checked after parsing, before any folder is touched, and ends with status 2.
    if (parser.isSet(projectors) && !parser.isSet(content)) {
        context.reportError(QStringLiteral("--projectors needs --content"));
        return kUsage;
    }
    const bool byContent = parser.isSet(content);
    // Only a search by content reads files, and so learns anything of them.
    const std::unique_ptr<MovieIndex> index = byContent ? openIndex(parser, context) : nullptr;
    std::optional<IndexedProbes> probes;
    if (index && index->isUsable())
        probes.emplace(*index);
    QStringList folders = parser.positionalArguments();
    // With --cache and no DIR, only the cache is searched.
    if (folders.isEmpty() && !parser.isSet(cache))
        folders << QStringLiteral(".");
    const char terminator = parser.isSet(nul) ? '\0' : '\n';

    int status = kSuccess;
    // Prints a finished list of rows all at once.
    const auto print = [&](const MovieRows& rows) {
        for (const MovieRow& row : rows)
            context.printPath(row.path, terminator);
    };
    // Printed as found: a big tree shows its first movies at once.
    const auto search = [&](const QString& folder) {
        // A name search collects the whole tree before printing it.
        if (!byContent) {
            MovieRows rows;
            FindMovies(folder, rows);
            print(rows);
            return;
        }
        // Each movie is printed as the walk meets it; an unreadable file or folder sets the
        // failure status but the search goes on.
        const bool allRead = walkMoviesByContent(context, folder, parser.isSet(projectors), [&](const FoundByContent& found) {
            context.printPath(found.entry.text(), terminator);
        }, probes ? &*probes : nullptr);
        if (!allRead)
            status = kFailure;
    };
    for (const QString& folder : folders) {
        // A missing folder is reported and passed over; the rest are still searched.
        if (!isFolder(folder)) {
            context.reportError(QStringLiteral("%1: no such folder").arg(folder));
            status = kFailure;
            continue;
        }
        search(folder);
    }
    // No cache folder: nothing to list, as on the search page.
    if (parser.isSet(cache)) {
        // FindMoviesInCache covers both parts, the name search of the cache folder and the content
        // search of the browsers' caches.
        if (!byContent) {
            MovieRows rows;
            FindMoviesInCache(rows);
            print(rows);
        } else if (const QString folder = GetCacheFolder(); isFolder(folder)) {
            search(folder);
            MovieRows rows;
            FindCachedMovies(folder, RescueFolder(), rows);
            print(rows);
        }
    }
    // The status reflects missing folders and unreadable files only; the browser cache search
    // reports nothing here.
    return status;
}

} // namespace brindlex::cli
