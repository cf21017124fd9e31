#pragma once

// Projectors built in code for tests. The Windows layout is the player, the
// movie, then the 8-byte trailer: signature and movie length, both u32
// little-endian. The Linux players (a real ELF such as /bin/true, or a tiny
// hand-made one) take the movie after a header at their end; a Mac .app
// folder holds it as a file. Bad variants are made by passing another
// signature or length, or by cutting the bytes these return.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace brindlex::test {

inline constexpr quint32 kWindowsProjectorSignature = 0xFA123456;

[[nodiscard]] QByteArray littleEndian32(quint32 value);
// The 8 bytes at the end of a Windows projector.
[[nodiscard]] QByteArray windowsTrailer(quint32 movieLength, quint32 signature = kWindowsProjectorSignature);
// Stand-in player bytes: "MZ" and a pattern, `size` bytes in all.
[[nodiscard]] QByteArray fakePlayer(qsizetype size = 4096);
// player + movie + the trailer naming the movie's length.
[[nodiscard]] QByteArray makeWindowsProjector(const QByteArray& movie, const QByteArray& player = fakePlayer());

// The byte at `offset` of a movie written by writeWindowsProjector: a pattern
// that shifts every 61 bytes, so a misplaced block shows.
[[nodiscard]] char largeMovieByte(qint64 offset);
// Writes a projector with `playerSize` player bytes and a movie of `movieSize`
// pattern bytes to `path` in blocks, without holding either in memory. Throws
// std::runtime_error when it cannot.
void writeWindowsProjector(const QString& path, qint64 playerSize, qint64 movieSize);


// The bytes of /bin/true: a real 64-bit player stand-in whose tables end at its end.
[[nodiscard]] QByteArray hostPlayer();
// A minimal 32-bit (or 64-bit) little-endian ELF: header, one program header,
// `code`, then a two-entry section header table as the file's last bytes.
[[nodiscard]] QByteArray tinyElf(const QByteArray& code, bool is64 = false);

// player, u32 LE length, 56 34 12 FA, movie
[[nodiscard]] QByteArray linux32Projector(const QByteArray& player, const QByteArray& movie);
// player, u64 LE length, 56 34 12 FA FF FF FF FF, movie
[[nodiscard]] QByteArray linux64Projector(const QByteArray& player, const QByteArray& movie);
// Player code (for tinyElf) holding what a scan of the file for the magic
// would take: a Linux header of the 32- or 64-bit layout naming
// `bytesAfterDecoy` bytes, then an SWF signature.
[[nodiscard]] QByteArray codeWithDecoy(qint64 bytesAfterDecoy, bool is64);
// A tiny player with no movie attached whose decoy names exactly the bytes from
// it to the end of the file.
[[nodiscard]] QByteArray decoyOnlyPlayer(bool is64);

// The 32- or 64-bit layout with a length one byte longer than the movie, so
// that it runs past the end of the file.
[[nodiscard]] QByteArray overrunLinuxProjector(const QByteArray& player, const QByteArray& movie, bool is64);

// "Joy!peff" and a stand-in body, movie, u32 BE length, FA 12 34 56
[[nodiscard]] QByteArray macPefProjector(const QByteArray& movie);

// Builds `folder` (e.g. ".../Game.app") as a bundle: Info.plist, PkgInfo, a
// player in Contents/MacOS and, unless `withMovie` is false, `movie` as
// Contents/Resources/movie.swf. Returns the movie's path.
QString makeMacApp(const QString& folder, const QByteArray& movie, bool withMovie = true);

} // namespace brindlex::test
