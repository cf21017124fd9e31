#include "controls/MovieListView.h"

#include "controls/MovieRowModel.h"
#include "controls/MovieSelectionModel.h"

#include "platform/FileUrls.h"

#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

namespace brindlex {

namespace {

// Paints a row as selected when its flag says so, not Qt's selection ranges.
class RowStateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state.setFlag(QStyle::State_Selected, index.data(MovieRowModel::kSelectedRole).toBool());
        option->showDecorationSelected = true;
    }
};

} // namespace

TMovieListView::TMovieListView(QWidget* parent) : QTreeView(parent), m_rows(new MovieRowModel(this))
{
    setModel(m_rows);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    // Equal rows let the view skip measuring each one: lists of many thousand movies stay quick.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    // A column of width 0 is how a list hides a column it does not show.
    header()->setMinimumSectionSize(0);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    // Rows of one folder share the start of their paths and differ at the end:
    // cut long texts in the middle, so the file name stays in sight.
    setTextElideMode(Qt::ElideMiddle);
}

void TMovieListView::appendRow(const QString& title, const QString& path)
{
    m_rows->appendRow(title, path);
}

int TMovieListView::rowCount() const
{
    return m_rows->rowCount();
}

QString TMovieListView::title(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows->row(row).title : QString();
}

QString TMovieListView::path(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows->row(row).path : QString();
}

void TMovieListView::clear()
{
    m_rows->clear();
}

void TMovieListView::setSelectionInRows()
{
    if (m_rowSelection)
        return;
    QItemSelectionModel* old = selectionModel();
    m_rowSelection = new MovieSelectionModel(m_rows);
    setSelectionModel(m_rowSelection);
    delete old;
    setItemDelegate(new RowStateDelegate(this));
    connect(m_rowSelection, &MovieSelectionModel::rowSelectionChanged, this,
            [this](int row) { emit selectItem(this->title(row)); });
}

QStringList TMovieListView::selectedPaths() const
{
    QStringList paths;
    if (m_rowSelection) {
        const Playlist& rows = m_rows->list();
        for (int row = 0; row < rows.size(); ++row) {
            if (rows.isSelected(row))
                paths.append(rows.row(row).path);
        }
        return paths;
    }
    QModelIndexList selected = selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : selected)
        paths.append(path(index.row()));
    return paths;
}

QModelIndexList TMovieListView::selectedIndexes() const
{
    if (!m_rowSelection)
        return QTreeView::selectedIndexes();
    QModelIndexList indexes;
    const Playlist& rows = m_rows->list();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.isSelected(row))
            indexes.append(m_rows->index(row, 0));
    }
    return indexes;
}

void TMovieListView::startDrag(Qt::DropActions /*supportedActions*/)
{
    m_pressedSelectedRow = -1;
    QStringList paths = selectedPaths();
    paths.removeAll(QString());
    if (paths.isEmpty())
        return;
    auto* data = new QMimeData;
    data->setData(QLatin1String(kUriListType), uriListFromPaths(paths));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // A copy only: the movies stay where they are and in the list.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

const Playlist& TMovieListView::list() const
{
    return m_rows->list();
}

SelectionNews TMovieListView::update(MovieRowModel::Change kind, const std::function<SelectionNews(Playlist&)>& change)
{
    if (m_rowSelection)
        m_rowSelection->forgetPiece();
    SelectionNews news = m_rows->update(kind, change);
    showFocusedRow();
    if (news)
        emit selectItem(*news);
    return news;
}

void TMovieListView::setTitle(int row, const QString& title)
{
    m_rows->setTitle(row, title);
}

void TMovieListView::showFocusedRow()
{
    if (!m_rowSelection)
        return;
    // The rows know the focused row; a reset made Qt forget it. Putting it
    // back must not scroll the list: operations leave the view where it is.
    const int focused = m_rows->list().focused();
    const QModelIndex wanted = focused >= 0 ? m_rows->index(focused, 0) : QModelIndex();
    if (m_rowSelection->currentIndex() == wanted)
        return;
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    if (wanted.isValid())
        m_rowSelection->setCurrentIndex(wanted, QItemSelectionModel::NoUpdate);
    else
        m_rowSelection->clearCurrentIndex();
    setAutoScroll(scrolls);
}

QItemSelectionModel::SelectionFlags TMovieListView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    QItemSelectionModel::SelectionFlags command = QTreeView::selectionCommand(index, event);
    if (!m_rowSelection || !event)
        return command;
    const bool modified = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
        ? bool(static_cast<const QMouseEvent*>(event)->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        : true;
    // Qt asks its own ranges, which stay empty here, whether a pressed row is
    // selected: a plain press on a selected row would otherwise drop the rest
    // of the selection before it could be dragged.
    if (event->type() == QEvent::MouseButtonPress && !modified && index.isValid()
        && static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton && m_rows->list().isSelected(index.row())) {
        m_pressedSelectedRow = index.row();
        return QItemSelectionModel::NoUpdate;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const int pressed = std::exchange(m_pressedSelectedRow, -1);
        if (!modified && index.isValid() && index.row() == pressed)
            return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    // The view decides between selecting and deselecting a Ctrl-click from
    // Qt's ranges, which stay empty here: decide from the row's flag, and keep
    // that choice for a Ctrl-drag that follows.
    if (event->type() == QEvent::MouseButtonPress && (command & QItemSelectionModel::Toggle) && index.isValid()) {
        m_ctrlDragFlag = m_rows->list().isSelected(index.row()) ? QItemSelectionModel::Deselect : QItemSelectionModel::Select;
        return (command & ~QItemSelectionModel::Toggle) | m_ctrlDragFlag;
    }
    if (event->type() == QEvent::MouseMove && (static_cast<const QMouseEvent*>(event)->modifiers() & Qt::ControlModifier)
        && (command & QItemSelectionModel::Current)) {
        command &= ~(QItemSelectionModel::Select | QItemSelectionModel::Deselect | QItemSelectionModel::Toggle);
        return command | m_ctrlDragFlag;
    }
    return command;
}

QString TMovieListView::columnCaption(int column) const
{
    return m_rows->columnCaption(column);
}

void TMovieListView::setColumnCaption(int column, const QString& caption)
{
    m_rows->setColumnCaption(column, caption);
}

} // namespace brindlex
