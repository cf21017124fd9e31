/*
 * Checks that the generated form Ui::TfrmBrindlex builds the main window as designed. The window
 * is built on a plain QWidget by setupUi in the fixture's constructor. The tests then compare it
 * with the design: window size and font, page order and captions, and, row by row from kRows, each
 * control's class, parent, caption, enabled state and geometry. Further tests cover how bound
 * labels sit beside their edits, initial states, link labels, list views and Tab order.
 * ShownWindowTest also installs font substitutes, applies the flat theme and shows the window, so
 * it can check the laid-out result: fonts that exist, controls inside their pages, captions that
 * are not cut off, and how a language font spreads.
 */
#include "ui_Main.h"

#include "app/Theme.h"
#include "controls/ColorBox.h"
#include "controls/FlashPlayer.h"
#include "controls/Label.h"
#include "controls/LabeledEdit.h"
#include "controls/MovieListView.h"
#include "controls/PublishedProperties.h"
#include "controls/TabSheet.h"
#include "controls/URLLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <optional>

using namespace brindlex;

namespace {

// TLabeledEdit is tested first because its caption is its bound label's text, not its own
// line-edit text; kinds with no caption, such as combo boxes and lists, give an empty string,
// which matches rows whose caption is "".
QString captionOf(const QWidget* w)
{
    if (auto* edit = qobject_cast<const TLabeledEdit*>(w))
        return edit->labelText();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        return group->title();
    return {};
}

// Chooses which geometry check a row gets; ToText rows use only the top-left of their bounds, so
// their width and height are written as 0.
enum class Size {
    Fixed,  // the design's bounds, exactly
    ToText, // the design's place; the size is the text's
    Free,   // placed by this design, not prescribed
};

// A null caption skips the caption check, which description labels use because their long texts
// are checked elsewhere; an empty caption requires empty text. The className is compared with
// metaObject()->className(), so Qt classes appear without a namespace and the program's own
// classes with brindlex::.
struct Row {
    const char* name;
    const char* className;
    const char* parent;
    QRect bounds;
    const char* caption;
    bool enabled;
    Size size = Size::Fixed;
};

// These strings must match the meta-object class names exactly, namespace included.
const char* kLabel = "brindlex::TLabel";
const char* kStatic = "brindlex::TStaticText";
const char* kButton = "QPushButton";
const char* kEdit = "brindlex::TLabeledEdit";

// The controls of every page, as the design must build them.
const Row kRows[] = {
    // About
    {"imgLogo", "brindlex::TImage", "tsAbout", {8, 8, 490, 120}, "", true},
    {"lblProdName", kLabel, "tsAbout", {8, 144, 0, 0}, "Brindlex for Pavanor", true, Size::ToText},
    {"lblVer", kLabel, "tsAbout", {280, 144, 0, 0}, "版本：", true, Size::ToText},
    {"stxVer", kStatic, "tsAbout", {336, 144, 4, 4}, "", true},
    {"lblCopyright", kLabel, "tsAbout", {8, 168, 0, 0}, "Copyright (C) 2002 Brindlex Studio. All rights reserved.", true, Size::ToText},
    {"URLWeb", "brindlex::TURLLabel", "tsAbout", {8, 192, 0, 0}, "http://brindlex.example/", true, Size::ToText},
    {"URLEmail", "brindlex::TURLLabel", "tsAbout", {280, 192, 0, 0}, "Email: hello@brindlex.example", true, Size::ToText},
    {"gbLanguage", "QGroupBox", "tsAbout", {280, 280, 217, 49}, "语言", true},
    {"cbLanguage", "QComboBox", "gbLanguage", {8, 16, 201, 20}, "", true},
    // Conversion
    {"lblEXE2SWF", kLabel, "tsEXE2SWF", {}, nullptr, true, Size::Free},
    {"gbEXE2SWF", "QGroupBox", "tsEXE2SWF", {}, "待转换的EXE格式Flash动画", true, Size::Free},
    {"lbEXE2SWF", "QListWidget", "gbEXE2SWF", {}, "", true, Size::Free},
    {"btnAddEXE", kButton, "tsEXE2SWF", {}, "添加到列表...", true, Size::Free},
    {"btnDelEXE", kButton, "tsEXE2SWF", {}, "从列表中删除", true, Size::Free},
    {"ledConvDest", kEdit, "tsEXE2SWF", {}, "存放路径", true, Size::Free},
    {"btnConvDest", kButton, "tsEXE2SWF", {}, "...", true, Size::Free},
    {"ckbConvToOrig", "QCheckBox", "tsEXE2SWF", {}, "存放到源文件相同路径", true, Size::Free},
    {"ckbDelOrig", "QCheckBox", "tsEXE2SWF", {}, "转换后删除源文件", true, Size::Free},
    {"prgEXE2SWF", "QProgressBar", "tsEXE2SWF", {}, "", true, Size::Free},
    {"btnEXE2SWF", kButton, "tsEXE2SWF", {}, "EXE2SWF", true, Size::Free},
    // Movie properties
    {"lblProperty", kLabel, "tsProperty", {8, 8, 489, 33}, nullptr, true},
    {"btnOpenSWF", kButton, "tsProperty", {8, 56, 73, 25}, "打开动画(&O)", true},
    {"btnCloseSWF", kButton, "tsProperty", {88, 56, 73, 25}, "关闭(&C)", false},
    {"btnRefreshSWF", kButton, "tsProperty", {168, 56, 73, 25}, "刷新(&R)", false},
    {"Swflash", "brindlex::FlashPlayer", "tsProperty", {8, 88, 233, 225}, "", true},
    {"lblMovieFiles", "brindlex::MovieFilesLink", "tsProperty", {8, 315, 233, 16}, "", true},
    {"gbProperty", "QGroupBox", "tsProperty", {248, 56, 249, 273}, "动画属性", true},
    {"lblSWFFile", kLabel, "gbProperty", {8, 16, 233, 33}, "", true},
    {"lblFileSize", kLabel, "gbProperty", {8, 52, 0, 0}, "文件大小：", true, Size::ToText},
    {"stxFileSize", kStatic, "gbProperty", {96, 52, 4, 4}, "", true},
    {"lblFileVer", kLabel, "gbProperty", {8, 72, 0, 0}, "文件版本：", true, Size::ToText},
    {"stxFileVer", kStatic, "gbProperty", {96, 72, 4, 4}, "", true},
    {"lblFrameCount", kLabel, "gbProperty", {8, 92, 0, 0}, "帧数：", true, Size::ToText},
    {"stxFrameCount", kStatic, "gbProperty", {96, 92, 4, 4}, "", true},
    {"lblDimensions", kLabel, "gbProperty", {8, 112, 0, 0}, "动画尺寸：", true, Size::ToText},
    {"stxDimensions", kStatic, "gbProperty", {96, 112, 4, 4}, "", true},
    {"lblMovieState", kLabel, "gbProperty", {8, 132, 0, 0}, "状态：", true, Size::ToText},
    {"stxMovieState", kStatic, "gbProperty", {96, 132, 4, 4}, "", true},
    {"lblScript", kLabel, "gbProperty", {8, 152, 0, 0}, "脚本：", true, Size::ToText},
    {"stxScript", kStatic, "gbProperty", {96, 152, 4, 4}, "", true},
    {"ledFrameRate", kEdit, "gbProperty", {72, 176, 145, 20}, "帧速率：", true},
    {"lblFPS", kLabel, "gbProperty", {224, 176, 0, 0}, "FPS", true, Size::ToText},
    {"lblBGColor", kLabel, "gbProperty", {8, 216, 0, 0}, "背景色：", true, Size::ToText},
    {"clbBGColor", "brindlex::TColorBox", "gbProperty", {72, 208, 169, 22}, "", true},
    {"btnSaveProp", kButton, "gbProperty", {72, 240, 105, 25}, "保存属性", false},
    // Search
    {"lblSearch", kLabel, "tsSearch", {}, nullptr, true, Size::Free},
    {"ledSearchFolder", kEdit, "tsSearch", {}, "搜索路径", true, Size::Free},
    {"btnSearch", kButton, "tsSearch", {}, "搜索(&S)...", true, Size::Free},
    {"btnSearchIE", kButton, "tsSearch", {}, "搜索IE缓存", true, Size::Free},
    {"chkSearchContent", "QCheckBox", "tsSearch", {}, "按内容查找（任何文件名）", true, Size::Free},
    {"gbSearchResult", "QGroupBox", "tsSearch", {}, "搜索结果", true, Size::Free},
    {"lvSearchResult", "brindlex::TMovieListView", "gbSearchResult", {}, "", true, Size::Free},
    {"btnStopSearch", kButton, "gbSearchResult", {}, "停止(&T)", true, Size::Free},
    {"gbSWFPrv", "QGroupBox", "tsSearch", {}, "预览", true, Size::Free},
    {"SwfPreview", "brindlex::FlashPlayer", "gbSWFPrv", {}, "", true, Size::Free},
    {"lblPreviewFiles", "brindlex::MovieFilesLink", "gbSWFPrv", {}, "", true, Size::Free},
    // Playlist
    {"lblPlaylist", kLabel, "tsPlaylist", {8, 8, 489, 33}, nullptr, true},
    {"lvPlaylist", "brindlex::TMovieListView", "tsPlaylist", {8, 56, 457, 161}, "", true},
    {"ledSWFTitle", kEdit, "tsPlaylist", {64, 224, 433, 20}, "动画名称", true},
    {"btnUp", kButton, "tsPlaylist", {472, 104, 25, 41}, "↑", true},
    {"btnDown", kButton, "tsPlaylist", {472, 152, 25, 41}, "↓", true},
    {"btnAdd", kButton, "tsPlaylist", {8, 272, 49, 25}, "添加", true},
    {"btnAddFolder", kButton, "tsPlaylist", {56, 272, 73, 25}, "添加目录", true},
    {"lblPlaylistState", kLabel, "tsPlaylist", {8, 250, 409, 17}, "", true},
    {"btnStopAdding", kButton, "tsPlaylist", {424, 247, 73, 23}, "停止(&P)", true},
    {"btnDelete", kButton, "tsPlaylist", {136, 272, 49, 25}, "删除", true},
    {"btnCrop", kButton, "tsPlaylist", {184, 272, 49, 25}, "裁剪", true},
    {"btnDelDead", kButton, "tsPlaylist", {232, 272, 97, 25}, "删除无效文件", true},
    {"btnSelAll", kButton, "tsPlaylist", {336, 272, 49, 25}, "全选", true},
    {"btnSelNo", kButton, "tsPlaylist", {384, 272, 49, 25}, "不选", true},
    {"btnInvSel", kButton, "tsPlaylist", {432, 272, 65, 25}, "反选", true},
    {"btnSort", kButton, "tsPlaylist", {8, 304, 49, 25}, "排序", true},
    {"btnReverse", kButton, "tsPlaylist", {56, 304, 57, 25}, "反序", true},
    {"btnRandomize", kButton, "tsPlaylist", {112, 304, 65, 25}, "乱序", true},
    {"btnHTMLlist", kButton, "tsPlaylist", {184, 304, 161, 25}, "生成HTML播放列表", true},
    {"btnNew", kButton, "tsPlaylist", {352, 304, 49, 25}, "新建", true},
    {"btnLoad", kButton, "tsPlaylist", {400, 304, 49, 25}, "装入", true},
    {"btnSave", kButton, "tsPlaylist", {448, 304, 49, 25}, "保存", true},
};

// Every test gets a new window, so no state carries over between tests.
class WindowDesignTest : public ::testing::Test {
protected:
    WindowDesignTest() { m_ui.setupUi(&m_window); }

