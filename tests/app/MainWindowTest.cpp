/*
 * Starts the main window in a program folder of its own, with a fake desktop and a settings store,
 * and checks how language files translate it. It covers which file is applied at start
 * (remembered, chosen by the desktop locale, or none), how picking one applies it at once and
 * remembers it at shutdown, and how bad files and failing property writes are handled. It also
 * covers which objects language lines can reach. Further tests cover the fixed window size, the
 * dialogs' built-in settings, plain-text display of texts that look like HTML, handler errors and
 * link labels. A derived fixture checks the shipped language files line by line.
 */
#include "app/Init.h"
#include "app/Main.h"
#include "controls/MovieListView.h"
#include "controls/LabeledEdit.h"
#include "controls/PublishedProperties.h"
#include "controls/StaticText.h"
#include "controls/URLLabel.h"
#include "platform/IniFile.h"
#include "support/WindowFixture.h"
#include "ui_Main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolTip>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace brindlex;
using brindlex::test::TempDir;
using brindlex::test::WindowFixture;

namespace {

// The settings key under which the chosen language file name is stored as SelLng.
const char* const kKey = "Software\\Brindlex";

// Builds a language file from an info section naming the language, the window section and a
// messages section. The window and message lines are joined as given, so each must end in CRLF or
// it runs into the next section header.
QByteArray languageFile(const char* name, const char* window, const char* messages = "")
{
    return QByteArray("[Info]\r\nLanguage=") + name + "\r\n[frmBrindlex]\r\n" + window + "[Messages]\r\n" + messages;
}

// The window in a program folder of its own (see WindowFixture).
class WindowTest : public WindowFixture {
protected:
    // Emits activated as a user's choice in the combo would. setCurrentIndex alone would not emit
    // activated.
    void pick(int index) { emit window->ui().cbLanguage->activated(index); }

    // A page's tab caption, found through the page's index in pgcBrindlex.
    [[nodiscard]] QString tabText(QWidget* page) const
    {
        const QTabWidget* tabs = window->ui().pgcBrindlex;
        return tabs->tabText(tabs->indexOf(page));
    }
    [[nodiscard]] QString column(int c) const { return window->ui().lvPlaylist->columnCaption(c); }
};

} // namespace

TEST_F(WindowTest, WithoutAChosenLanguageTheBuiltInCaptionsShow)
{
    // A file is shipped but no language is remembered. The combo lists the file but selects
    // nothing, and the captions, version and column names stay built-in; column 0 shows the
    // message key MovieTitle.
    addLanguage("Brindlex-eng.lng", languageFile("English", "tsAbout.Caption=About\r\n", "MovieTitle=Title\r\n"));
    start();
    Ui::TfrmBrindlex& ui = window->ui();
    EXPECT_EQ(ui.cbLanguage->count(), 1);
    EXPECT_EQ(ui.cbLanguage->currentIndex(), -1);
    EXPECT_EQ(window->windowTitle(), "Brindlex for Pavanor");
    EXPECT_EQ(tabText(ui.tsAbout), "关于");
    EXPECT_EQ(column(0), "MovieTitle");
    EXPECT_EQ(column(1), "Filename");
    EXPECT_EQ(ui.stxVer->text(), "1.2.2002.711");
    EXPECT_TRUE(desktop.errorBoxes().empty());
}

