#pragma once

// A compressed movie written anew with a few bytes of its uncompressed form
// changed: decoded, patched and encoded again in the same form, a buffer at a
// time, so that a movie of any size costs the same memory.

#include <QtGlobal>
#include <functional>
#include <vector>

class QIODevice;

namespace brindlex {

struct MovieBytePatch {
    qint64 offset = 0; // in the uncompressed movie, the 8 header bytes included
    char value = 0;
};

enum class ReencodeResult { Done, NotMovie, BodyBroken, ReadError, WriteError, Stopped };

// Told after each buffer how many bytes of the uncompressed movie (header
// included) are written, out of `total` (the declared length); false stops
// the work (Stopped).
using ReencodeProgress = std::function<bool(qint64 done, qint64 total)>;

// Reads the movie from the start of `source` and writes it to `target` in the
// form its signature names, with `patches` applied (offsets at or past the
// declared length are never reached). BodyBroken when the body ends early or
// does not decode; `target` then holds an unfinished movie, as it does when
// `progress` stops the work.
[[nodiscard]] ReencodeResult ReencodeMovie(QIODevice& source, QIODevice& target,
                                           const std::vector<MovieBytePatch>& patches,
                                           const ReencodeProgress& progress = {});

} // namespace brindlex