    template <typename W = QWidget>
    W* find(const char* name) const
    {
        // findChild searches recursively, so controls nested in group boxes are found; it gives
        // nullptr if the name is missing or the widget is not a W.
        return m_window.findChild<W*>(QLatin1String(name));
    }

    // The tab-focusable controls of `page`, in the order the Tab key visits them.
    QStringList tabOrder(const char* page, const char* first) const
    {
        const QWidget* container = find(page);
        QWidget* start = find(first);
        QStringList order;
        QWidget* w = start;
        // The focus chain is circular, so the walk starts and stops at start; do-while records
        // start before the loop condition can end the walk.
        do {
            // Drops widgets outside the page, widgets that Tab skips, and unnamed internal
            // children.
            if (container->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty())
                order << w->objectName();
            w = w->nextInFocusChain();
        } while (w != start);
        return order;
    }

    Ui::TfrmBrindlex m_ui;
    QWidget m_window;
};

// Equal minimum and maximum sizes fix the window at 512x363; the design font must resolve to 12
// pixels.
TEST_F(WindowDesignTest, WindowIsAFixedSizeWindowWithTheDesignFont)
{
    EXPECT_EQ(m_window.objectName(), QStringLiteral("frmBrindlex"));
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Brindlex for Pavanor"));
    EXPECT_EQ(m_window.minimumSize(), QSize(512, 363));
    EXPECT_EQ(m_window.maximumSize(), QSize(512, 363));
    EXPECT_EQ(m_window.font().family(), QString::fromUtf8("宋体"));
    EXPECT_EQ(QFontInfo(m_window.font()).pixelSize(), 12);
}

TEST_F(WindowDesignTest, PagesInOrderWithTheirCaptionsAboutInFront)
{
    const QTabWidget* pages = find<QTabWidget>("pgcBrindlex");
    ASSERT_NE(pages, nullptr);
    // The tab widget must be a direct child of the window, not nested in a layout holder.
    EXPECT_EQ(pages->parentWidget(), &m_window);
    const std::pair<const char*, const char*> expected[] = {
        {"tsAbout", "关于"}, {"tsEXE2SWF", "EXE2SWF"}, {"tsProperty", "动画属性"},
        {"tsSearch", "搜索"}, {"tsPlaylist", "播放列表"},
    };
    // ASSERT rather than EXPECT, because the loop below indexes expected[i] up to pages->count().
    ASSERT_EQ(pages->count(), int(std::size(expected)));
    for (int i = 0; i < pages->count(); ++i) {
        SCOPED_TRACE(expected[i].first);
        auto* page = qobject_cast<TTabSheet*>(pages->widget(i));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->objectName(), QLatin1String(expected[i].first));
        EXPECT_EQ(page->caption(), QString::fromUtf8(expected[i].second));
    }
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(WindowDesignTest, EveryControlHasItsKindPlaceCaptionAndState)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const QWidget* w = find(row.name);
        // ASSERT because every later check dereferences w.
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), row.className);
        ASSERT_NE(w->parentWidget(), nullptr);
        // The parent is compared by object name, so the row's parent string must name a widget in
        // the form.
        EXPECT_EQ(w->parentWidget()->objectName(), QLatin1String(row.parent));
        if (row.caption) {
            EXPECT_EQ(captionOf(w), QString::fromUtf8(row.caption));
        }
        EXPECT_EQ(w->isEnabled(), row.enabled);
        switch (row.size) {
        case Size::Fixed:
            EXPECT_EQ(w->geometry(), row.bounds);
            break;
        case Size::ToText:
            EXPECT_EQ(w->pos(), row.bounds.topLeft());
            // ToText controls must be exactly the size of their sizeHint, so a caption change
            // resizes them.
            EXPECT_EQ(w->size(), w->sizeHint());
            break;
        case Size::Free:
            break;
        }
    }
}

