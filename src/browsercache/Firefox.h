#pragma once

// Firefox's disk cache ("cache2"): one file per response, named by the SHA-1 of
// its key. All integers big-endian; M = length of the data.
//
//   0           M      the data: the response body as received (still
//                      Content-Encoded), then any alternative data
//   M           4      hash of the metadata [M+4, hash end)
//   M+4         2*C    per chunk of the data (256 KiB; C = ceil(M / chunk)):
//                      the low 16 bits of its hash
//   M+4+2C      32     version, fetch count, last fetched, last modified,
//                      frecency, expiration, key size K, flags (version 1
//                      has no flags: 28 bytes)
//   ...         K+1    key, NUL
//   ...                elements: name NUL value NUL ...; "response-head"
//                      holds the status line and headers, "alt-data" =
//                      "1;<offset>,<type>" cuts the body at offset
//   end-8       4      version 4 only: the version again (hash end = end-8;
//                      otherwise end-4)
//   end-4       4      M (the top bit marks an encrypted entry)
//
// Key: one-letter tags with values, each ending in ",", then ":" and the URL.

#include "browsercache/Entry.h"

#include <QByteArrayView>

namespace brindlex {

[[nodiscard]] std::optional<CachedBody> ReadFirefoxCacheEntry(QIODevice& file, qint64 size);

// The cache's integrity hash (Bob Jenkins' lookup2 with initial value 0).
[[nodiscard]] quint32 FirefoxCacheHash(QByteArrayView bytes);

// The chunk sizes that versions of the cache used; the one whose layout the
// metadata hash confirms is taken.
inline constexpr qint64 kFirefoxChunkSizes[] = {256 * 1024, 512 * 1024, 16 * 1024};

} // namespace brindlex
