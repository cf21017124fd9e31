/*
 * Tests PropertyTable, which maps a class and a property name to a PublishedProperty of a given
 * PropertyKind, and TInterLang, which applies "component.property" lines to a window through that
 * table. The fixture publishes the widget properties and builds a dialog holding one control of
 * each kind, each named as in a design. The tests check which names resolve for which class and
 * kind, and that text writes reach what each control shows. They also check that user data, Qt's
 * internal children and unpublished properties are left untouched. The font tests cover
 * applyWindowFont, how it reaches child controls, and the shared table built by
 * publishedProperties.
 */
#include "controls/ColorBox.h"
#include "controls/Image.h"
#include "controls/Label.h"
#include "controls/LabeledEdit.h"
#include "controls/PublishedProperties.h"
#include "controls/StaticText.h"
#include "controls/TabSheet.h"
#include "controls/URLLabel.h"
#include "lang/InterLang.h"
#include "platform/CommonDialog.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace brindlex;

namespace {

// A small window holding one control of each kind, named as a design would.
// QDialog stands in for the main window class, whose Caption is its title.
class PublishedPropertiesTest : public ::testing::Test {
protected:
    PublishedPropertiesTest()
    {
        // Naming QDialog here as the window class is what lets "Caption" on m_window resolve to
        // the window title.
        publishWidgetProperties(m_table, QStringLiteral("QDialog"));
        m_window.setObjectName(QStringLiteral("frmTest"));
        m_layout = new QVBoxLayout(&m_window);
        // The layout gets a design-style name so the tests can show that a named QObject which is
        // not a widget is still not a component.
        m_layout->setObjectName(QStringLiteral("layWindow"));
        m_pages = make<QTabWidget>("pgcBrindlex", &m_window);
        auto* pages = m_pages;
        m_page = new TTabSheet;
        m_page->setObjectName(QStringLiteral("tsAbout"));
        // addTab moves the page into the tab widget's own stack, so the page and its controls are
        // nested several levels below the window, and lookups from the window have to reach them
        // there.
        pages->addTab(m_page, QStringLiteral("about"));
        m_button = make<QPushButton>("btnAdd", m_page);
        m_check = make<QCheckBox>("ckbDelOrig", m_page);
        m_label = make<TLabel>("lblVer", m_page);
        m_static = make<TStaticText>("stxVer", m_page);
        m_url = make<TURLLabel>("URLWeb", m_page);
        m_group = make<QGroupBox>("gbLanguage", m_page);
        // The combo box sits inside the group box, one level deeper than the other controls.
        m_combo = make<QComboBox>("cbLanguage", m_group);
        m_list = make<QListWidget>("lbEXE2SWF", m_page);
        m_colours = make<TColorBox>("clbBGColor", m_page);
        m_edit = make<TLabeledEdit>("ledConvDest", m_page);
        m_image = make<TImage>("imgLogo", m_page);
        // A solid 49x12 pixmap gives the image something visible, so a later test can check that a
        // Caption line did not replace it.
        QPixmap banner(49, 12);
        banner.fill(Qt::red);
        m_image->setPicture(banner);
        // QTabBar creates its scroll arrows as QToolButtons under this object name; the test that
        // uses the button asserts it was found before relying on it.
        m_scrollButton = pages->findChild<QToolButton*>(QStringLiteral("ScrollLeftButton"));
        // The dialog becomes a QObject child of the window, and the language-line test reaches it
        // through the name given here as "OpenEXEFlash.Title".
        m_dialog = new CommonDialog(CommonDialog::Kind::Open, QStringLiteral("OpenEXEFlash"), &m_window);
    }

    template <typename W>
    W* make(const char* name, QWidget* parent)
    {
        // The parent takes ownership, so the fixture never deletes these controls itself.
        auto* w = new W(parent);
        w->setObjectName(QLatin1String(name));
        return w;
    }

    // Sets a text property the way a language file line does.
    void setText(QObject* object, const char* name, const QString& value)
    {
        // The lookup follows the object's class chain and ignores case, so callers may spell the
        // name any way.
        const PublishedProperty* p = m_table.find(object, QString::fromLatin1(name));
        // A failed ASSERT here returns only from this helper; the calling test keeps running with
        // the failure recorded.
        ASSERT_NE(p, nullptr) << name;
        ASSERT_EQ(p->kind, PropertyKind::Text) << name;
        p->writeText(object, value);
    }