// Description labels have null captions in kRows; here they must wrap inside their fixed
// rectangle, neither growing to fit nor painting a background.
TEST_F(WindowDesignTest, DescriptionLabelsWrapInsideFixedBounds)
{
    for (const char* name : {"lblEXE2SWF", "lblProperty", "lblSearch", "lblPlaylist", "lblSWFFile"}) {
        SCOPED_TRACE(name);
        const auto* label = find<TLabel>(name);
        EXPECT_TRUE(label->wordWrap());
        EXPECT_FALSE(label->autoSize());
        EXPECT_FALSE(label->autoFillBackground());
    }
    EXPECT_TRUE(find<TLabel>("lblProperty")->text().startsWith(QString::fromUtf8("Flash动画的属性并不多")));
}

TEST_F(WindowDesignTest, BoundLabelsSitBesideTheirEdits)
{
    const auto* frameRate = find<TLabeledEdit>("ledFrameRate");
    EXPECT_EQ(frameRate->labelPosition(), TLabeledEdit::LabelPosition::Left);
    // QRect::right() is left + width - 1, so +1 gives the first column after the label and +3 the
    // gap: a label ending at column 68 needs the edit at x 72, which is ledFrameRate's design x.
    EXPECT_EQ(frameRate->editLabel()->geometry().right() + 1 + 3, frameRate->x());
    // The bound label is a sibling inside the group box, not a child of the edit, so it can sit
    // outside the edit's bounds.
    EXPECT_EQ(frameRate->editLabel()->parentWidget(), find("gbProperty"));

    const auto* title = find<TLabeledEdit>("ledSWFTitle");
    EXPECT_EQ(title->labelPosition(), TLabeledEdit::LabelPosition::Left);
    EXPECT_EQ(title->editLabel()->geometry().right() + 1 + 3, title->x());

    for (const char* name : {"ledConvDest", "ledSearchFolder"}) {
        SCOPED_TRACE(name);
        const auto* edit = find<TLabeledEdit>(name);
        // Same rule vertically: the label's bottom + 1 + 3 equals the edit's y, and the label's
        // left edge lines up with the edit's.
        EXPECT_EQ(edit->labelPosition(), TLabeledEdit::LabelPosition::Above);
        EXPECT_EQ(edit->editLabel()->geometry().bottom() + 1 + 3, edit->y());
        EXPECT_EQ(edit->editLabel()->x(), edit->x());
    }
}

