#pragma once

#include <QLabel>
#include <QObject>
#include <QPersistentModelIndex>
#include <QTimer>
#include <functional>

class QAbstractItemView;

namespace brindlex {

// A large picture of the movie in the row the pointer rests on, shown beside
// that row until the pointer moves to another row or leaves the list. The
// picture comes from `ask` (given the row's path), which answers later through
// answer(); a row whose movie has no picture shows nothing.
class HoverPicture : public QObject {
public:
    using Ask = std::function<void(const QString& path)>;
    using PathOf = std::function<QString(int row)>;

    HoverPicture(QAbstractItemView& list, PathOf pathOf, Ask ask);
    ~HoverPicture() override;

    // The picture asked for; shown when the pointer still rests on its row.
    void answer(const QString& path, const QImage& picture);
    // Takes the picture away and forgets the row.
    void hide();
    [[nodiscard]] bool isShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rested();
    void place();

    QAbstractItemView& m_list;
    PathOf m_pathOf;
    Ask m_ask;
    QTimer m_rest;
    QPersistentModelIndex m_row;
    QString m_path;
    QLabel* m_popup;
};

} // namespace brindlex
