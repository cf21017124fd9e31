#pragma once

// Projectors built in code: a player (a real ELF such as /bin/true, or a tiny
// hand-made one) with a movie attached the way each player expects it, and a
// Mac .app folder.

#include <QByteArray>
#include <QString>

namespace brindlex::test {

// The bytes of /bin/true: a real 64-bit player stand-in whose tables end at its end.
[[nodiscard]] QByteArray hostPlayer();
// A minimal 32-bit (or 64-bit) little-endian ELF: header, one program header,
// `code`, then a two-entry section header table as the file's last bytes.
[[nodiscard]] QByteArray tinyElf(const QByteArray& code, bool is64 = false);

// player, u32 LE length, 56 34 12 FA, movie
[[nodiscard]] QByteArray linux32Projector(const QByteArray& player, const QByteArray& movie);
// player, u64 LE length, 56 34 12 FA FF FF FF FF, movie
[[nodiscard]] QByteArray linux64Projector(const QByteArray& player, const QByteArray& movie);
// "Joy!peff" and a stand-in body, movie, u32 BE length, FA 12 34 56
[[nodiscard]] QByteArray macPefProjector(const QByteArray& movie);
// player, movie, 56 34 12 FA, u32 LE length
[[nodiscard]] QByteArray windowsProjector(const QByteArray& player, const QByteArray& movie);

// Builds `folder` (e.g. ".../Game.app") as a bundle: Info.plist, PkgInfo, a
// player in Contents/MacOS and, unless `withMovie` is false, `movie` as
// Contents/Resources/movie.swf. Returns the movie's path.
QString makeMacApp(const QString& folder, const QByteArray& movie, bool withMovie = true);

} // namespace brindlex::test