// With no language remembered, the first start speaks the desktop's language
// and remembers it as if picked; a remembered choice, or a missing file, is
// left as the user has it.
TEST_F(WindowTest, FirstStartFollowsTheDesktopsLanguage)
{
    struct Case {
        const char* what;
        const char* locale;
        std::optional<QString> remembered;
        bool englishShipped;
        const char* about;       // the About tab after start
        // Index in cbLanguage, or -1 for none. The chs file lists before eng, so Chinese is 0 and
        // English is 1 in these cases.
        int selected;            // in cbLanguage
        const char* rememberedAtEnd;
    };
    // The C locale falls back to English. An empty stored name counts as no choice. "builtin"
    // keeps the built-in captions and is written back as it is. With English missing on an English
    // desktop, nothing is picked and an empty name is stored.
    const Case cases[] = {
        {"an English desktop", "en_US.UTF-8", std::nullopt, true, "About", 1, "Brindlex-eng.lng"},
        {"a Chinese desktop", "zh_CN.UTF-8", std::nullopt, true, "关于 chs", 0, "Brindlex-chs.lng"},
        {"no locale at all", "C", std::nullopt, true, "About", 1, "Brindlex-eng.lng"},
        {"an empty choice of an older version", "en_GB", QString(), true, "About", 1, "Brindlex-eng.lng"},
        {"a choice already made", "en_US.UTF-8", QString("Brindlex-chs.lng"), true, "关于 chs", 0, "Brindlex-chs.lng"},
        {"the built-in captions kept", "en_US.UTF-8", QString("builtin"), true, "关于", -1, "builtin"},
        {"the fitting file missing", "en_US.UTF-8", std::nullopt, false, "关于", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty language folder and no settings file, so no earlier case
        // carries over.
        QDir(dir.file("app/language")).removeRecursively();
        QFile::remove(store.filePath());
        addLanguage("Brindlex-chs.lng", languageFile("中文", "tsAbout.Caption=关于 chs\r\n"));
        if (c.englishShipped)
            addLanguage("Brindlex-eng.lng", languageFile("English", "tsAbout.Caption=About\r\n", "MovieTitle=Title\r\n"));
        if (c.remembered)
            rememberLanguage(*c.remembered);
        // The locale is set before start() because it is read while the window starts.
        desktopLocale = QString::fromLatin1(c.locale);
        start();
        EXPECT_EQ(tabText(window->ui().tsAbout), QString::fromUtf8(c.about));
        EXPECT_EQ(window->ui().cbLanguage->currentIndex(), c.selected);
        shutDown();
        // SelLng is read after shutDown because the choice is written at shutdown.
        EXPECT_EQ(store.readString(kKey, "SelLng"), std::optional<QString>(QString::fromUtf8(c.rememberedAtEnd)));
    }
}

TEST_F(WindowTest, WindowIsFixedInSizeWithTheAboutPageInFront)
{
    start();
    // The window's minimum and maximum sizes are both 512×363, so it cannot be resized.
    EXPECT_EQ(window->minimumSize(), QSize(512, 363));
    EXPECT_EQ(window->maximumSize(), QSize(512, 363));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(window->ui().pgcBrindlex->currentWidget(), window->ui().tsAbout);
    EXPECT_EQ(window->ui().imgLogo->pixmap().size(), QSize(490, 120));
}

TEST_F(WindowTest, PickingALanguageTranslatesAtOnceAndIsRememberedForTheNextStart)
{
    // The file sets a caption, a hint and the two message texts that name the playlist columns.
    addLanguage("Brindlex-eng.lng", languageFile("English", "tsAbout.Caption=About\r\nbtnAdd.Hint=Add movies\r\n",
                                                 "MovieTitle=Title\r\nFilename=File name\r\n"));
    start();
    // Picking applies the file at once: the caption, the tooltip and the column names read from
    // the messages.
    pick(0);
    EXPECT_EQ(tabText(window->ui().tsAbout), "About");
    EXPECT_EQ(window->ui().btnAdd->toolTip(), "Add movies");
    EXPECT_EQ(column(0), "Title");
    EXPECT_EQ(column(1), "File name");
    EXPECT_FALSE(store.readString(kKey, "SelLng").has_value()) << "written at shutdown, not when picked";

    shutDown();
    EXPECT_EQ(store.readString(kKey, "SelLng"), std::optional<QString>("Brindlex-eng.lng"));

    // On the next start the remembered file is applied before the window is shown.
    start();
    EXPECT_EQ(window->ui().cbLanguage->currentIndex(), 0);
    EXPECT_EQ(tabText(window->ui().tsAbout), "About") << "translated before the window is shown";
    EXPECT_EQ(column(0), "Title");
}

TEST_F(WindowTest, ALanguageKeepsWhatItDoesNotMention)
{
    // A sets two captions and B sets only one, so after picking A then B, the Search caption still
    // holds A's text.
    addLanguage("Brindlex-aaa.lng", languageFile("A", "tsAbout.Caption=About A\r\ntsSearch.Caption=Search A\r\n"));
    addLanguage("Brindlex-bbb.lng", languageFile("B", "tsAbout.Caption=About B\r\n"));
    start();
    const int a = context.lang->languageFiles().indexOf("Brindlex-aaa.lng");
    const int b = context.lang->languageFiles().indexOf("Brindlex-bbb.lng");
    pick(a);
    pick(b);
    EXPECT_EQ(tabText(window->ui().tsAbout), "About B");
    EXPECT_EQ(tabText(window->ui().tsSearch), "Search A") << "a change of language never restores built-in captions";
}

TEST_F(WindowTest, TwoFilesWithOneDisplayNameAreBothListedAndApplyTheirOwnFile)
{
    // Both files give the same display name, and each still gets its own combo entry.
    addLanguage("Brindlex-aaa.lng", languageFile("Same", "tsAbout.Caption=from aaa\r\n"));
    addLanguage("Brindlex-bbb.lng", languageFile("Same", "tsAbout.Caption=from bbb\r\n"));
    start();
    EXPECT_EQ(window->ui().cbLanguage->count(), 2);
    for (int i = 0; i < 2; ++i) {
        pick(i);
        const QString file = context.lang->languageFiles().at(i);
        // mid(9, 3) is the three letters after the nine-character prefix of the file name, "aaa"
        // or "bbb", which each file wrote into its caption.
        EXPECT_EQ(tabText(window->ui().tsAbout), "from " + file.mid(9, 3));
    }
}

TEST_F(WindowTest, RememberedNameMatchesTheFoundFileWithoutRegardToCase)
{
    addLanguage("Brindlex-eng.lng", languageFile("English", "tsAbout.Caption=About\r\n"));
    // The remembered name is all capitals, but it still selects the one file found.
    store.writeString(kKey, "SelLng", "BRINDLEX-ENG.LNG");
    start();
    EXPECT_EQ(window->ui().cbLanguage->currentIndex(), 0);
    EXPECT_EQ(tabText(window->ui().tsAbout), "About");
}

TEST_F(WindowTest, RememberedNameKeepsItsSpellingWhenFilesDifferOnlyInCase)
{
    // With two files that differ only in case, the exact spelling wins and is written back
    // unchanged at shutdown.
    for (const char* remembered : {"Brindlex-AAA.lng", "Brindlex-aaa.lng"}) {
        SCOPED_TRACE(remembered);
        addLanguage("Brindlex-aaa.lng", languageFile("lower", "tsAbout.Caption=About lower\r\n"));
        addLanguage("Brindlex-AAA.lng", languageFile("upper", "tsAbout.Caption=About upper\r\n"));
        store.writeString(kKey, "SelLng", remembered);
        start();
        const int exact = context.lang->languageFiles().indexOf(remembered);
        ASSERT_GE(exact, 0);
        EXPECT_EQ(window->ui().cbLanguage->currentIndex(), exact);
        // remembered[9] is the first letter after the prefix, 'A' only in the upper-case spelling.
        EXPECT_EQ(tabText(window->ui().tsAbout), QString("About ") + (remembered[9] == 'A' ? "upper" : "lower"));
        shutDown();
        EXPECT_EQ(store.readString(kKey, "SelLng"), std::optional<QString>(remembered));
    }
}

TEST_F(WindowTest, RememberedLanguageThatVanishedLeavesBuiltInCaptions)
{
    addLanguage("Brindlex-eng.lng", languageFile("English", "tsAbout.Caption=About\r\n"));
    // The remembered file does not exist, so there is no selection, the captions stay built-in and
    // no error box is shown.
    store.writeString(kKey, "SelLng", "Brindlex-gone.lng");
    start();
    EXPECT_EQ(window->ui().cbLanguage->currentIndex(), -1);
    EXPECT_EQ(tabText(window->ui().tsAbout), "关于");
    EXPECT_EQ(column(0), "MovieTitle");
    EXPECT_TRUE(desktop.errorBoxes().empty());
}

TEST_F(WindowTest, BadLanguageFolderContentsStillStartTheProgram)
{
    // A binary file, a folder named like a language file and a 10 MiB file are all listed, and the
    // large one is remembered, so it is applied at start.
    dir.write("app/language/Brindlex-bin.lng", QByteArray("\x00\xff\xfe[\x01garbage\r\n=\r\n[", 16));
    QDir().mkpath(dir.file("app/language/Brindlex-dir.lng"));
    dir.write("app/language/Brindlex-big.lng", "[frmBrindlex]\r\ntsAbout.Caption=" + QByteArray(10 * 1024 * 1024, 'x'));
    store.writeString(kKey, "SelLng", "Brindlex-big.lng");
    start();
    EXPECT_EQ(window->ui().cbLanguage->count(), 3);
    EXPECT_EQ(tabText(window->ui().tsAbout).size(), 2047) << "a value is cut at 2047 characters";
    for (int i = 0; i < 3; ++i)
        pick(i);
    EXPECT_TRUE(desktop.errorBoxes().empty());
}

TEST_F(WindowTest, AnErrorWhileTranslatingIsShownAndTheWindowStillOpens)
{
    // The Caption property of QPushButton is published with a writer that throws, and start() is
    // given this table.
    PropertyTable rejecting = publishedProperties();
    PublishedProperty caption;
    caption.name = "Caption";
    caption.kind = PropertyKind::Text;
    caption.writeText = [](QObject*, const QString&) { throw AppError("Caption rejected"); };
    rejecting.publish("QPushButton", caption);
    // btnAdd is a push button, so the line after tsAbout fails and tsSearch keeps its built-in
    // caption.
    addLanguage("Brindlex-eng.lng", languageFile("English", "tsAbout.Caption=About\r\nbtnAdd.Caption=Add\r\ntsSearch.Caption=Search\r\n"));
    store.writeString(kKey, "SelLng", "Brindlex-eng.lng");
    start(rejecting);

    ASSERT_EQ(desktop.errorBoxes().size(), 1u);
    EXPECT_EQ(desktop.errorBoxes()[0].title, "Brindlex for Pavanor");
    // The message gets a period added at the end, and the box shows the window title.
    EXPECT_EQ(desktop.errorBoxes()[0].text, "Caption rejected.");
    EXPECT_EQ(tabText(window->ui().tsAbout), "About") << "lines before the failing one stay applied";
    EXPECT_EQ(tabText(window->ui().tsSearch), "搜索") << "lines after it are not applied";
    EXPECT_TRUE(window->ui().stxVer->text().isEmpty()) << "the rest of FormCreate is skipped";

    pick(0);
    // Picking reapplies the file, which throws again and shows a second box.
    EXPECT_EQ(desktop.errorBoxes().size(), 2u) << "the window stays usable and reports again";
}

// A language file sets captions, hints and titles, never what the user put in.
TEST_F(WindowTest, SwitchingLanguagesKeepsTheQueueAndTheTypedTexts)
{
    // The file tries to set list entries and edit texts, and none of these may be applied.
    addLanguage("Brindlex-eng.lng",
                languageFile("English", "lbEXE2SWF.Items=a.exe,b.exe\r\nledConvDest.Text=/elsewhere\r\n"
                                        "ledSearchFolder.Text=/elsewhere\r\nledSWFTitle.Text=Title\r\n"
                                        "ledFrameRate.Text=99\r\ntsAbout.Caption=About\r\n"));
    start();
    Ui::TfrmBrindlex& ui = window->ui();
    ui.lbEXE2SWF->addItems({"/movies/one.exe", "/movies/two.exe"});
    // Row 1 is made current to check that the current row also survives the switch.
    ui.lbEXE2SWF->setCurrentRow(1);
    QLineEdit* const edits[] = {ui.ledConvDest, ui.ledSearchFolder, ui.ledSWFTitle, ui.ledFrameRate};
    for (QLineEdit* edit : edits)
        edit->setText("typed into " + edit->objectName());

    pick(0);

    EXPECT_EQ(tabText(ui.tsAbout), "About");
    EXPECT_EQ(ui.lbEXE2SWF->count(), 2);
    EXPECT_EQ(ui.lbEXE2SWF->item(0)->text(), "/movies/one.exe");
    EXPECT_EQ(ui.lbEXE2SWF->currentRow(), 1);
    for (QLineEdit* edit : edits)
        EXPECT_EQ(edit->text(), "typed into " + edit->objectName());
}

// Language files reach the window's design and its dialogs by name, and
// nothing else: not Qt's own children (the tab bar's scroll buttons, the
// scroll areas' viewports) and not the layouts.
TEST_F(WindowTest, LanguageFilesReachEveryComponentOfTheDesignAndNothingElse)
{
    start();
    // Reads the window's design file from the source tree, found relative to the language folder,
    // and collects every widget name in it. The four dialog names are added to that list.
    QFile design(QStringLiteral(BRINDLEX_LANGUAGE_DIR "/../src/app/Main.ui"));
    ASSERT_TRUE(design.open(QIODevice::ReadOnly));
    QStringList components = {"OpenEXEFlash", "OpenFlash", "OpenPlaylist", "SavePlaylist"};
    const QRegularExpression widget(R"re(<widget class="[^"]+" name="([^"]+)")re");
    for (auto it = widget.globalMatch(QString::fromUtf8(design.readAll())); it.hasNext();)
        components << it.next().captured(1);
    components.removeAll("frmBrindlex"); // the window itself is no component of its own

    const PropertyTable& table = publishedProperties();
    for (const QString& name : components)
        EXPECT_NE(table.findOwnedComponent(window.get(), name), nullptr) << name.toStdString();
    QStringList reached;
    // No other named child of the window may be reachable, which keeps Qt's own children and the
    // layouts out of reach of language lines.
    for (QObject* child : window->findChildren<QObject*>())
        if (!child->objectName().isEmpty() && !components.contains(child->objectName())
            && table.findOwnedComponent(window.get(), child->objectName()) != nullptr)
            reached << child->objectName();
    EXPECT_TRUE(reached.isEmpty()) << reached.join(", ").toStdString();

    // imgLogo has no Caption property, so the line is Ignored and the pixmap stays.
    EXPECT_EQ(context.lang->ApplyPropertyLine(window.get(), "imgLogo.Caption", "Brindlex"),
              TInterLang::LineResult::Ignored);
    EXPECT_EQ(window->ui().imgLogo->pixmap().size(), QSize(490, 120)) << "the banner stays";
}

