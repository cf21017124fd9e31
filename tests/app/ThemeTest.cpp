#include "app/Theme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace brindlex;

namespace {

// The open list of a drop-down is a window of its own; the item under the
// mouse must be drawn in the highlight colour, not white on white.
TEST(ThemeTest, TheOpenListHighlightsTheCurrentItem)
{
    QWidget window;
    auto* box = new QComboBox(&window);
    box->addItems({QStringLiteral("简体中文"), QStringLiteral("English")});
    applyFlatTheme(&window);
    window.show();
    box->showPopup();
    QAbstractItemView* list = box->view();
    list->setCurrentIndex(box->model()->index(1, 0));
    QTest::qWait(50);
    const QRect row = list->visualRect(box->model()->index(1, 0));
    const QImage picture = list->viewport()->grab().toImage();
    const QColor middle = picture.pixelColor(row.left() + row.width() - 4, row.center().y());
    EXPECT_NE(middle, QColor(Qt::white)) << middle.name().toStdString();
    // The highlight blue, give or take the style's shading.
    EXPECT_LT(middle.red(), 120) << middle.name().toStdString();
    EXPECT_GT(middle.blue(), 200) << middle.name().toStdString();
    box->hidePopup();
}

} // namespace
