#pragma once

// Where a name or address a movie's code holds lies on disk, as the
// standalone player would load it from the movie's own folder:
//   - a name resolves against the movie's folder and must stay inside it
//     ("..", links that point out of it are refused);
//   - a name that starts with '/' and an http or https address resolve
//     against the site dump the movie lies in: the nearest folder above the
//     movie named after the address's host (an address) or any folder named
//     like a host ("games.example.org", a name with '/'), and must stay
//     inside that folder;
//   - the query and fragment are dropped and %XX escapes decoded, as a web
//     server does; an escaped NUL or '/' is refused;
//   - only a regular file is found; a FIFO, a device or a socket is refused,
//     a folder or nothing at all is missing.

#include "movie/MovieReferences.h"

#include <QByteArray>
#include <QString>

namespace brindlex {

enum class ReferenceState { Found, Missing, Refused };

struct ReferenceLocation {
    ReferenceState state = ReferenceState::Missing;
    QString file;        // the file (Found)
    QString root;        // the folder it was looked for in: the movie's, or the dump's host folder
    QByteArray relative; // the file's path inside `root`, '/'-separated file-system bytes
    QString host;        // the host folder's name when `root` is one
};

// `movieFolder` is the movie's absolute folder, as decodeFileName spells it.
[[nodiscard]] ReferenceLocation LocateReference(const QString& movieFolder, const MovieReference& reference);

// "found", "missing", "refused".
[[nodiscard]] QString ReferenceStateName(ReferenceState state);

} // namespace brindlex