// What a label shows: its text as it stands, unless Qt takes it for HTML.
QString shownText(const QLabel* label)
{
    // For rich text, or auto text that Qt::mightBeRichText flags, the visible text is what a
    // QTextDocument renders. "/tmp/<b>x</b>.swf" renders as "/tmp/x.swf", so it differs from
    // text().
    const Qt::TextFormat format = label->textFormat();
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(label->text())))
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Paths in messages and captions of language files are shown as they stand,
// never as markup, and labels take the size of the whole text.
TEST_F(WindowTest, TextsThatLookLikeHtmlAreShownAsTheyStand)
{
    // The path goes into plain label captions, a link label, a labeled edit's label, a hint and
    // stxVer. Every label must show its text unchanged.
    const QString path = "/tmp/<b>x</b>.swf";
    addLanguage("Brindlex-eng.lng",
                languageFile("English", "lblVer.Caption=/tmp/<b>x</b>.swf\r\nURLEmail.Caption=/tmp/<b>x</b>.swf\r\n"
                                        "lblEXE2SWF.Caption=/tmp/<b>x</b>.swf\r\n"
                                        "ledConvDest.EditLabel.Caption=/tmp/<b>x</b>.swf\r\n"
                                        "btnAdd.Hint=/tmp/<b>x</b>.swf\r\nimgLogo.Hint=<i>a</i>  b &amp; c\r\n"));
    start();
    pick(0);
    Ui::TfrmBrindlex& ui = window->ui();
    ui.stxVer->setText(path);

    for (const QLabel* label : window->findChildren<QLabel*>()) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(shownText(label), label->text());
    }
    for (const QLabel* label : std::initializer_list<const QLabel*>{ui.lblVer, ui.URLEmail, ui.stxVer, ui.ledConvDest->editLabel()}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(label->text(), path);
        // Each label must be at least as wide as the whole string's advance, so none of it is cut
        // off.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(path)) << "measured as the whole text";
    }

    // Tool tips: Qt shows a tip that looks like HTML as HTML.
    for (QWidget* control : std::initializer_list<QWidget*>{ui.btnAdd, ui.imgLogo}) {
        SCOPED_TRACE(control->objectName().toStdString());
        QToolTip::showText(control->mapToGlobal(QPoint(2, 2)), control->toolTip(), control);
        QLabel* shown = nullptr;
        // The visible tooltip is found among the top-level widgets by Qt's object name
        // qtooltip_label.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "qtooltip_label" && top->isVisible())
                shown = qobject_cast<QLabel*>(top);
        ASSERT_NE(shown, nullptr);
        // The logo's hint must show exactly as written, with its tags, its double space and its
        // entity kept.
        const QString hint = control == ui.btnAdd ? path : "<i>a</i>  b &amp; c";
        EXPECT_EQ(shownText(shown), hint);
        QToolTip::hideText();
    }
}

