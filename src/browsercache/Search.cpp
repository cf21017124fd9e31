/*
 * Lists the browsers' cache folders and reads each entry file in them, keeping the entries whose
 * decoded body begins with a movie signature and copying each out through a single RescueStore.
 * The store lives for the whole search, so a movie met in several folders or browsers gives one
 * row. FindMoviesInCache runs the name search over the cache folder first, then this content
 * search over the same folder with the same stop token. The overloads that fill MovieRows pass a
 * default stop token, which never asks to stop.
 */
#include "browsercache/Search.h"

#include "browsercache/Body.h"
#include "browsercache/Rescue.h"
#include "browsercache/CacheFolder.h"
#include "collection/FindMovies.h"
#include "swf/Signature.h"
#include "platform/UserFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace brindlex {

namespace {

// Full paths of the folder's subfolders, hidden ones included and links left out, sorted by name;
// a folder that cannot be listed gives an empty list.
QStringList subfolders(const QString& folder)
{
    QStringList found;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        found.append(dir.filePath(name));
    return found;
}

void addIfFolder(QStringList& folders, const QString& path)
{
    const QFileInfo info(path);
    // A link is not taken even when it leads to a folder.
    if (info.isDir() && !info.isSymLink())
        folders.append(path);
}

} // namespace

QStringList BrowserCacheFolders(const QString& cacheHome)
{
    QStringList folders;
    // For each Firefox profile, in name order, its entries folder comes before its doomed folder.
    for (const QString& profile : subfolders(cacheHome + QStringLiteral("/mozilla/firefox"))) {
        addIfFolder(folders, profile + QStringLiteral("/cache2/entries"));
        addIfFolder(folders, profile + QStringLiteral("/cache2/doomed"));
    }
    // Chromium's profiles come first, then each Google Chrome channel's, in this fixed order.
    for (const char* browser : {"chromium", "google-chrome", "google-chrome-beta", "google-chrome-unstable"}) {
        for (const QString& profile : subfolders(cacheHome + QLatin1Char('/') + QLatin1String(browser)))
            addIfFolder(folders, profile + QStringLiteral("/Cache/Cache_Data"));
    }
    return folders;
}

void FindCachedMovies(const QString& cacheHome, const QString& rescueFolder, MovieRows& rows)
{
    FindCachedMovies(cacheHome, rescueFolder, [&rows](MovieRow&& row) { rows.push_back(std::move(row)); }, {});
}

void FindCachedMovies(const QString& cacheHome, const QString& rescueFolder, const MovieRowSink& found,
                      std::stop_token stop)
{
    // One store for every folder: a movie found both in entries and in doomed, or in two browsers,
    // is copied and listed once.
    RescueStore store(rescueFolder);
    for (const QString& folder : BrowserCacheFolders(cacheHome)) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        while (it.hasNext()) {
            if (stop.stop_requested())
                return;
            // The listing takes pipes and devices too (QDir::System): they are passed over unopened.
            QFile file;
            if (!openForReading(file, it.next()))
                continue;
            // The size is read once and handed both to the parser and to the store, which compares
            // it to notice an entry that changed while it was read.
            const qint64 size = file.size();
            const std::optional<CachedBody> body = ReadCacheEntry(file, size);
            if (!body)
                continue;
            // Only the first 3 decoded bytes are needed for the signature test, so a body that is
            // no movie is never decoded in full.
            const std::optional<QByteArray> first = PeekDecodedBody(file, *body, 3);
            if (!first || !HasSwfSignature(*first))
                continue;
            // The row has an empty title and the copy's path, never the entry file's own path.
            if (const std::optional<QString> copy = store.rescue(file, size, *body))
                found({QString(), *copy});
        }
    }
}

void FindMoviesInCache(MovieRows& rows)
{
    FindMoviesInCache([&rows](MovieRow&& row) { rows.push_back(std::move(row)); }, {});
}

void FindMoviesInCache(const MovieRowSink& found, std::stop_token stop)
{
    // One folder for both searches, so that they never disagree on where the cache is.
    const QString folder = GetCacheFolder();
    if (folder.isEmpty())
        return;
    FindMovies(folder, found, stop);
    // Name matches are handed out before the rescued copies.
    FindCachedMovies(folder, RescueFolder(), found, stop);
}

} // namespace brindlex
