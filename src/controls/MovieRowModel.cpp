/*
 * Serves a Playlist as a two-column table, title and path, with a role for each row's selected
 * flag and optional pictures in the path column. A path cell may carry a mark: the first display
 * request for a row calls the wanted callback once, the condition arrives later through
 * setCondition, and the words callback turns it into text each time the cell is drawn. Every
 * change goes through update, appendRow(s), setTitle or a notice method, each sending one reset,
 * insert or dataChanged. MovieSelectionModel, a friend, sets the flags in m_list and reports them
 * through statesChanged.
 */
#include "controls/MovieRowModel.h"

namespace brindlex {

MovieRowModel::MovieRowModel(QObject* parent) : QAbstractTableModel(parent) {}

int MovieRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_list.size();
}

int MovieRowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant MovieRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_list.size())
        return {};
    // The selected flag is answered the same way for both columns.
    if (role == kSelectedRole)
        return m_list.isSelected(index.row());
    // Pictures go only to the path column, asked of the source by the row's path.
    if (role == Qt::DecorationRole && index.column() == kPathColumn && m_pictures)
        return m_pictures(m_list.row(index.row()).path);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const int row = index.row();
    const Row& r = m_list.row(row);
    if (index.column() == kTitleColumn)
        return r.title;
    // Only a display request counts as the view wanting the row; a tooltip request never calls the
    // callback.
    if (m_markWanted && role == Qt::DisplayRole) {
        // Grown to the whole list size when first needed; rows appended later grow it again when
        // one of them is first shown.
        if (m_markAsked.size() <= size_t(row))
            m_markAsked.resize(size_t(m_list.size()), false);
        // dropMarks and setMarkWanted clear these flags, so after a reset each row is asked for
        // again.
        if (!m_markAsked[size_t(row)]) {
            m_markAsked[size_t(row)] = true;
            m_markWanted(row);
        }
    }
    const Mark mark = this->mark(row);
    // With no condition yet, or no words callback, the cell shows the bare path.
    if (mark.text.isEmpty())
        return r.path;
    // With mark text "[cut]" and path "/a/b.swf" the cell reads "[cut] /a/b.swf"; the tooltip
    // instead puts the mark's tooltip on a line above the path.
    if (role == Qt::DisplayRole)
        return mark.text + QLatin1Char(' ') + r.path;
    return mark.toolTip + QLatin1Char('\n') + r.path;
}

QVariant MovieRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && (section == 0 || section == 1))
        return m_captions[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags MovieRowModel::flags(const QModelIndex& index) const
{
    // Selectable and dragged out as files, never editable in place.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

void MovieRowModel::appendRow(const QString& title, const QString& path)
{
    const int at = m_list.size();
    beginInsertRows(QModelIndex(), at, at);
    m_list.append(title, path);
    endInsertRows();
}

void MovieRowModel::appendRows(const std::vector<Row>& rows)
{
    if (rows.empty())
        return;
    const int at = m_list.size();
    beginInsertRows(QModelIndex(), at, at + int(rows.size()) - 1);
    m_list.append(rows);
    endInsertRows();
}

void MovieRowModel::clear()
{
    beginResetModel();
    m_list.clear();
    dropMarks();
    endResetModel();
}

SelectionNews MovieRowModel::update(Change kind, const std::function<SelectionNews(Playlist&)>& change)
{
    // Rows may change positions, so the marks, which belong to positions, are dropped inside the
    // reset.
    if (kind == Change::Rows) {
        beginResetModel();
        dropMarks();
        SelectionNews news = change(m_list);
        endResetModel();
        return news;
    }
    SelectionNews news = change(m_list);
    // An empty list has no valid indexes to name in dataChanged; otherwise one notice covers both
    // columns of every row, for all roles.
    if (!m_list.isEmpty())
        emit dataChanged(index(0, 0), index(m_list.size() - 1, 1));
    return news;
}

void MovieRowModel::setTitle(int row, const QString& title)
{
    if (row < 0 || row >= m_list.size())
        return;
    m_list.setTitle(row, title);
    emit dataChanged(index(row, kTitleColumn), index(row, kTitleColumn));
}

void MovieRowModel::setMarkWanted(std::function<void(int row)> wanted, MarkWords words)
{
    m_markWanted = std::move(wanted);
    m_markWords = std::move(words);
    m_markAsked.clear();
}

void MovieRowModel::setCondition(int row, const SwfTagFacts& condition)
{
    if (row < 0 || row >= m_list.size())
        return;
    // A later condition for the same row replaces the earlier one.
    m_conditions.insert(row, condition);
    emit dataChanged(index(row, kPathColumn), index(row, kPathColumn), {Qt::DisplayRole, Qt::ToolTipRole});
}

MovieRowModel::Mark MovieRowModel::mark(int row) const
{
    const auto found = m_conditions.constFind(row);
    return found != m_conditions.cend() && m_markWords ? m_markWords(*found) : Mark();
}

void MovieRowModel::wordsChanged()
{
    // With no conditions no cell carries a mark, so nothing needs redrawing.
    if (!m_conditions.isEmpty())
        emit dataChanged(index(0, kPathColumn), index(m_list.size() - 1, kPathColumn),
                         {Qt::DisplayRole, Qt::ToolTipRole});
}

void MovieRowModel::dropMarks()
{
    m_conditions.clear();
    m_markAsked.clear();
}

void MovieRowModel::statesChanged(int first, int last)
{
    // Only the selected role is named, so delegates repaint the highlight without the texts being
    // read again.
    emit dataChanged(index(first, 0), index(last, 1), {kSelectedRole});
}

QString MovieRowModel::columnCaption(int column) const
{
    return (column == 0 || column == 1) ? m_captions[column] : QString();
}

void MovieRowModel::setColumnCaption(int column, const QString& caption)
{
    if (column != 0 && column != 1)
        return;
    m_captions[column] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void MovieRowModel::setPictureSource(PictureSource source)
{
    m_pictures = std::move(source);
    // Announced at once; an unset source makes data return nothing for the decoration role.
    picturesChanged();
}

void MovieRowModel::picturesChanged()
{
    if (!m_list.isEmpty())
        emit dataChanged(index(0, kPathColumn), index(m_list.size() - 1, kPathColumn), {Qt::DecorationRole});
}

} // namespace brindlex