// The four common dialogs as the window builds them, before any language file.
TEST_F(WindowTest, TheDialogsHaveTheirBuiltInSettings)
{
    using Kind = CommonDialog::Kind;
    struct Case {
        const char* name;
        Kind kind;
        // An empty string means the dialog has no title of its own.
        const char* title; // "": the system's default title
        const char* filter;
        const char* qtFilter;
        const char* defaultExt;
        bool multiSelect;
        bool overwritePrompt;
    };
    // Only SavePlaylist is a save dialog, with the default extension kvl and an overwrite prompt.
    // The two dialogs that add files allow multi-select.
    const Case cases[] = {
        {"OpenEXEFlash", Kind::Open, "添加到转换列表", "Flash Projector(*.exe)|*.exe|All files(*)|*",
         "Flash Projector(*.exe);;All files(*)", "",
         true, false},
        {"OpenFlash", Kind::Open, "", "ShockwaveFlash(*.swf)|*.swf", "ShockwaveFlash(*.swf)", "", true, false},
        {"OpenPlaylist", Kind::Open, "打开Pavanor播放列表", "Pavanor Playlist(*.kvl)|*.kvl",
         "Pavanor Playlist(*.kvl)", "", false, false},
        {"SavePlaylist", Kind::Save, "保存Pavanor播放列表", "Pavanor Playlist(*.kvl)|*.kvl",
         "Pavanor Playlist(*.kvl)", "kvl", false, true},
    };
    start();
    const CommonDialog* const members[] = {window->OpenEXEFlash, window->OpenFlash, window->OpenPlaylist,
                                           window->SavePlaylist};
    // Exactly four CommonDialog children, each the same object as the window member in the same
    // position.
    ASSERT_EQ(window->findChildren<CommonDialog*>().size(), 4);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto* dialog = window->findChild<CommonDialog*>(c.name);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog, members[i]);
        EXPECT_EQ(dialog->parent(), window.get()) << "owned by the window";
        EXPECT_EQ(dialog->kind(), c.kind);
        EXPECT_EQ(dialog->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(dialog->filter(), c.filter);
        EXPECT_EQ(dialog->qtNameFilters(), c.qtFilter);
        EXPECT_EQ(dialog->defaultExt(), c.defaultExt);
        EXPECT_EQ(dialog->allowMultiSelect(), c.multiSelect);
        EXPECT_EQ(dialog->overwritePrompt(), c.overwritePrompt);
    }
}