TEST_F(WindowDesignTest, InitialStatesOfTheConversionAndPropertiesPages)
{
    EXPECT_FALSE(find<QCheckBox>("ckbConvToOrig")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("ckbDelOrig")->isChecked());
    EXPECT_TRUE(find<QLineEdit>("ledConvDest")->text().isEmpty());
    EXPECT_TRUE(find<QLineEdit>("ledFrameRate")->text().isEmpty());

    const auto* progress = find<QProgressBar>("prgEXE2SWF");
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), 100);
    EXPECT_EQ(progress->value(), 0);

    const auto* queue = find<QListWidget>("lbEXE2SWF");
    EXPECT_EQ(queue->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_FALSE(queue->isSortingEnabled());
    EXPECT_EQ(queue->frameShape(), QFrame::NoFrame);

    // The colour box starts on its first item, the custom-colour entry.
    const auto* colours = find<TColorBox>("clbBGColor");
    EXPECT_EQ(colours->currentIndex(), 0);
    EXPECT_EQ(colours->itemText(0), QStringLiteral("Custom..."));

    EXPECT_FALSE(find<QComboBox>("cbLanguage")->isEditable());
    EXPECT_EQ(find<FlashPlayer>("Swflash")->movie(), QString());
}

TEST_F(WindowDesignTest, LinkLabelsOpenTheirOwnAddressesInTheirOwnFont)
{
    const auto* web = find<TURLLabel>("URLWeb");
    const auto* mail = find<TURLLabel>("URLEmail");
    EXPECT_EQ(web->url(), QStringLiteral("http://brindlex.example/"));
    // The mail link's url carries a mailto: prefix that its caption does not show.
    EXPECT_EQ(mail->url(), QStringLiteral("mailto:hello@brindlex.example"));
    EXPECT_TRUE(TURLLabel::isSafeToOpen(web->url()));
    EXPECT_TRUE(TURLLabel::isSafeToOpen(mail->url()));
    for (const TURLLabel* link : {web, mail}) {
        SCOPED_TRACE(link->objectName().toStdString());
        EXPECT_EQ(link->font().family(), QString::fromUtf8("宋体"));
        // Links keep their own 13-pixel face and colour;
        // LanguageFontReachesTheControlsButNotTheLinks checks that a language font leaves them
        // alone.
        EXPECT_EQ(link->font().pixelSize(), 13);
        EXPECT_EQ(link->fontColor(), QColor(Qt::blue));
        EXPECT_EQ(link->linkColor(), QColor(Qt::blue));
        EXPECT_TRUE(link->decoration());
    }
}

