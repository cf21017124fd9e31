#pragma once

// A playlist published as a folder that any static web host can serve:
//
//   index.html       the page (SitePage.h)
//   site.js site.css the page's script and style
//   movies/          one copy of each movie file, under SiteMovieNames; a
//                    movie that loads files of its own lies in a folder with
//                    them, in their layout on disk (SiteMovieFiles.h)
//   ruffle/          the player's files and licences, as the preview uses them
//   .brindlex-site   marks the folder as ours, so a rerun may replace it
//
// A rerun builds the whole new site in a hidden folder beside the old one and
// swaps the two in one step, so the old site stays whole and served until the
// new one is complete (a full disk, an unreadable movie). Files that the user
// put into the folder beside ours are carried over; movies/ and ruffle/ hold
// only what the new playlist and player need. A copy whose size and
// modification time still match its movie is linked from the old site
// instead of copied again.

#include "collection/MovieRow.h"
#include "moviefiles/Rules.h"
#include "playlist/SitePage.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace brindlex {

// One file of the site in movies/: where it is read from and its copy's
// path in movies/ ('/'-separated inside a movie's own folder).
struct SiteMovie {
    QString source; // for showing
    QString name;
    // The file as the plan found it: the copy is made of this very file, or
    // not at all.
    MovieFileAnswer file;
};

// A row that is left out of the site, and why ("no such file", ...).
struct LeftOutRow {
    MovieRow row;
    QString reason;
};

struct SitePlan {
    std::vector<SiteRow> rows;     // the page's rows, in playlist order
    std::vector<SiteMovie> movies; // each file once, however often it is listed; and what they load
    std::vector<LeftOutRow> leftOut;
};

// What the site of `rows` holds. A row whose path is not a readable regular
// file is left out; rows that name one file (by link or by another spelling
// of its path) share one copy. With each movie go the files it loads from its
// folder or its site dump, or with `wholeFolders` its whole folder (leaving
// out `siteFolder`, where the site goes). Raises AppError when a folder to
// copy whole is too large or cannot be read.
[[nodiscard]] SitePlan PlanPlaylistSite(const MovieRows& rows, bool wholeFolders = false, const QString& siteFolder = {});

// The marker file's name in a site folder.
inline constexpr char kSiteMarkerName[] = ".brindlex-site";

// Writes the site of `plan` (with at least one row) into `folder`, taking the
// player from `playerFolder`. `folder` may be missing, empty, or a site
// written before. Raises AppError, leaving `folder` as it was, when it is
// another folder or a file, when it or its parent refuses writes, when the
// player's files are missing, or when a copy fails or its file is no longer
// the one planned.
//
// A copy is never readable by more people than its file on disk. Returns the
// files that others may not read on disk (shown paths): their copies are
// private too, and a web server that runs as another user cannot serve them.
[[nodiscard]] QStringList WritePlaylistSite(const SitePlan& plan, const QString& folder, const QString& playerFolder);

} // namespace brindlex
