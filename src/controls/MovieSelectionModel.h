#pragma once

// The selection of a movie list that keeps its selected flags in its rows.
//
// Qt's selection model keeps a selection as ranges; half of 100,000 rows
// selected here and there are 50,000 ranges, and comparing two such
// selections is quadratic. This model takes the view's selection commands
// (click, Shift, Ctrl, drag, keys, select all) and applies them to the rows'
// flags instead, with the same meaning: a command with Current replaces the
// part that the previous command selected. Its own ranges stay empty, so
// selectedRows() and hasSelection() say nothing, and clearSelection() (not
// virtual, it looks at those ranges) does nothing: ask the rows, and clear
// with select(QItemSelection(), Clear). clear() keeps the rows' flags: the
// view calls it when its model is reset, and the flags outlive a reset. The current
// index is Qt's and is mirrored into the rows' focused row.

#include <QItemSelectionModel>
#include <vector>

namespace brindlex {

class MovieRowModel;

class MovieSelectionModel : public QItemSelectionModel {
    Q_OBJECT

public:
    explicit MovieSelectionModel(MovieRowModel* rows);

    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
    void reset() override;

    // Row positions changed: the part in progress means nothing any more.
    void forgetPiece() { m_piece.clear(); }

signals:
    // Selected flags changed; `lastRow` is the last row whose flag changed.
    void rowSelectionChanged(int lastRow);

private:
    struct Was {
        int row;
        bool selected;
    };

    MovieRowModel* m_rows;
    std::vector<Was> m_piece; // what the last command changed, to put back for a Current command
};

} // namespace brindlex
