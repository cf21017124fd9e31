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

#include "movie/MovieRow.h"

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
