#pragma once

#include <QTreeView>

namespace brindlex {

class MovieRowModel;

// A list of movie rows in report style: title and path columns, whole-row
// selection, nothing editable in place, headers that cannot be clicked.
// Selection mode (single or extended) and a hidden header are set by the design.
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

private:
    MovieRowModel* m_rows;
};

} // namespace brindlex