TEST_F(WindowTest, HandlerErrorsAreShownOnceWithTheWindowTitle)
{
    start();
    // guarded wraps a callable, and an AppError thrown inside it shows one error box. A period is
    // added only when the text lacks one: "Not a movie" becomes "Not a movie.", while "Done."
    // stays as it is.
    window->guarded([] { throw AppError("Not a movie"); })();
    window->guarded([] { throw AppError("Done."); })();
    ASSERT_EQ(desktop.errorBoxes().size(), 2u);
    EXPECT_EQ(desktop.errorBoxes()[0].text, "Not a movie.");
    EXPECT_EQ(desktop.errorBoxes()[1].text, "Done.");
}

TEST_F(WindowTest, LinkLabelsOpenTheirAddressThroughTheDesktop)
{
    start();
    // The clicks reach the fake desktop's shellOpened list in click order, e-mail first and web
    // second.
    QTest::mouseClick(window->ui().URLEmail, Qt::LeftButton);
    QTest::mouseClick(window->ui().URLWeb, Qt::LeftButton);
    EXPECT_EQ(desktop.shellOpened(), (QStringList{"mailto:hello@brindlex.example", "http://brindlex.example/"}));
}

// The shipped language files: every line of their window section must reach a
// control, every message must be there, and no built-in caption may survive
// the English file.
class ShippedLanguageTest : public WindowTest {
protected:
    void SetUp() override
    {
        // The shipped language files are installed instead of test files, and the test checks that
        // there are two.
        addShippedLanguages();
        start();
    }
};