    PropertyTable m_table;
    QDialog m_window;
    QVBoxLayout* m_layout;
    QTabWidget* m_pages;
    TTabSheet* m_page;
    QPushButton* m_button;
    QCheckBox* m_check;
    TLabel* m_label;
    TStaticText* m_static;
    TURLLabel* m_url;
    QGroupBox* m_group;
    QComboBox* m_combo;
    QListWidget* m_list;
    TColorBox* m_colours;
    TLabeledEdit* m_edit;
    TImage* m_image;
    QToolButton* m_scrollButton; // Qt's own, inside the page control's tab bar
    CommonDialog* m_dialog;
};

TEST_F(PublishedPropertiesTest, NamesResolveAlongTheClassChainWithoutRegardToCase)
{
    struct Case {
        QObject* object;
        const char* name;
        std::optional<PropertyKind> kind; // nullopt: not published
    };
    // The same name gives different answers by class. Items is a StringList on the combo box but
    // Other on the list widget and the colour box. Caption is Text on buttons and labels but
    // absent on TImage, the tab widget and the labeled edit. The dialog has Title but no Hint.
    const Case cases[] = {
        {&m_window, "caption", PropertyKind::Text},
        {m_page, "CAPTION", PropertyKind::Text},
        {m_button, "Caption", PropertyKind::Text},
        {m_check, "caption", PropertyKind::Text},
        {m_label, "Caption", PropertyKind::Text},
        {m_static, "Caption", PropertyKind::Text},
        {m_url, "Caption", PropertyKind::Text},
        {m_url, "url", PropertyKind::Text},
        {m_url, "LinkColor", PropertyKind::Other},
        {m_url, "Decoration", PropertyKind::Other},
        {m_group, "Caption", PropertyKind::Text},
        {m_button, "hint", PropertyKind::Text},
        {m_page, "Hint", PropertyKind::Text},
        {m_edit, "Text", PropertyKind::Other},
        {m_edit, "EditLabel", PropertyKind::Component},
        {m_edit, "Hint", PropertyKind::Text},
        {m_combo, "Items", PropertyKind::StringList},
        {m_combo, "ItemIndex", PropertyKind::Integer},
        {m_list, "items", PropertyKind::Other},
        {m_list, "ItemIndex", PropertyKind::Integer},
        {m_colours, "Items", PropertyKind::Other},
        {m_dialog, "Title", PropertyKind::Text},
        {m_dialog, "filter", PropertyKind::Text},
        {m_dialog, "DefaultExt", PropertyKind::Text},
        {m_button, "Width", PropertyKind::Other},
        {m_combo, "Font", PropertyKind::Other},
        {m_button, "Visible", PropertyKind::Other},
        {m_dialog, "Hint", std::nullopt},
        {m_image, "Caption", std::nullopt},
        {m_image, "Hint", PropertyKind::Text},
        {m_pages, "Hint", PropertyKind::Text},
        {m_pages, "Caption", std::nullopt},
        {m_scrollButton, "Caption", std::nullopt},
        {m_scrollButton, "Hint", std::nullopt},
        {m_layout, "Hint", std::nullopt},
        {m_edit, "Caption", std::nullopt},
        {m_button, "Items", std::nullopt},
        {m_button, "NoSuchThing", std::nullopt},
        {m_button, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.object->metaObject()->className() << "." << c.name);
        const PublishedProperty* p = m_table.find(c.object, QString::fromLatin1(c.name));
        // Rows with nullopt expect no entry at all. For the rest, ASSERT stops before a null entry
        // would be dereferenced.
        if (!c.kind) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->kind, *c.kind);
    }
}

