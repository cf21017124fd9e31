#pragma once

// Where the movie sits inside a projector.
//
// A Windows projector is the player executable with the movie appended and an
// 8-byte trailer at the very end of the file (N = file size, L = movie length):
//
//   offset          size       field
//   0               N - 8 - L  the player; never read
//   N - 8 - L       L          the movie, taken byte for byte
//   N - 8           4          signature 0xFA123456, u32 little-endian (56 34 12 FA)
//   N - 4           4          L, u32 little-endian
//
// The trailer alone identifies a projector: the bytes ahead of it are neither
// parsed nor required to be a program or a movie.

#include "projector/MovieSpan.h"

#include <QByteArrayView>
#include <QtGlobal>
#include <optional>

class QIODevice;

namespace brindlex {

inline constexpr quint32 kProjectorSignature = 0xFA123456;
inline constexpr qint64 kProjectorTrailerSize = 8;

// Why no movie was found.
enum class LocateFailure {
    NotProjector, // no trailer, or a trailer naming an empty movie
    StreamRead,   // a trailer whose movie would start before the file, or a failed read
};

// The movie's place in the source, or why there is none.
struct LocatedMovie {
    std::optional<MovieSpan> span;
    LocateFailure failure = LocateFailure::NotProjector; // meaningful only without a span

    [[nodiscard]] static LocatedMovie found(MovieSpan span) { return {span, LocateFailure::NotProjector}; }
    [[nodiscard]] static LocatedMovie notFound(LocateFailure why) { return {std::nullopt, why}; }
};

// Reads the Windows trailer from the last 8 bytes of a file of `fileSize` bytes.
// Shorter `last8` (a file of fewer than 8 bytes) is no projector.
[[nodiscard]] LocatedMovie ParseWindowsTrailer(QByteArrayView last8, qint64 fileSize);

// Reads the last 8 bytes of `source` (open for reading, `size` bytes long) by
// positioning, and parses them as the Windows trailer.
[[nodiscard]] LocatedMovie LocateWindowsTrailer(QIODevice& source, qint64 size);

// Every projector layout the program knows, tried in turn: the first that
// finds a movie, or fails for a reason other than "no such layout", decides.
// The order: the Windows trailer, the Linux 64-bit and 32-bit headers, the
// classic Mac (PEF) trailer (see projector/Layouts.h).
[[nodiscard]] LocatedMovie LocateProjectorMovie(QIODevice& source, qint64 size);

} // namespace brindlex
