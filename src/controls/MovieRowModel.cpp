#include "controls/MovieRowModel.h"

namespace brindlex {

MovieRowModel::MovieRowModel(QObject* parent) : QAbstractTableModel(parent) {}

int MovieRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MovieRowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant MovieRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const Row& r = m_rows[size_t(index.row())];
    return index.column() == kTitleColumn ? r.title : r.path;
}

QVariant MovieRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && (section == 0 || section == 1))
        return m_captions[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags MovieRowModel::flags(const QModelIndex& index) const
{
    // Selectable, never editable in place.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

void MovieRowModel::appendRow(const QString& title, const QString& path)
{
    const int at = int(m_rows.size());
    beginInsertRows(QModelIndex(), at, at);
    m_rows.push_back({title, path});
    endInsertRows();
}

void MovieRowModel::appendRows(const std::vector<Row>& rows)
{
    if (rows.empty())
        return;
    const int at = int(m_rows.size());
    beginInsertRows(QModelIndex(), at, at + int(rows.size()) - 1);
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    endInsertRows();
}

void MovieRowModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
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

} // namespace brindlex
