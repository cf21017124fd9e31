#pragma once

// The Pavanor player's playlist file (.kvl): an INI file with one section.
//
//   [playlist]
//   SWFTitle0=<title of entry 0, may be empty>
//   SWFFile0=<full path of entry 0>
//   NumberOfEntries=<n, decimal>
//   SWFTitle1=...
//   SWFFile1=...
//
// Entries run from index 0 to NumberOfEntries - 1; the order of the lines
// carries no meaning for reading, and an entry without a path is skipped.
// Other sections and keys belong to the player and are kept as they are.
//
// Text: files written by the Windows program are in its ANSI code page (GBK);
// ours are UTF-8. A file whose bytes are all valid UTF-8 is read as UTF-8,
// any other as GB18030 (a superset of GBK). A save into an existing GB18030
// file writes its values in GB18030 too, so that the file stays in one
// encoding and loads back whole.
//
// Paths are file names, and a name on this machine may hold bytes that are
// not UTF-8 (FileSystemName.h): such a path is saved as those very bytes, the
// only spelling that opens it, so a SWFFile value that is not UTF-8 does not
// by itself make a file GB18030. The file is read as UTF-8 when everything
// else in it is UTF-8 and either some value holds UTF-8 beyond ASCII or such
// a path is not GB18030 either; its paths then keep their bytes. A file whose
// only bytes beyond ASCII are in paths GB18030 reads is the Windows program's.

#include "collection/MovieRow.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace brindlex {

// NumberOfEntries as the loader reads it: "0x" at the start of a text longer
// than two characters means hexadecimal, like "$"; anything that does not
// convert as a whole to a signed 32-bit number gives 0.
[[nodiscard]] int playlistEntryCount(QByteArrayView text);

// The entries of a file's bytes in index order.
[[nodiscard]] MovieRows PlaylistFromBytes(const QByteArray& bytes);

// The entries of the file in index order. A missing, unreadable or foreign
// file gives no rows; nothing is raised.
[[nodiscard]] MovieRows LoadPlaylistFile(const QString& path);

// Writes SWFTitle<i>, SWFFile<i> and NumberOfEntries for every row into the
// file, keeping everything else in it. The file is replaced whole or not at
// all: raises AppError "Unable to write to <path>" when the file or its folder
// refuses, or when an existing file cannot be read whole (it would be lost).
// An empty list writes nothing.
void SavePlaylistFile(const QString& path, const MovieRows& rows);

} // namespace brindlex