TEST_F(ShippedLanguageTest, EveryWindowLineReachesAControlAndEveryMessageIsThere)
{
    const QStringList messageKeys = {"MovieTitle", "Filename", "NotFlashProjector", "NotFlash", "InvalidNum",
                                     "SelConvDest", "OpenSWF", "SelSearchFolder", "AddSWF"};
    ASSERT_EQ(context.lang->languageFiles().size(), 2);
    for (const QString& file : context.lang->languageFiles()) {
        SCOPED_TRACE(file.toStdString());
        // Sets each shipped file in turn. Every key of its window section must be Applied, and
        // each listed message must have a text that is not empty and is not its key.
        context.lang->setLngFile(file);
        const IniDocument ini = IniDocument::load(context.lang->currentFilePath());
        const QList<QByteArray> lines = ini.keyNames("frmBrindlex");
        // The count of more than 50 lines guards against an empty or misread section.
        EXPECT_GT(lines.size(), 50);
        for (const QByteArray& name : lines) {
            const QString value = QString::fromUtf8(ini.value("frmBrindlex", name).value_or(QByteArray()));
            EXPECT_EQ(context.lang->ApplyPropertyLine(window.get(), QString::fromUtf8(name), value),
                      TInterLang::LineResult::Applied)
                << name.constData();
        }
        for (const QString& key : messageKeys) {
            EXPECT_NE(context.lang->GetMessageText(key), key) << key.toStdString();
            EXPECT_FALSE(context.lang->GetMessageText(key).isEmpty()) << key.toStdString();
        }
        // The two formatted messages must keep %s, where the path is inserted.
        for (const char* formatted : {"NotFlashProjector", "NotFlash"})
            EXPECT_TRUE(context.lang->GetMessageText(formatted).contains("%s")) << formatted;
    }
}

