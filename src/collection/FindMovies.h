#pragma once

// The one recursive movie search, shared by the search page and the
// playlist's add-folder command.

#include "collection/MovieRow.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <stop_token>

namespace brindlex {

// One entry met by WalkFolderTree.
struct WalkEntry {
    enum class Kind {
        File,    // a regular file (not a link)
        Folder,  // a folder that was listed; its entries follow right after this one
        Special, // a pipe, socket or device: never to be opened
        Unlisted, // a folder that cannot be listed (no permission, an I/O error)
        Unknown, // a link that is no folder, a folder met before (a cycle), or
                 // a name the file system did not type
    };
    Kind kind;
    const QByteArray& folderPath; // the parent as file-system bytes, ending in '/'
    const QString& folderText;    // the parent as rows spell it
    const char* name;             // the entry's own name, NUL-terminated
    qsizetype length;

    [[nodiscard]] QByteArray path() const;
    [[nodiscard]] QString text() const;
};

// The walk of FindMovies: calls `visit` for every entry below `folder`, in
// the order FindMovies lists rows (a folder is visited before what it holds).
// `folder` is kept as given, with a '/' added unless it ends in one. Raises
// nothing; false only when `folder` itself cannot be listed (nothing visited).
// A stop request ends the walk before the next entry (true is still returned).
bool WalkFolderTree(const QString& folder, const std::function<void(const WalkEntry&)>& visit,
                    std::stop_token stop = {});

// Appends a row with an empty title for every entry below `folder` whose name
// ends exactly in ".swf" (case counts; folders too), depth-first in the order
// the file system lists each folder: a sub-folder's movies stand where the
// sub-folder stands in its parent. Row paths are `folder`, a '/' unless it
// already ends in one, and the names below it as decodeFileName spells them.
// Hidden entries are included. Links to folders are followed, but a folder is
// never entered again below itself, so link cycles end. `rows` is not cleared.
// Raises nothing: a folder that cannot be listed (missing, no access, path too
// long) adds no rows and the search goes on.
void FindMovies(const QString& folder, MovieRows& rows);
// The same, handing each row to `found` as it is met; a stop request ends the
// search before the next entry.
void FindMovies(const QString& folder, const MovieRowSink& found, std::stop_token stop);

} // namespace brindlex
