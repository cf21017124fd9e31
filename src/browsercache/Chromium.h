#pragma once

// Chromium's "simple" disk cache: the response's headers and body in one file
// "<16 hex>_0". Integers little-endian; records are 24 bytes on 64-bit builds
// (20 on old 32-bit ones, without the padding word; the header is then 20 too).
//
//   0        8   initial magic 30 5c 72 a7 1b 6d fb fc
//   8        4   version (5)
//   12       4   key length K
//   16       4   key hash, then 4 bytes padding
//   24       K   key: "1/0/_dk_<top site> <frame site> <url>", "0/<url>" or the url
//   24+K     S1  stream 1: the response body as received (still Content-Encoded)
//   ...      24  end record 1: final magic d8 41 0d 97 45 6f fa f4, flags
//                (1 = has CRC-32), CRC-32 of stream 1, size (0 in new
//                versions), padding
//   ...      S0  stream 0: the pickled response info, headers included
//   ...      32  SHA-256 of the key, when end record 0's flags has 2
//   end-24   24  end record 0: final magic, flags, CRC-32 of stream 0, S0, padding
//
// Stream 0 (a base::Pickle, fields 4-byte aligned): u32 payload size, i32
// flags (bit 31: extra flags follow), [i32 extra flags], i64 request time,
// i64 response time, [i64 original response time when extra & 4], then the
// raw headers as u32 length + "HTTP/1.1 200 OK\0Name: value\0...\0\0".

#include "browsercache/Entry.h"

namespace brindlex {

[[nodiscard]] std::optional<CachedBody> ReadChromiumCacheEntry(QIODevice& file, qint64 size);

inline constexpr char kChromiumInitialMagic[] = "\x30\x5c\x72\xa7\x1b\x6d\xfb\xfc";
inline constexpr char kChromiumFinalMagic[] = "\xd8\x41\x0d\x97\x45\x6f\xfa\xf4";

} // namespace brindlex
