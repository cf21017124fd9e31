#pragma once

// Projectors built in code for tests. The Windows layout is the player, the
// movie, then the 8-byte trailer: signature and movie length, both u32
// little-endian. Bad variants are made by passing another signature or length,
// or by cutting the bytes these return.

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

} // namespace brindlex::test
