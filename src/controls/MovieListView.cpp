#include "controls/MovieListView.h"

#include "controls/MovieRowModel.h"

#include <QHeaderView>

namespace brindlex {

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

QString TMovieListView::columnCaption(int column) const
{
    return m_rows->columnCaption(column);
}

void TMovieListView::setColumnCaption(int column, const QString& caption)
{
    m_rows->setColumnCaption(column, caption);
}

} // namespace brindlex
