#pragma once

// Where the movie sits in projectors made from players other than the Windows
// one (whose 8-byte trailer is read first, elsewhere).
//
// Linux, 32-bit player: the unmodified player ELF of E bytes, then
//   E      u32 LE  movie length L
//   E+4    u32 LE  0xFA123456 (bytes 56 34 12 FA)
//   E+8    L bytes movie, up to the end of the file
// Linux, 64-bit player: the same with a 16-byte header
//   E      u64 LE  movie length L
//   E+8    8 bytes 56 34 12 FA FF FF FF FF (the magic sign-extended)
//   E+16   L bytes movie, up to the end of the file
// E, the end of the player, is not stored anywhere: it is where the ELF's own
// tables say the executable ends (end of the section header table, of the
// program header table, of the last section or segment with file bytes). Each
// of those is tried; a candidate counts only when its length names a movie that
// ends exactly at the end of the file and begins with an SWF signature, because
// the player's code holds the magic bytes too and is never scanned.
//
// Classic Mac OS (PEF): "Joy!peff" at 0, the movie, then u32 BE length and the
// bytes FA 12 34 56 as the file's last 8 bytes.
//
// Mac OS X: a folder (Name.app) whose Contents/Resources/movie.swf is the movie,
// byte for byte.

#include "projector/MovieSpan.h"

#include <QIODevice>
#include <QString>
#include <optional>

namespace brindlex {

// `file` is open for reading and `size` is its length in bytes. Only a few
// header bytes are read, by positioning; the device's position is left anywhere.
[[nodiscard]] std::optional<MovieSpan> FindLinux32ProjectorMovie(QIODevice& file, qint64 size);
[[nodiscard]] std::optional<MovieSpan> FindLinux64ProjectorMovie(QIODevice& file, qint64 size);
// The 64-bit layout, then the 32-bit one (their headers cannot both fit one file).
[[nodiscard]] std::optional<MovieSpan> FindLinuxProjectorMovie(QIODevice& file, qint64 size);
[[nodiscard]] std::optional<MovieSpan> FindMacPefProjectorMovie(QIODevice& file, qint64 size);

// The path of `folder`/Contents/Resources/movie.swf when that is a file that
// begins with an SWF signature; nothing otherwise (not a folder, no movie).
[[nodiscard]] std::optional<QString> FindMacAppMovie(const QString& folder);

} // namespace brindlex
