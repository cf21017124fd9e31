#include "playlist/Playlist.h"

#include "platform/FileSystemName.h"

#include <QCollator>
#include <QHash>
#include <algorithm>
#include <numeric>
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

void Playlist::deleteDead(const std::function<bool(const QString&)>& exists)
{
    // One file-system query per row is most of the cost: a long list asks
    // them from a few threads at once, then removes in one pass.
    std::vector<std::uint8_t> alive(m_rows.size());
    const auto check = [&](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; ++at)
            alive[at] = exists(m_rows[at].path) ? 1 : 0;
    };
    constexpr std::size_t kRowsPerThread = 8192;
    const std::size_t threads = std::clamp<std::size_t>(m_rows.size() / kRowsPerThread, 1, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> helpers;
    const std::size_t chunk = (m_rows.size() + threads - 1) / threads;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(check, t * chunk, std::min(m_rows.size(), (t + 1) * chunk));
    check(0, std::min(m_rows.size(), chunk));
    for (std::thread& helper : helpers)
        helper.join();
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

void Playlist::sortByTitle(const QCollator& collation)
{
    // Collation keys once per distinct title: comparing keys is a byte
    // comparison, where comparing titles would collate both on every step.
    QHash<QString, int> keyOf;
    std::vector<const QString*> distinct;
    std::vector<int> keyIndex(m_rows.size(), -1);
    for (std::size_t at = 0; at < m_rows.size(); ++at) {
        const QString& title = m_rows[at].title;
        if (title.isEmpty())
            continue;
        auto it = keyOf.constFind(title);
        if (it == keyOf.constEnd()) {
            it = keyOf.insert(title, int(distinct.size()));
            distinct.push_back(&title);
        }
        keyIndex[at] = *it;
    }
    // Making keys is the costly part: long lists make them on a few threads,
    // each with a collator of its own (one ICU collator is not shared between threads).
    std::vector<std::optional<QCollatorSortKey>> made(distinct.size());
    const auto makeKeys = [&](std::size_t from, std::size_t to) {
        QCollator own(collation.locale());
        own.setCaseSensitivity(collation.caseSensitivity());
        own.setNumericMode(collation.numericMode());
        own.setIgnorePunctuation(collation.ignorePunctuation());
        for (std::size_t i = from; i < to; ++i)
            made[i].emplace(own.sortKey(*distinct[i]));
    };
    constexpr std::size_t kKeysPerThread = 4096;
    const std::size_t threads = std::clamp<std::size_t>(distinct.size() / kKeysPerThread, 1, std::max(1u, std::thread::hardware_concurrency()));
    const std::size_t chunk = (distinct.size() + threads - 1) / threads;
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(makeKeys, t * chunk, std::min(distinct.size(), (t + 1) * chunk));
    makeKeys(0, std::min(distinct.size(), chunk));
    for (std::thread& helper : helpers)
        helper.join();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(made.size());
    for (std::optional<QCollatorSortKey>& key : made)
        keys.push_back(std::move(*key));

    // Rank the distinct keys once, so the sort itself compares integers.
    std::vector<int> byKey(keys.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    std::sort(byKey.begin(), byKey.end(), [&](int a, int b) { return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0; });
    std::vector<int> rank(keys.size());
    for (std::size_t i = 0, r = 0; i < byKey.size(); ++i) {
        if (i > 0 && keys[std::size_t(byKey[i - 1])].compare(keys[std::size_t(byKey[i])]) != 0)
            ++r;
        rank[std::size_t(byKey[i])] = int(r) + 1; // 0 is kept for the empty title
    }

    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    const auto rankAt = [&](int at) { return keyIndex[std::size_t(at)] < 0 ? 0 : rank[std::size_t(keyIndex[std::size_t(at)])]; };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rankAt(a) < rankAt(b); });

    MovieRows rows;
    rows.reserve(m_rows.size());
    std::vector<std::uint8_t> selected(m_selected.size());
    int focused = -1;
    for (std::size_t to = 0; to < order.size(); ++to) {
        const auto from = std::size_t(order[to]);
        rows.push_back(std::move(m_rows[from]));
        selected[to] = m_selected[from];
        if (int(from) == m_focused)
            focused = int(to);
    }
    m_rows = std::move(rows);
    m_selected = std::move(selected);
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

bool Playlist::fileExists(const QString& path)
{
    // One stat per row: QFileInfo would cost several allocations more, and
    // the whole list is checked at once.
    return fileStatus(path).isFile;
}

} // namespace brindlex
