#pragma once

#include "collection/MovieRow.h"
#include "swf/TagWalk.h"
#include "playlist/Playlist.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

namespace brindlex {

class MovieSelectionModel;

// The rows of a movie list: a title (column 0) and the movie's path (column 1).
// The rows are held once, as a Playlist, together with each row's selected
// flag and the focused row; a list that keeps its selection in its rows (the
// playlist) reads and changes those, others leave them alone.
class MovieRowModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using Row = MovieRow;

    static constexpr int kTitleColumn = 0;
    static constexpr int kPathColumn = 1;
    // A row's selected flag, as a bool.
    static constexpr int kSelectedRole = Qt::UserRole + 1;

    // How an update changes the rows: rows come and go (one reset), or only
    // texts and states change at their positions (one dataChanged).
    enum class Change { Rows, Content };

    // A note put before a row's path, with a tooltip that says what it means
    // (a movie cut short or damaged). An empty text marks nothing.
    struct Mark {
        QString text;
        QString toolTip;
    };

    explicit MovieRowModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    void appendRow(const QString& title, const QString& path);
    void appendRows(const std::vector<Row>& rows);
    void clear();

    [[nodiscard]] const Row& row(int index) const { return m_list.row(index); }
    [[nodiscard]] const Playlist& list() const { return m_list; }

    // Runs `change` on the rows and tells the views once, as `kind` says.
    SelectionNews update(Change kind, const std::function<SelectionNews(Playlist&)>& change);
    void setTitle(int row, const QString& title);

    [[nodiscard]] QString columnCaption(int column) const;
    void setColumnCaption(int column, const QString& caption);

    // Marks are worked out lazily: `wanted` is called once for each row the
    // view asks to show, and the movie's condition comes later through
    // setCondition. The condition is kept, not its words: `words` makes them
    // each time the row is drawn, so a change of language shows at once
    // (tell the views with wordsChanged). Conditions belong to positions: a
    // change of rows drops them all.
    using MarkWords = std::function<Mark(const SwfTagFacts&)>;
    void setMarkWanted(std::function<void(int row)> wanted, MarkWords words);
    void setCondition(int row, const SwfTagFacts& condition);
    [[nodiscard]] Mark mark(int row) const;
    // The words of the marks changed: one notice for the path column.
    void wordsChanged();
    // Where the path column's pictures come from (by the row's path); none:
    // the rows have no pictures.
    using PictureSource = std::function<QVariant(const QString& path)>;
    void setPictureSource(PictureSource source);
    // The pictures changed: one notice for the whole column.
    void picturesChanged();

private:
    friend class MovieSelectionModel;
    // Tells the views that rows first..last changed their state.
    void statesChanged(int first, int last);

    void dropMarks();

    Playlist m_list;
    QString m_captions[2];
    std::function<void(int)> m_markWanted;
    MarkWords m_markWords;
    QHash<int, SwfTagFacts> m_conditions;  // of the rows answered so far
    mutable std::vector<bool> m_markAsked; // sized on the first request

    PictureSource m_pictures;
};

} // namespace brindlex