// Every caption of the window can be translated, and each shipped file sets
// it, so switching between them leaves nothing of the other behind. Static
// texts and labels without a built-in caption show values, not captions.
TEST_F(ShippedLanguageTest, EachFileSetsEveryCaptionOfTheWindow)
{
    const PropertyTable& table = publishedProperties();
    // The list starts with the window's own Caption. It then adds each component with a non-empty
    // text Caption, skipping static texts, plus EditLabel.Caption for each labeled edit.
    QStringList captions = {"Caption"};
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || !table.isComponent(w) || qobject_cast<TStaticText*>(w))
            continue;
        if (const PublishedProperty* caption = table.find(w, u"Caption"); caption && caption->kind == PropertyKind::Text && !caption->readText(w).isEmpty())
            captions << w->objectName() + ".Caption";
        if (qobject_cast<TLabeledEdit*>(w))
            captions << w->objectName() + ".EditLabel.Caption";
    }
    ASSERT_GT(captions.size(), 40);
    for (const QString& file : context.lang->languageFiles()) {
        SCOPED_TRACE(file.toStdString());
        QStringList lines;
        for (const QByteArray& name : IniDocument::load(context.lang->lngPath() + file).keyNames("frmBrindlex"))
            lines << QString::fromUtf8(name).toLower();
        QStringList missing;
        for (const QString& caption : captions)
            if (!lines.contains(caption.toLower()))
                missing << caption;
        EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
    }
}

TEST_F(ShippedLanguageTest, EnglishLeavesNoChineseCaptionAndChineseSwitchesTheFontBack)
{
    const int english = context.lang->languageNames().indexOf("English");
    ASSERT_GE(english, 0);
    // After English is picked, no button, label, group title, tab or dialog title may hold Han
    // characters.
    pick(english);

    const auto hasHan = [](const QString& text) {
        for (const QChar c : text)
            if (c.script() == QChar::Script_Han)
                return true;
        return false;
    };
    QStringList leftovers;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            text = group->title();
        // The language combo is left out because its entries include the Chinese file's own name.
        if (hasHan(text) && w != window->ui().cbLanguage)
            leftovers << w->objectName() + ": " + text;
    }
    for (int i = 0; i < window->ui().pgcBrindlex->count(); ++i)
        if (hasHan(window->ui().pgcBrindlex->tabText(i)))
            leftovers << window->ui().pgcBrindlex->tabText(i);
    for (CommonDialog* dialog : {window->OpenEXEFlash, window->OpenFlash, window->OpenPlaylist, window->SavePlaylist})
        if (hasHan(dialog->title()))
            leftovers << dialog->objectName() + ": " + dialog->title();
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join('\n').toStdString();
    const QFont englishFont = window->font();

    // With exactly two files, 1 - english is the index of the other one. Picking it must change
    // the window font and bring back the Chinese About caption.
    pick(1 - english);
    EXPECT_NE(window->font(), englishFont);
    EXPECT_EQ(tabText(window->ui().tsAbout), "关于");
}
