#pragma once

#include "movie/MovieRow.h"

#include <QAbstractTableModel>
#include <QString>
#include <vector>

namespace brindlex {

// The rows of a movie list: a title (column 0) and the movie's path (column 1).
class MovieRowModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using Row = MovieRow;

    static constexpr int kTitleColumn = 0;
    static constexpr int kPathColumn = 1;

    explicit MovieRowModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    void appendRow(const QString& title, const QString& path);
    void appendRows(const std::vector<Row>& rows);
    void clear();

    [[nodiscard]] const Row& row(int index) const { return m_rows[size_t(index)]; }

    [[nodiscard]] QString columnCaption(int column) const;
    void setColumnCaption(int column, const QString& caption);

private:
    std::vector<Row> m_rows;
    QString m_captions[2];
};

} // namespace brindlex
