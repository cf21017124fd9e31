#pragma once

// The playlist: movie rows in display order, with the view state that the
// editor's operations read and change. Each position carries a selected flag;
// at most one position is the focused one. Exchanges (reverse, shuffle, up,
// down) swap the two texts of two rows and leave both states at their
// positions; sort and the deletions move whole rows with their state.
//
// Operations that change selected states report what the title edit would
// show afterwards: the title of the last row whose state changed, as that row
// stood at that moment (nullopt when no state changed).

#include "collection/MovieRow.h"

#include <QCollator>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace brindlex {

using SelectionNews = std::optional<QString>;

// The collation of Sort: the user's locale, case-sensitive (lower case before
// upper case where the locale says so), through ICU.
[[nodiscard]] QCollator titleCollation();

class Playlist {
public:
    [[nodiscard]] int size() const { return int(m_rows.size()); }
    [[nodiscard]] bool isEmpty() const { return m_rows.empty(); }
    [[nodiscard]] const MovieRows& rows() const { return m_rows; }
    [[nodiscard]] const MovieRow& row(int position) const { return m_rows[std::size_t(position)]; }
    [[nodiscard]] bool isSelected(int position) const { return m_selected[std::size_t(position)] != 0; }
    [[nodiscard]] int selectedCount() const;
    // -1 when no row is focused.
    [[nodiscard]] int focused() const { return m_focused; }

    // A position outside the list means no focused row.
    void setFocused(int position);
    // True when the state actually changed.
    bool setSelected(int position, bool selected);
    void setTitle(int position, const QString& title);

    void append(const QString& title, const QString& path);
    void append(const MovieRows& rows);
    // Removes every row (New, and Load before it reads).
    void clear();

    // Removes the selected rows; the others keep their order and state.
    void deleteSelected();
    // Inverts the selection, then deletes: the rows that were selected remain, unselected.
    SelectionNews crop();
    // Which rows' files exist: one flag per row, in order, 0 for no.
    using FileCheck = std::function<std::vector<std::uint8_t>(const MovieRows& rows)>;
    // Removes the rows for which `exist` says no.
    void deleteDead(const FileCheck& exist);
    SelectionNews selectAll();
    SelectionNews selectNone();
    SelectionNews invertSelection();
    // Ascending titles under `collation`, an empty title before every other;
    // rows with equal titles keep their order. Rows move with their state.
    void sortByTitle(const QCollator& collation);
    void reverse();
    // One pass over all positions: position i is exchanged with a position
    // drawn uniformly from the whole list by `drawBelow(n)`.
    void shuffle(const std::function<quint32(quint32 bound)>& drawBelow);
    SelectionNews moveUp();
    SelectionNews moveDown();

    // Whether a file exists for Delete dead, for each row: a regular file,
    // links followed (a folder, a missing entry and an empty path do not count).
    [[nodiscard]] static std::vector<std::uint8_t> fileExists(const MovieRows& rows);

private:
    void exchange(int a, int b);
    // Keeps the rows for which keep(position) holds, in order, with their state.
    void keepRows(const std::function<bool(int position)>& keep);
    SelectionNews setAllSelected(const std::function<bool(bool was)>& next);
    void noteChange(SelectionNews& news, int position) const { news = m_rows[std::size_t(position)].title; }

    MovieRows m_rows;
    std::vector<std::uint8_t> m_selected; // one flag per row, beside the rows
    int m_focused = -1;
};

} // namespace brindlex