TEST_F(WindowDesignTest, MovieListsAreSetUpAsReports)
{
    struct Case {
        const char* name;
        QAbstractItemView::SelectionMode selection;
        bool headerHidden;
        int titleWidth;
        int pathWidth;
    };
    // The two lists differ only in selection mode, header visibility and column widths; the search
    // result list has a title column of width 0.
    const Case cases[] = {
        {"lvSearchResult", QAbstractItemView::SingleSelection, true, 0, 210},
        {"lvPlaylist", QAbstractItemView::ExtendedSelection, false, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* list = find<TMovieListView>(c.name);
        EXPECT_EQ(list->columnCaption(0), QString::fromUtf8("动画名称"));
        EXPECT_EQ(list->columnCaption(1), QString::fromUtf8("文件名"));
        EXPECT_EQ(list->columnWidth(0), c.titleWidth);
        EXPECT_EQ(list->columnWidth(1), c.pathWidth);
        EXPECT_EQ(list->selectionMode(), c.selection);
        EXPECT_EQ(list->isHeaderHidden(), c.headerHidden);
        EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_FALSE(list->header()->sectionsClickable());
        EXPECT_EQ(list->frameShape(), QFrame::NoFrame);
        EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle) << "rows of one folder differ at the end of the path";
    }
}

