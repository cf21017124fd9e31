/*
 * Applies the view's selection commands to the Playlist's per-row selected flags rather than to
 * Qt's ranges, and mirrors the current index into the list's focused row. select records every row
 * a command touches, with its flag before, in m_piece; the next command with Current first puts
 * those rows back, so a Shift-click or drag replaces its previous extent instead of adding to it.
 * Changed rows are gathered into one span for a single statesChanged, then rowSelectionChanged.
 */
#include "controls/MovieSelectionModel.h"

#include "controls/MovieRowModel.h"

#include <algorithm>
#include <climits>

namespace brindlex {

MovieSelectionModel::MovieSelectionModel(MovieRowModel* rows) : QItemSelectionModel(rows, rows), m_rows(rows)
{
    connect(this, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { m_rows->m_list.setFocused(current.isValid() ? current.row() : -1); });
}

void MovieSelectionModel::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    // An invalid index becomes an empty selection, so a Clear still clears.
    select(index.isValid() ? QItemSelection(index, index) : QItemSelection(), command);
}

void MovieSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    Playlist& list = m_rows->m_list;
    int first = INT_MAX;
    int last = -1;
    int lastChanged = -1;
    const auto set = [&](int row, bool on) {
        if (!list.setSelected(row, on))
            return;
        first = std::min(first, row);
        last = std::max(last, row);
        lastChanged = row;
    };

    if (command & Clear) {
        for (int row = 0; row < list.size(); ++row)
            set(row, false);
    } else if (command & Current) {
        // Undone in reverse, so a row recorded twice ends with its earliest flag.
        for (auto it = m_piece.rbegin(); it != m_piece.rend(); ++it) {
            if (it->row < list.size())
                set(it->row, it->selected);
        }
    }
    m_piece.clear();

    if (command & (Select | Deselect | Toggle)) {
        for (const QItemSelectionRange& range : selection) {
            // Ranges are clamped to existing rows.
            const int top = std::max(range.top(), 0);
            const int bottom = std::min(range.bottom(), list.size() - 1);
            for (int row = top; row <= bottom; ++row) {
                const bool was = list.isSelected(row);
                m_piece.push_back({row, was});
                set(row, (command & Toggle) ? !was : bool(command & Select));
            }
        }
    }
    // No flag changed: nothing is announced.
    if (lastChanged < 0)
        return;
    m_rows->statesChanged(first, last);
    emit rowSelectionChanged(lastChanged);
}

void MovieSelectionModel::reset()
{
    m_piece.clear();
    QItemSelectionModel::reset();
}

} // namespace brindlex

