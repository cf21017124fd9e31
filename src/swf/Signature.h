#pragma once

#include <QByteArrayView>

namespace brindlex {

// Whether `bytes` begin like a movie: "FWS" (plain), "CWS" (zlib) or "ZWS" (LZMA).
[[nodiscard]] inline bool HasSwfSignature(QByteArrayView bytes)
{
    if (bytes.size() < 3 || bytes[1] != 'W' || bytes[2] != 'S')
        return false;
    return bytes[0] == 'F' || bytes[0] == 'C' || bytes[0] == 'Z';
}

} // namespace brindlex