TEST_F(WindowDesignTest, TabOrderOfThePropertiesAndPlaylistPages)
{
    // Refresh comes before Close in Tab order even though Close sits to its left (x 88 against
    // 168).
    EXPECT_EQ(tabOrder("tsProperty", "btnOpenSWF"),
              QStringList({"btnOpenSWF", "btnRefreshSWF", "btnCloseSWF", "Swflash", "lblMovieFiles", "ledFrameRate",
                           "clbBGColor", "btnSaveProp"}));
    // btnStopAdding falls between btnAddFolder and btnDelete, although it sits on the row above
    // them.
    EXPECT_EQ(tabOrder("tsPlaylist", "lvPlaylist"),
              QStringList({"lvPlaylist", "ledSWFTitle", "btnUp", "btnDown", "btnAdd", "btnAddFolder", "btnStopAdding",
                           "btnDelete",
                           "btnCrop", "btnDelDead", "btnSelAll", "btnSelNo", "btnInvSel", "btnSort", "btnReverse",
                           "btnRandomize", "btnHTMLlist", "btnNew", "btnLoad", "btnSave"}));
}

// The design as the program shows it: themed, with the installed substitutes for its fonts.
class ShownWindowTest : public WindowDesignTest {
protected:
    ShownWindowTest()
    {
        // Substitutes are installed before theming and showing, so the fonts are resolved with
        // them in place.
        installFontSubstitutes();
        applyFlatTheme(&m_window);
        m_window.show();
        // Lets the events queued by show() run before tests read sizes and positions.
        QApplication::processEvents();
    }

    // Every named control of every page, with its page.
    std::vector<std::pair<const QWidget*, const QWidget*>> controls() const
    {
        std::vector<std::pair<const QWidget*, const QWidget*>> all;
        const auto* pages = find<QTabWidget>("pgcBrindlex");
        // findChildren is recursive, so controls inside group boxes are paired with their page;
        // names starting with qt_ belong to Qt's internal widgets and are skipped, as are unnamed
        // ones.
        for (int i = 0; i < pages->count(); ++i)
            for (const QWidget* w : pages->widget(i)->findChildren<QWidget*>())
                if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
                    all.emplace_back(pages->widget(i), w);
        return all;
    }
};

