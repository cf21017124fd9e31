#pragma once

// The cache search: movies that Firefox, Chromium and Google Chrome keep in
// their disk caches under the user's cache folder, found by the content of each
// response body, whatever the entry file is called.

#include "collection/MovieRow.h"

#include <QString>
#include <QStringList>
#include <stop_token>

namespace brindlex {

// The folders of entry files under `cacheHome` (the XDG cache folder):
//   mozilla/firefox/<profile>/cache2/entries and .../cache2/doomed
//   chromium/<profile>/Cache/Cache_Data, google-chrome/<profile>/Cache/Cache_Data
//   (and google-chrome-beta, google-chrome-unstable)
// for every profile folder present.
[[nodiscard]] QStringList BrowserCacheFolders(const QString& cacheHome);

// Appends one row (empty title, the copy's path) for every distinct movie in
// the caches under `cacheHome`, copying each into `rescueFolder` (see
// RescueStore). The caches are only read; an entry that does not parse, or
// changes while it is read, is skipped. Raises nothing.
void FindCachedMovies(const QString& cacheHome, const QString& rescueFolder, MovieRows& rows);
// The same, handing each row to `found` as its copy is made; a stop request
// ends the search before the next entry.
void FindCachedMovies(const QString& cacheHome, const QString& rescueFolder, const MovieRowSink& found,
                      std::stop_token stop);

// What the cache button lists: the movies of the cache folder (GetCacheFolder)
// found by their names, then those found by content in the browsers' caches
// below it, as copies in RescueFolder(). No rows when there is no cache folder.
void FindMoviesInCache(MovieRows& rows);
void FindMoviesInCache(const MovieRowSink& found, std::stop_token stop);

} // namespace brindlex
