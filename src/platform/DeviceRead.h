#pragma once

// Positioned, length-checked reads and fixed-width integers, for the readers of
// containers that hold movies (projectors, browser cache entries).

#include "platform/ReadWriteAll.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QtEndian>
#include <optional>

namespace brindlex {

// Exactly `length` bytes at `offset`, or nothing when the device has fewer.
[[nodiscard]] inline std::optional<QByteArray> readExactlyAt(QIODevice& device, qint64 offset, qint64 length)
{
    if (offset < 0 || length < 0 || !device.seek(offset))
        return std::nullopt;
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    if (readFully(device, bytes.data(), length) != length)
        return std::nullopt;
    return bytes;
}

// Callers check the view's size first.
[[nodiscard]] inline quint16 u16le(QByteArrayView b, qsizetype at) { return qFromLittleEndian<quint16>(b.data() + at); }
[[nodiscard]] inline quint32 u32le(QByteArrayView b, qsizetype at) { return qFromLittleEndian<quint32>(b.data() + at); }
[[nodiscard]] inline quint64 u64le(QByteArrayView b, qsizetype at) { return qFromLittleEndian<quint64>(b.data() + at); }
[[nodiscard]] inline quint16 u16be(QByteArrayView b, qsizetype at) { return qFromBigEndian<quint16>(b.data() + at); }
[[nodiscard]] inline quint32 u32be(QByteArrayView b, qsizetype at) { return qFromBigEndian<quint32>(b.data() + at); }

} // namespace brindlex