TEST_F(PublishedPropertiesTest, CaptionReachesWhatEachKindShows)
{
    setText(&m_window, "Caption", QStringLiteral("Title"));
    setText(m_page, "Caption", QStringLiteral("About"));
    setText(m_button, "Caption", QStringLiteral("Add"));
    setText(m_check, "Caption", QStringLiteral("Delete"));
    setText(m_label, "Caption", QStringLiteral("Version:"));
    setText(m_static, "Caption", QStringLiteral("1.0"));
    setText(m_url, "Caption", QStringLiteral("Web site"));
    setText(m_group, "Caption", QStringLiteral("Language"));

    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Title"));
    EXPECT_EQ(m_page->caption(), QStringLiteral("About"));
    EXPECT_EQ(m_button->text(), QStringLiteral("Add"));
    EXPECT_EQ(m_check->text(), QStringLiteral("Delete"));
    EXPECT_EQ(m_label->text(), QStringLiteral("Version:"));
    EXPECT_EQ(m_label->size(), m_label->sizeHint()) << "a label's new caption resizes it";
    EXPECT_EQ(m_static->text(), QStringLiteral("1.0"));
    EXPECT_EQ(m_url->text(), QStringLiteral("Web site"));
    // Setting the link's shown text must not also set its url.
    EXPECT_NE(m_url->url(), QStringLiteral("Web site"));
    EXPECT_EQ(m_group->title(), QStringLiteral("Language"));

    const PublishedProperty* caption = m_table.find(m_button, u"Caption");
    // readText gives back the text just written, read from the button itself.
    EXPECT_EQ(caption->readText(m_button), QStringLiteral("Add"));
}

TEST_F(PublishedPropertiesTest, OtherTextPropertiesReachTheirTargets)
{
    setText(m_button, "Hint", QStringLiteral("Adds movies"));
    setText(m_url, "URL", QStringLiteral("https://brindlex.example/"));
    setText(m_dialog, "Title", QStringLiteral("Add projectors"));
    setText(m_dialog, "Filter", QStringLiteral("Projector|*.exe"));
    setText(m_dialog, "DefaultExt", QStringLiteral("kvl"));

    EXPECT_EQ(m_button->toolTip(), QStringLiteral("Adds movies"));
    EXPECT_EQ(m_url->url(), QStringLiteral("https://brindlex.example/"));
    EXPECT_EQ(m_dialog->title(), QStringLiteral("Add projectors"));
    EXPECT_EQ(m_dialog->filter(), QStringLiteral("Projector|*.exe"));
    EXPECT_EQ(m_dialog->defaultExt(), QStringLiteral("kvl"));
}

TEST_F(PublishedPropertiesTest, EditLabelIsTheBoundLabel)
{
    // Component names resolve without regard to case as well: "editlabel" finds EditLabel.
    const PublishedProperty* p = m_table.find(m_edit, u"editlabel");
    ASSERT_NE(p, nullptr);
    // component() hands back the object behind a Component property. Text written to it through
    // the table then shows up in the edit's labelText.
    QObject* label = p->component(m_edit);
    EXPECT_EQ(label, m_edit->editLabel());
    setText(label, "Caption", QStringLiteral("Destination folder"));
    EXPECT_EQ(m_edit->labelText(), QStringLiteral("Destination folder"));
}

// The language manager drives the table: these lines go through it as a language file's would.
class LanguageLinesTest : public PublishedPropertiesTest {
protected:
    test::TempDir m_dir;
    // m_dir is declared before m_lang, so the temporary directory exists when the settings file
    // path is built; members are initialised in declaration order.
    TInterLang m_lang{nullptr, m_table, SettingsStore(m_dir.file(QStringLiteral("registry.ini")))};
};

TEST_F(LanguageLinesTest, ItemsKeepTheSelectedPosition)
{
    m_combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    m_combo->setCurrentIndex(1);
    // Replacing three items with two while index 1 is selected keeps index 1 selected.
    m_lang.ApplyPropertyLine(&m_window, QStringLiteral("cbLanguage.Items"), QStringLiteral("English, Deutsch"));
    EXPECT_EQ(m_combo->count(), 2);
    EXPECT_EQ(m_combo->itemText(0), QStringLiteral("English"));
    EXPECT_EQ(m_combo->currentIndex(), 1);

    // No selection stays no selection, although the combo box picks its first new item by itself.
    m_combo->setCurrentIndex(-1);
    m_lang.ApplyPropertyLine(&m_window, QStringLiteral("cbLanguage.Items"), QStringLiteral("x,y,z"));
    EXPECT_EQ(m_combo->count(), 3);
    EXPECT_EQ(m_combo->currentIndex(), -1);
}

