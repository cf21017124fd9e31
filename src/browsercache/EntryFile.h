#pragma once

// An entry file read through two windows, its first and its last few KiB, so
// that the small reads a cache entry reader makes (trailer, header, key, the
// body's first bytes) cost one or two system reads instead of one each.

#include "platform/DeviceRead.h"

namespace brindlex {

class CacheEntryFile {
public:
    static constexpr qint64 kWindow = 4096;

    CacheEntryFile(QIODevice& device, qint64 size) : m_device(device), m_size(size) {}

    [[nodiscard]] qint64 size() const { return m_size; }
    [[nodiscard]] QIODevice& device() const { return m_device; }
    // Exactly `length` bytes at `offset`, or nothing when they lie outside the file.
    [[nodiscard]] std::optional<QByteArray> read(qint64 offset, qint64 length);

private:
    [[nodiscard]] bool fill(std::optional<QByteArray>& window, qint64 start, qint64& windowStart);

    QIODevice& m_device;
    qint64 m_size;
    std::optional<QByteArray> m_head, m_tail;
    qint64 m_headStart = 0, m_tailStart = 0;
};

} // namespace brindlex
