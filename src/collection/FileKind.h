#pragma once

// Where a file handed to the window belongs: a movie goes to the properties
// page, a playlist to the playlist page, anything else to the conversion queue.
//
// A movie is a file named *.swf, in any letter case, or one whose first bytes
// are a movie's signature. The name decides without reading, so a damaged or
// vanished "x.swf" still reaches the page that says what is wrong with it; the
// signature catches movies saved under another name, as browser caches and old
// archives keep them. No projector begins with a movie's signature, so the
// content never takes a projector away from the queue.

#include "platform/FileSystemName.h"

#include <QString>

namespace brindlex {

enum class FileKind { Movie, Playlist, Other };

// A folder is Other, whatever its name.
[[nodiscard]] FileKind KindOfFile(const QString& path);
// The same, for a caller that has stat'ed the path already.
[[nodiscard]] FileKind KindOfFile(const QString& path, const FileStatus& status);

// Whether `path` names a folder whose entries can be listed, and if not, why.
// Asked without blocking: a pipe or a device is never opened.
enum class FolderCheck { Listable, Missing, NotAFolder, Unreadable };
[[nodiscard]] FolderCheck CheckFolder(const QString& path);
[[nodiscard]] bool IsListableFolder(const QString& path);

} // namespace brindlex