// A language file sets captions, hints and titles; what the user put into the
// window (the conversion queue, a typed folder) stays as it is.
TEST_F(LanguageLinesTest, TheUsersDataCannotBeReplaced)
{
    m_list->addItems({QStringLiteral("/movies/a.exe"), QStringLiteral("/movies/b.exe")});
    m_list->setCurrentRow(1);
    m_edit->setText(QStringLiteral("/out"));

    for (const char* path : {"lbEXE2SWF.Items", "ledConvDest.Text"}) {
        SCOPED_TRACE(path);
        // Both paths name real, published properties of kind Other. The line is reported Ignored,
        // and the list's items, its current row and the typed folder all stay as they were.
        EXPECT_EQ(m_lang.ApplyPropertyLine(&m_window, QLatin1String(path), QStringLiteral("a,b")),
                  TInterLang::LineResult::Ignored);
    }
    EXPECT_EQ(m_list->count(), 2);
    EXPECT_EQ(m_list->item(0)->text(), QStringLiteral("/movies/a.exe"));
    EXPECT_EQ(m_list->currentRow(), 1);
    EXPECT_EQ(m_edit->text(), QStringLiteral("/out"));
}

// Only the window's components are reachable, each with the properties of its
// own kind: the picture is no label, and Qt's helpers are nobody's component.
TEST_F(LanguageLinesTest, ThePictureTakesNoCaptionAndQtsOwnChildrenAreNotComponents)
{
    ASSERT_NE(m_scrollButton, nullptr);
    const QString arrow = m_scrollButton->text();
    for (const char* path : {"imgLogo.Caption", "ScrollLeftButton.Caption", "ScrollLeftButton.Hint",
                             "qt_tabwidget_tabbar.Hint", "layWindow.Hint"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(m_lang.ApplyPropertyLine(&m_window, QLatin1String(path), QStringLiteral("Brindlex")),
                  TInterLang::LineResult::Ignored);
    }
    EXPECT_FALSE(m_image->pixmap().isNull()) << "the banner is still shown";
    EXPECT_TRUE(m_image->text().isEmpty());
    EXPECT_EQ(m_scrollButton->text(), arrow);
    EXPECT_TRUE(m_scrollButton->toolTip().isEmpty());
    // findOwnedComponent returns null for a named layout and for Qt's other scroll arrow, and
    // still matches "pgcbrindlex" to the tab widget regardless of case.
    EXPECT_EQ(m_table.findOwnedComponent(&m_window, u"layWindow"), nullptr);
    EXPECT_EQ(m_table.findOwnedComponent(&m_window, u"ScrollRightButton"), nullptr);
    EXPECT_EQ(m_table.findOwnedComponent(&m_window, u"pgcbrindlex"), m_pages);

    // Hint is published for TImage, so the same path shape is Applied there and reaches the
    // tooltip.
    EXPECT_EQ(m_lang.ApplyPropertyLine(&m_window, QStringLiteral("imgLogo.Hint"), QStringLiteral("Banner")),
              TInterLang::LineResult::Applied);
    EXPECT_EQ(m_image->toolTip(), QStringLiteral("Banner"));
}

TEST_F(LanguageLinesTest, ColourListEntriesCannotBeReplaced)
{
    const int before = m_colours->count();
    const auto result = m_lang.ApplyPropertyLine(&m_window, QStringLiteral("clbBGColor.Items"), QStringLiteral("a,b"));
    EXPECT_EQ(result, TInterLang::LineResult::Ignored);
    EXPECT_EQ(m_colours->count(), before);
}

TEST_F(LanguageLinesTest, PathsReachNestedAndBoundControls)
{
    // Spaces around the dots are accepted, and a path may pass through a Component property
    // (EditLabel) before its last property; a path with no dot at all applies to the window
    // itself.
    m_lang.ApplyPropertyLine(&m_window, QStringLiteral("ledConvDest . EditLabel . Caption"), QStringLiteral("Folder"));
    m_lang.ApplyPropertyLine(&m_window, QStringLiteral("TSABOUT.caption"), QStringLiteral("About"));
    m_lang.ApplyPropertyLine(&m_window, QStringLiteral("Caption"), QStringLiteral("Window"));
    m_lang.ApplyPropertyLine(&m_window, QStringLiteral("OpenEXEFlash.Title"), QStringLiteral("Add projectors"));
    EXPECT_EQ(m_edit->labelText(), QStringLiteral("Folder"));
    EXPECT_EQ(m_page->caption(), QStringLiteral("About"));
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Window"));
    EXPECT_EQ(m_dialog->title(), QStringLiteral("Add projectors"));

    // Width and Font are of kind Other: a line can neither write them nor step through them to a
    // sub-property. An empty segment between dots also makes the path invalid.
    for (const char* ignored : {"btnAdd.Width", "cbLanguage.Font.Name", "Font.Name", "tsAbout..Caption"})
        EXPECT_EQ(m_lang.ApplyPropertyLine(&m_window, QLatin1String(ignored), QStringLiteral("x")),
                  TInterLang::LineResult::Ignored)
            << ignored;
}

TEST_F(PublishedPropertiesTest, FontRequestChangesTheWindowFontByItsRules)
{
    QFont design(QString::fromUtf8("宋体"));
    design.setPixelSize(12);
    m_window.setFont(design);

    struct Case {
        const char* face;
        int size;
        const char* expectedFace;
        int expectedPoints;  // -1: not in points
        int expectedPixels;  // -1: not in pixels
    };
    // The cases run in order on one window, so each starts from the font the previous one left.
    // The third case's empty face keeps Arial from the second, and the fourth case's size 0 keeps
    // the 16 pixels from the third.
    const Case cases[] = {
        {"", 0, "宋体", -1, 12},          // nothing asked: face and size stay
        {"Arial", 9, "Arial", 9, -1},     // positive size: points
        {"", -16, "Arial", -1, 16},       // negative size: pixel height; empty face keeps Arial
        {"Tahoma", 0, "Tahoma", -1, 16},  // 0 keeps the size
        {"0123456789012345678901234567890123456789", 8, "0123456789012345678901234567890", 8, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        m_table.applyWindowFont(&m_window, FontRequest{QString::fromUtf8(c.face), c.size, 134});
        EXPECT_EQ(m_window.font().family(), QString::fromUtf8(c.expectedFace));
        // QFont reports -1 from pointSize when the size was set in pixels, and -1 from pixelSize
        // when it was set in points, which is what the -1 expectations rely on.
        EXPECT_EQ(m_window.font().pointSize(), c.expectedPoints);
        EXPECT_EQ(m_window.font().pixelSize(), c.expectedPixels);
    }
}

TEST_F(PublishedPropertiesTest, FontRequestRecordsTheCharacterSetsLowByte)
{
    // 0x186 & 0xFF = 0x86: only the low byte is kept, stored on the window as the dynamic property
    // CharSet.
    m_table.applyWindowFont(&m_window, FontRequest{QString(), 8, 0x186});
    EXPECT_EQ(m_window.property("CharSet").toInt(), 0x86);
}

TEST_F(PublishedPropertiesTest, ControlsFollowTheWindowFontButTheLinkKeepsItsOwn)
{
    QFont own(QString::fromUtf8("宋体"));
    m_url->setFont(own);
    // The link's own face and its 13-pixel size are set before the window font changes, and
    // applyWindowFont must leave both alone.
    m_url->setFontPixelSize(13);

    m_table.applyWindowFont(&m_window, FontRequest{QStringLiteral("Arial"), 14, 0});
    EXPECT_EQ(m_button->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(m_button->font().pointSize(), 14);
    // The edit's label is a sibling of the edit, not its child, and it still takes the window
    // font.
    EXPECT_EQ(m_edit->editLabel()->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(m_combo->font().pointSize(), 14);
    EXPECT_EQ(m_url->font().family(), QString::fromUtf8("宋体"));
    EXPECT_EQ(m_url->font().pixelSize(), 13);
}

TEST(PublishedPropertiesInstance, IsBuiltOnceWithTheFontHandler)
{
    const PropertyTable& table = publishedProperties();
    // publishedProperties hands out one shared table: a second call gives the same address.
    EXPECT_EQ(&table, &publishedProperties());
    QWidget window;
    // The shared table can already apply a window font, and it publishes Caption for a plain
    // QPushButton that belongs to no window.
    table.applyWindowFont(&window, FontRequest{QStringLiteral("Arial"), 11, 0});
    EXPECT_EQ(window.font().pointSize(), 11);
    QPushButton button;
    EXPECT_NE(table.find(&button, u"Caption"), nullptr);
}

} // namespace
