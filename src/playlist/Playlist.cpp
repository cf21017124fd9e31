#include "playlist/Playlist.h"

#include "platform/FileSystemName.h"
#include "platform/RegularFiles.h"
#include "playlist/TitleSortKeys.h"

#include <QCollator>
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

namespace brindlex {

QCollator titleCollation()
{
    QCollator collation{QLocale()};
    collation.setCaseSensitivity(Qt::CaseSensitive);
    collation.setNumericMode(false);
    collation.setIgnorePunctuation(false);
    return collation;
}

int Playlist::selectedCount() const
{
    return int(std::count_if(m_selected.begin(), m_selected.end(), [](std::uint8_t on) { return on != 0; }));
}

void Playlist::setFocused(int position)
{
    m_focused = position >= 0 && position < size() ? position : -1;
}

bool Playlist::setSelected(int position, bool selected)
{
    std::uint8_t& flag = m_selected[std::size_t(position)];
    if ((flag != 0) == selected)
        return false;
    flag = selected ? 1 : 0;
    return true;
}

void Playlist::setTitle(int position, const QString& title)
{
    m_rows[std::size_t(position)].title = title;
}

void Playlist::append(const QString& title, const QString& path)
{
    m_rows.push_back({title, path});
    m_selected.push_back(0);
}

void Playlist::append(const MovieRows& rows)
{
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    m_selected.resize(m_rows.size(), 0);
}

void Playlist::clear()
{
    m_rows.clear();
    m_selected.clear();
    m_focused = -1;
}

void Playlist::keepRows(const std::function<bool(int)>& keep)
{
    // One compacting pass: the same outcome as removing from the last position
    // down to the first, without moving the tail once per removed row.
    std::size_t kept = 0;
    int focused = -1;
    for (std::size_t at = 0; at < m_rows.size(); ++at) {
        if (!keep(int(at)))
            continue;
        if (int(at) == m_focused)
            focused = int(kept);
        if (kept != at) {
            m_rows[kept] = std::move(m_rows[at]);
            m_selected[kept] = m_selected[at];
        }
        ++kept;
    }
    m_rows.resize(kept);
    m_selected.resize(kept);
    // A removed focused row leaves no row focused.
    m_focused = focused;
}

void Playlist::deleteSelected()
{
    keepRows([this](int at) { return m_selected[std::size_t(at)] == 0; });
}

SelectionNews Playlist::crop()
{
    SelectionNews news = invertSelection();
    deleteSelected();
    return news;
}

void Playlist::deleteDead(const FileCheck& exist)
{
    const std::vector<std::uint8_t> alive = exist(m_rows);
    keepRows([&](int at) { return alive[std::size_t(at)] != 0; });
}

SelectionNews Playlist::setAllSelected(const std::function<bool(bool)>& next)
{
    SelectionNews news;
    for (int at = 0; at < size(); ++at) {
        if (setSelected(at, next(isSelected(at))))
            noteChange(news, at);
    }
    return news;
}

SelectionNews Playlist::selectAll()
{
    return setAllSelected([](bool) { return true; });
}

SelectionNews Playlist::selectNone()
{
    return setAllSelected([](bool) { return false; });
}

SelectionNews Playlist::invertSelection()
{
    return setAllSelected([](bool was) { return !was; });
}

namespace {

// A row's place in the sort: 8 bytes of its key as one number (big end first,
// zeros after a shorter key), where the key lies, and the row. The 8 bytes
// are taken after the start that all keys share (titles of a series do), so
// that comparing the numbers settles most pairs without touching the keys.
struct SortEntry {
    std::uint64_t head;
    std::uint32_t offset;
    std::uint32_t length;
    std::uint32_t row;
};

std::uint64_t headOf(const char* key, std::size_t length, std::size_t from)
{
    std::uint64_t head = 0;
    for (std::size_t i = from; i < from + 8; ++i)
        head = (head << 8) | (i < length ? std::uint8_t(key[i]) : 0);
    return head;
}

// How many bytes every key starts with alike.
std::size_t sharedStart(const std::string& keys, const std::vector<SortEntry>& entries)
{
    if (entries.empty())
        return 0;
    const char* first = keys.data() + entries[0].offset;
    std::size_t shared = entries[0].length;
    for (const SortEntry& entry : entries) {
        const char* key = keys.data() + entry.offset;
        shared = std::min<std::size_t>(shared, entry.length);
        std::size_t same = 0;
        while (same < shared && key[same] == first[same])
            ++same;
        shared = same;
        if (shared == 0)
            break;
    }
    return shared;
}

// Puts the element at order[i] to position i, by following the cycles of the
// permutation: no second copy of the rows is made.
template <typename T>
void permute(std::vector<T>& items, std::vector<std::uint32_t> order)
{
    for (std::size_t start = 0; start < order.size(); ++start) {
        std::size_t at = start;
        while (order[at] != start) {
            const std::size_t from = order[at];
            std::swap(items[at], items[from]);
            order[at] = std::uint32_t(at);
            at = from;
        }
        order[at] = std::uint32_t(at);
    }
}

} // namespace

void Playlist::sortByTitle(const QCollator& collation)
{
    // Keys are made on a few threads, each with its own collator and its own
    // buffer; a title equal to the one before it shares its key. An empty
    // title gets an empty key and every other one a key that starts with 1,
    // so that empty titles come first even where a title's key is empty.
    constexpr std::size_t kRowsPerThread = 8192;
    const std::size_t rows = m_rows.size();
    const std::size_t threads = std::clamp<std::size_t>(rows / kRowsPerThread, 1, std::max(1u, std::thread::hardware_concurrency()));
    const std::size_t chunk = (rows + threads - 1) / threads;
    std::vector<std::string> buffers(threads);
    std::vector<SortEntry> entries(rows);
    const auto makeKeys = [&](std::size_t part) {
        TitleSortKeys keys(collation);
        std::string& buffer = buffers[part];
        const std::size_t begin = std::min(rows, part * chunk);
        const std::size_t end = std::min(rows, begin + chunk);
        std::size_t expected = 0;
        for (std::size_t at = begin; at < end; ++at)
            expected += std::size_t(m_rows[at].title.size()) * 2 + 8;
        buffer.reserve(expected);
        for (std::size_t at = begin; at < end; ++at) {
            const QString& title = m_rows[at].title;
            SortEntry& entry = entries[at];
            entry.row = std::uint32_t(at);
            if (at > begin && title == m_rows[at - 1].title) {
                entry.offset = entries[at - 1].offset;
                entry.length = entries[at - 1].length;
                continue;
            }
            entry.offset = std::uint32_t(buffer.size());
            if (!title.isEmpty()) {
                buffer += '\1';
                keys.append(title, buffer);
            }
            entry.length = std::uint32_t(buffer.size() - entry.offset);
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t part = 1; part < threads; ++part)
        helpers.emplace_back(makeKeys, part);
    makeKeys(0);
    for (std::thread& helper : helpers)
        helper.join();

    // One buffer, so that an entry's offset is all it needs.
    std::string& keys = buffers[0];
    for (std::size_t part = 1; part < threads; ++part) {
        const auto shift = std::uint32_t(keys.size());
        keys += buffers[part];
        for (std::size_t at = part * chunk; at < std::min(rows, (part + 1) * chunk); ++at)
            entries[at].offset += shift;
    }
    const std::size_t skip = sharedStart(keys, entries);
    for (SortEntry& entry : entries)
        entry.head = headOf(keys.data() + entry.offset, entry.length, skip);

    // Byte order of the keys, a shorter key first on a common start; equal
    // keys keep the rows' order.
    std::sort(entries.begin(), entries.end(), [&keys, skip](const SortEntry& a, const SortEntry& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const std::size_t common = std::min(a.length, b.length);
        if (common > skip + 8) {
            if (const int order = std::memcmp(keys.data() + a.offset + skip + 8, keys.data() + b.offset + skip + 8,
                                              common - skip - 8))
                return order < 0;
        }
        if (a.length != b.length)
            return a.length < b.length;
        return a.row < b.row;
    });

    std::vector<std::uint32_t> order(rows);
    int focused = -1;
    for (std::size_t to = 0; to < rows; ++to) {
        order[to] = entries[to].row;
        if (int(order[to]) == m_focused)
            focused = int(to);
    }
    permute(m_selected, order);
    permute(m_rows, std::move(order));
    m_focused = focused;
}

void Playlist::exchange(int a, int b)
{
    if (a != b)
        std::swap(m_rows[std::size_t(a)], m_rows[std::size_t(b)]);
}

void Playlist::reverse()
{
    const int n = size();
    for (int i = 0; i <= (n - 1) / 2 && n > 0; ++i)
        exchange(i, n - 1 - i);
}

void Playlist::shuffle(const std::function<quint32(quint32)>& drawBelow)
{
    const auto n = quint32(m_rows.size());
    for (quint32 i = 0; i < n; ++i)
        exchange(int(i), int(drawBelow(n)));
}

SelectionNews Playlist::moveUp()
{
    SelectionNews news;
    const int n = size();
    if (n <= 1)
        return news;
    std::vector<int> moved;
    for (int p = 1; p < n; ++p) {
        if (!isSelected(p))
            continue;
        exchange(p - 1, p);
        if (setSelected(p, false))
            noteChange(news, p);
        moved.push_back(p);
    }
    for (int p : moved) {
        if (setSelected(p - 1, true))
            noteChange(news, p - 1);
    }
    return news;
}

SelectionNews Playlist::moveDown()
{
    SelectionNews news;
    const int n = size();
    if (n <= 1)
        return news;
    std::vector<int> moved;
    for (int p = n - 2; p >= 0; --p) {
        if (!isSelected(p))
            continue;
        exchange(p, p + 1);
        if (setSelected(p, false))
            noteChange(news, p);
        moved.push_back(p);
    }
    for (int p : moved) {
        if (setSelected(p + 1, true))
            noteChange(news, p + 1);
    }
    return news;
}

std::vector<std::uint8_t> Playlist::fileExists(const MovieRows& rows)
{
    std::vector<QByteArray> paths;
    paths.reserve(rows.size());
    for (const MovieRow& row : rows)
        paths.push_back(encodeFileName(row.path));
    return regularFiles(paths);
}

} // namespace brindlex
