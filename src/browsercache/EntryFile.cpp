/*
 * Serves a read from the cached first or last window when the range lies wholly inside one,
 * filling each window on first need; any other range is read from the device directly.
 */
#include "browsercache/EntryFile.h"

#include <algorithm>

namespace brindlex {

bool CacheEntryFile::fill(std::optional<QByteArray>& window, qint64 start, qint64& windowStart)
{
    // A failed fill leaves the window empty, so the next read tries again.
    if (!window) {
        window = readExactlyAt(m_device, start, std::min(kWindow, m_size - start));
        windowStart = start;
    }
    return window.has_value();
}

std::optional<QByteArray> CacheEntryFile::read(qint64 offset, qint64 length)
{
    if (offset < 0 || length < 0 || offset > m_size || length > m_size - offset)
        return std::nullopt;
    const qint64 end = offset + length;
    if (end <= std::min(kWindow, m_size) && fill(m_head, 0, m_headStart))
        return m_head->mid(qsizetype(offset), qsizetype(length));
    const qint64 tailStart = std::max<qint64>(0, m_size - kWindow);
    if (offset >= tailStart && fill(m_tail, tailStart, m_tailStart))
        return m_tail->mid(qsizetype(offset - m_tailStart), qsizetype(length));
    return readExactlyAt(m_device, offset, length);
}

} // namespace brindlex
