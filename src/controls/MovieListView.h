#pragma once

#include "controls/MovieRowModel.h"

#include <QTreeView>
#include <functional>

namespace brindlex {

class MovieSelectionModel;

// A list of movie rows in report style: title and path columns, whole-row
// selection, nothing editable in place, headers that cannot be clicked, long
// texts cut in the middle.
// Selection mode (single or extended) and a hidden header are set by the design.
//
// A list may keep its selection in its rows (setSelectionInRows): then the
// rows' flags are what is selected, the focused row follows the current index,
// and update() changes the rows and their states with one notice to the view,
// however many rows there are.
//
// Selected rows can be dragged out as file URLs (text/uri-list), so that a
// file manager copies the movies or another list takes them.
class TMovieListView : public QTreeView {
    Q_OBJECT
    Q_PROPERTY(QString titleColumnCaption READ titleColumnCaption WRITE setTitleColumnCaption)
    Q_PROPERTY(QString pathColumnCaption READ pathColumnCaption WRITE setPathColumnCaption)
    Q_PROPERTY(int titleColumnWidth READ titleColumnWidth WRITE setTitleColumnWidth)
    Q_PROPERTY(int pathColumnWidth READ pathColumnWidth WRITE setPathColumnWidth)

public:
    explicit TMovieListView(QWidget* parent = nullptr);

    [[nodiscard]] MovieRowModel* rows() const { return m_rows; }

    void appendRow(const QString& title, const QString& path);
    [[nodiscard]] int rowCount() const;
    // Empty for a row that does not exist.
    [[nodiscard]] QString title(int row) const;
    [[nodiscard]] QString path(int row) const;
    void clear();

    // Keeps the selected and focused states in the rows (see above).
    void setSelectionInRows();
    [[nodiscard]] bool selectionInRows() const { return m_rowSelection != nullptr; }
    // The paths of the selected rows, top to bottom: what a drag carries.
    [[nodiscard]] QStringList selectedPaths() const;

    // The rows with their states.
    [[nodiscard]] const Playlist& list() const;
    // Changes the rows as `kind` says, then puts the current index on the
    // focused row; emits selectItem when a selected state changed.
    SelectionNews update(MovieRowModel::Change kind, const std::function<SelectionNews(Playlist&)>& change);
    // Retitles one row (the view updates that row alone).
    void setTitle(int row, const QString& title);

    [[nodiscard]] QString columnCaption(int column) const;
    void setColumnCaption(int column, const QString& caption);

    [[nodiscard]] QString titleColumnCaption() const { return columnCaption(0); }
    void setTitleColumnCaption(const QString& caption) { setColumnCaption(0, caption); }
    [[nodiscard]] QString pathColumnCaption() const { return columnCaption(1); }
    void setPathColumnCaption(const QString& caption) { setColumnCaption(1, caption); }
    [[nodiscard]] int titleColumnWidth() const { return columnWidth(0); }
    void setTitleColumnWidth(int width) { setColumnWidth(0, width); }
    [[nodiscard]] int pathColumnWidth() const { return columnWidth(1); }
    void setPathColumnWidth(int width) { setColumnWidth(1, width); }

signals:
    // Selected states changed, by the user or by update(); `title` is that of
    // the last row whose state changed, at that moment.
    void selectItem(const QString& title);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;
    // Rows selected by their flags count as Qt's selection where a drag asks for it.
    [[nodiscard]] QModelIndexList selectedIndexes() const override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void showFocusedRow();

    MovieRowModel* m_rows;
    MovieSelectionModel* m_rowSelection = nullptr;
    mutable QItemSelectionModel::SelectionFlags m_ctrlDragFlag = QItemSelectionModel::Select;
    // A plain press on a selected row keeps the selection for a drag; the
    // release selects that row alone unless a drag took place.
    mutable int m_pressedSelectedRow = -1;
};

} // namespace brindlex
