/*
 * Checks that HoverPicture, attached to a QTreeView, asks its callback for a row's path only once
 * the pointer rests on that row, and shows a picture beside the list only for an answer about the
 * row still under the pointer. The test drives it with synthetic mouse-move and leave events sent
 * to the list's viewport. It feeds answers through answer() and checks isShown() and the popup
 * window, which it finds by object name.
 */
#include "controls/HoverPicture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace brindlex;

namespace {

void moveTo(QTreeView& list, int row)
{
    // Both the local position and the global position come from the row's centre, so hover code
    // using either one sees the same row.
    const QPoint at = list.visualRect(list.model()->index(row, 0)).center();
    QMouseEvent move(QEvent::MouseMove, at, list.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Sent straight to the viewport, where a real pointer move arrives, not to the tree view
    // itself.
    QCoreApplication::sendEvent(list.viewport(), &move);
}

QImage picture(const QColor& colour)
{
    // The 256-pixel width is what the popup-width check below relies on.
    QImage image(256, 186, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

// Resting on a row asks for that row's picture once, and shows it beside the
// row; an answer for a row the pointer has left, a movie with no picture and
// leaving the list show nothing.
TEST(HoverPicture, ShowsTheRestedRowsPictureBesideIt)
{
    QStandardItemModel model(3, 1);
    for (int row = 0; row < 3; ++row)
        model.setItem(row, 0, new QStandardItem(QStringLiteral("/m/%1.swf").arg(row)));
    QTreeView list;
    list.setModel(&model);
    list.resize(600, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QStringList asked;
    HoverPicture hover(list, [&](int row) { return model.item(row)->text(); },
                       [&](const QString& path) { asked << path; });

    moveTo(list, 0);
    // Moving on before the rest delay passes must drop the pending request for row 0.
    moveTo(list, 1); // passing over: nothing asked for the first row
    EXPECT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 5000));
    EXPECT_EQ(asked, QStringList{"/m/1.swf"});
    moveTo(list, 1);
    // Waiting well past the first request while a repeat move stays on row 1 shows that staying on
    // a row does not ask again.
    QTest::qWait(800);
    EXPECT_EQ(asked.size(), 1) << "still on the same row: asked once";

    hover.answer(QStringLiteral("/m/0.swf"), picture(Qt::red));
    EXPECT_FALSE(hover.isShown()) << "the pointer left that row";
    hover.answer(QStringLiteral("/m/1.swf"), QImage());
    EXPECT_FALSE(hover.isShown()) << "no picture: nothing shown";
    hover.answer(QStringLiteral("/m/1.swf"), picture(Qt::blue));
    ASSERT_TRUE(hover.isShown());
    QWidget* popup = nullptr;
    // The popup is a top-level window of its own, so it is looked for among all top-level widgets
    // rather than among the list's children.
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        if (shown->objectName() == QLatin1String("HoverPicture"))
            popup = shown;
    }
    ASSERT_NE(popup, nullptr);
    const QRect row = list.visualRect(model.index(1, 0));
    const QRect shown(popup->pos(), popup->size());
    EXPECT_GE(shown.width(), 256);
    // Both rectangles are global: a top-level popup's pos() is already global, and the list's
    // rectangle is mapped through mapToGlobal.
    EXPECT_FALSE(shown.intersects(QRect(list.mapToGlobal(QPoint(0, 0)), list.size()))) << "the list stays in sight";
    // visualRect is in viewport coordinates, which start below the header, so the row's top is
    // mapped through the viewport and not through the list.
    EXPECT_EQ(shown.top(), list.viewport()->mapToGlobal(row.topLeft()).y()) << "level with the row";

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(list.viewport(), &leave);
    EXPECT_FALSE(hover.isShown());
    hover.answer(QStringLiteral("/m/1.swf"), picture(Qt::blue));
    EXPECT_FALSE(hover.isShown()) << "a late answer after leaving";
}
