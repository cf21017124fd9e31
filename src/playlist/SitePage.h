#pragma once

// The page of a playlist site: index.html, which lists the movies in the look
// of the HTML playlist (black page, orange accents, the count) and plays the
// chosen one with the player in ruffle/. Each row links to "#N", N counting
// from 1, so every movie has an address of its own; site.js reads the rows
// from the page itself, so nothing is written twice.
//
// Titles and names come from playlist files and folders anyone can write:
// every one is HTML-escaped, and the movies' names are our own URL-safe ones
// (SiteMovieNames), percent-encoded again in the links. The names inside a
// movie's own folder are the ones on disk, since the movie asks for them:
// each path segment is percent-encoded from its bytes.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace brindlex {

// One row of the site's page.
struct SiteRow {
    QString label;     // the row's title, or the movie's file name when it has none
    QString movieName; // its copy's path in movies/
    // A movie that loads files of its own: the folder in movies/ that its
    // relative names resolve against. For a movie from a site dump also the
    // host folders it loads from by full address and the folder in movies/
    // that holds them (each host's root is that folder and the host's name).
    // Empty otherwise.
    QString movieFolder;
    QStringList hosts;
    QString mirrorFolder;
};

// The copies' names for the movies' file names, in order: each made of the
// name's letters, digits, '-', '_' and '.' (anything else becomes '_'),
// a lower-case extension, and unique without regard to letter case (hosts on
// such file systems exist), "-2", "-3"... being added on a clash.
[[nodiscard]] std::vector<QString> SiteMovieNames(const std::vector<QString>& fileNames);

// The bytes of index.html (UTF-8).
[[nodiscard]] QByteArray SitePageBytes(const std::vector<SiteRow>& rows);

} // namespace brindlex
