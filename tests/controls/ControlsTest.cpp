/*
 * Checks the small widget wrappers. These are labels and static text that size themselves to their
 * text, a tab page whose caption is its tab's text, an image that takes the size of its picture,
 * and a two-column movie list. Each test builds its widget alone or inside a plain parent and
 * reads back geometry or model data. No event loop runs in these tests, so every effect must
 * already be in place when its setter returns.
 */
#include "controls/Image.h"
#include "controls/Label.h"
#include "controls/MovieListView.h"
#include "controls/StaticText.h"
#include "controls/TabSheet.h"

#include <QImage>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace brindlex;

namespace {

TEST(LabelTest, AutoSizedLabelTakesTheSizeOfEachNewText)
{
    QWidget parent;
    TLabel label(&parent);
    // The design width of 60 is narrower than the new text, so the label must grow in width while
    // its position stays.
    label.setGeometry(8, 56, 60, 12);
    label.setText(QStringLiteral("A caption much longer than the design"));
    EXPECT_EQ(label.size(), label.sizeHint());
    EXPECT_EQ(label.pos(), QPoint(8, 56));
    EXPECT_GT(label.width(), 60);

    // Through the property system too (the way a design or a script sets it).
    label.setProperty("text", QStringLiteral("ab"));
    EXPECT_EQ(label.size(), label.sizeHint());
}

TEST(LabelTest, AutoSizedLabelFollowsAFontChangeOfItsParent)
{
    QWidget parent;
    TLabel label(&parent);
    label.setText(QStringLiteral("Version"));
    const QSize before = label.size();
    QFont bigger = parent.font();
    bigger.setPixelSize(30);
    // Only the parent's font changes; the label inherits it and must resize by itself.
    parent.setFont(bigger);
    EXPECT_GT(label.height(), before.height());
    EXPECT_EQ(label.size(), label.sizeHint());
}

TEST(LabelTest, FixedSizeLabelKeepsItsBounds)
{
    TLabel label;
    // With auto sizing off, 300 characters of text leave the design rectangle exactly as it was.
    label.setAutoSize(false);
    label.setWordWrap(true);
    label.setGeometry(8, 8, 489, 33);
    label.setText(QString(300, QLatin1Char('x')));
    EXPECT_EQ(label.geometry(), QRect(8, 8, 489, 33));
}

TEST(LabelTest, WordWrappedAutoSizedLabelKeepsItsWidth)
{
    TLabel label;
    // With word wrap on, an auto-sized label grows only downward: its width stays at 100 and the
    // extra words go onto new lines.
    label.setWordWrap(true);
    label.setGeometry(8, 8, 100, 12);
    label.setText(QStringLiteral("several words that cannot fit on one line of a hundred pixels"));
    EXPECT_EQ(label.width(), 100);
    EXPECT_GT(label.height(), 12);
}

TEST(StaticTextTest, SizesItselfToItsText)
{
    TStaticText text;
    // It starts at 4 by 4 so that any resize to fit the text can be seen.
    text.setGeometry(96, 56, 4, 4);
    text.setText(QStringLiteral("1.2.2002.711"));
    EXPECT_EQ(text.size(), text.sizeHint());
}

TEST(TabSheetTest, CaptionIsTheTabText)
{
    QTabWidget tabs;
    // addTab reparents each page to the tab widget, which deletes it, so these bare news are not
    // left behind.
    auto* first = new TTabSheet;
    auto* second = new TTabSheet;
    tabs.addTab(first, QStringLiteral("one"));
    tabs.addTab(second, QStringLiteral("two"));
    EXPECT_EQ(second->caption(), QStringLiteral("two"));
    second->setCaption(QStringLiteral("Search"));
    EXPECT_EQ(tabs.tabText(1), QStringLiteral("Search"));
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("one"));

    // A page that is in no tab widget still keeps its own caption.
    TTabSheet loose;
    loose.setCaption(QStringLiteral("kept"));
    EXPECT_EQ(loose.caption(), QStringLiteral("kept"));
}

TEST(ImageTest, AutoSizedImageTakesThePictureSize)
{
    TImage image;
    image.setAutoSize(true);
    image.setGeometry(8, 8, 10, 10);
    // A solid 490 by 120 picture: the image keeps its top-left corner and takes exactly that size.
    QImage picture(490, 120, QImage::Format_RGB32);
    picture.fill(Qt::black);
    image.setPicture(picture);
    EXPECT_EQ(image.geometry(), QRect(8, 8, 490, 120));
}

TEST(MovieListViewTest, RowsAndColumnCaptions)
{
    TMovieListView list;
    // An empty title is kept as empty; the path does not take its place.
    list.appendRow(QString(), QStringLiteral("/m/a.swf"));
    list.appendRow(QStringLiteral("Second"), QStringLiteral("/m/b.swf"));
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.title(0), QString());
    EXPECT_EQ(list.path(0), QStringLiteral("/m/a.swf"));
    EXPECT_EQ(list.title(1), QStringLiteral("Second"));
    // Column 1 of the model holds the path.
    EXPECT_EQ(list.model()->index(1, 1).data().toString(), QStringLiteral("/m/b.swf"));
    EXPECT_EQ(list.title(2), QString()) << "no such row";
    EXPECT_EQ(list.path(-1), QString());

    list.setColumnCaption(0, QStringLiteral("MovieTitle"));
    list.setColumnCaption(1, QStringLiteral("Filename"));
    EXPECT_EQ(list.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("MovieTitle"));
    EXPECT_EQ(list.columnCaption(1), QStringLiteral("Filename"));

    // The model's rows cannot be edited.
    EXPECT_FALSE(list.model()->flags(list.model()->index(0, 0)) & Qt::ItemIsEditable);

    list.clear();
    EXPECT_EQ(list.rowCount(), 0);
}

TEST(MovieListViewTest, ZeroWidthColumnStaysHiddenAtZero)
{
    TMovieListView list;
    // A title column set to zero width must read back as zero, while the path column keeps its
    // 210.
    list.setTitleColumnWidth(0);
    list.setPathColumnWidth(210);
    EXPECT_EQ(list.titleColumnWidth(), 0);
    EXPECT_EQ(list.pathColumnWidth(), 210);
}

} // namespace