// Qt keeps the fonts it has resolved, so which face a test process ends up with
// depends on the tests before; what must hold is that each face has an
// installed stand-in.
TEST_F(ShownWindowTest, WindowsFacesHaveInstalledStandIns)
{
    for (const char* face : {"宋体", "SimSun", "Tahoma", "Arial", "MS Sans Serif"}) {
        SCOPED_TRACE(face);
        const QStringList standIns = QFont::substitutes(QString::fromUtf8(face));
        ASSERT_FALSE(standIns.isEmpty());
        // Only the first substitute is checked, since that is the one expected to be installed.
        EXPECT_TRUE(QFontDatabase::hasFamily(standIns.first())) << standIns.first().toStdString();
    }
    EXPECT_EQ(QFontInfo(m_window.font()).pixelSize(), 12);
}

TEST_F(ShownWindowTest, EveryControlStaysInsideItsPage)
{
    // All pages share the tab widget's page area, so the current page's size serves for every
    // page. The lowest buttons, such as btnSort at y 304 with height 25, end at 329.
    const QSize area = find<QTabWidget>("pgcBrindlex")->currentWidget()->size();
    ASSERT_GE(area.height(), 333) << "the page area must hold the lowest buttons (329)";
    for (const auto& [page, w] : controls()) {
        SCOPED_TRACE(w->objectName().toStdString());
        // The top-left corner is mapped into page coordinates, so controls nested in group boxes
        // are checked against the page and not against their group.
        const QRect at(w->mapTo(page, QPoint(0, 0)), w->size());
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
    }
}

TEST_F(ShownWindowTest, BuiltInCaptionsAreNotCutOff)
{
    for (const auto& [page, w] : controls()) {
        SCOPED_TRACE(w->objectName().toStdString());
        // Only fixed-size wrapping labels are checked: the height they need at their current width
        // must not exceed their height.
        if (auto* label = qobject_cast<const TLabel*>(w); label && !label->autoSize() && label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height());
        }
        if (auto* button = qobject_cast<const QPushButton*>(w)) {
            QString shown = button->text();
            // '&' only marks the mnemonic and is not drawn, so "打开动画(&O)" is measured as
            // "打开动画(O)".
            shown.remove(QLatin1Char('&'));
            // 1-pixel border and 2-pixel padding on each side.
            EXPECT_LE(button->fontMetrics().horizontalAdvance(shown), button->width() - 6);
        }
        if (auto* check = qobject_cast<const QCheckBox*>(w)) {
            // The size hint includes the check indicator, so a box narrower than it cuts off its
            // caption.
            EXPECT_LE(check->sizeHint().width(), check->width());
        }
    }
}

TEST_F(ShownWindowTest, LanguageFontReachesTheControlsButNotTheLinks)
{
    // The language font is applied through the published properties; descendants, including the
    // labels bound to edits, are expected to take Arial at 10 points.
    publishedProperties().applyWindowFont(&m_window, FontRequest{QStringLiteral("Arial"), 10, 0});
    for (const char* name : {"btnAdd", "lblVer", "cbLanguage", "ckbDelOrig", "gbProperty", "lvPlaylist"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(find(name)->font().family(), QStringLiteral("Arial"));
        EXPECT_EQ(find(name)->font().pointSize(), 10);
    }
    EXPECT_EQ(find<TLabeledEdit>("ledFrameRate")->editLabel()->font().pointSize(), 10);
    // The URL labels must keep the face and pixel size they were designed with.
    EXPECT_EQ(find("URLWeb")->font().family(), QString::fromUtf8("宋体"));
    EXPECT_EQ(find("URLWeb")->font().pixelSize(), 13);
}

} // namespace
