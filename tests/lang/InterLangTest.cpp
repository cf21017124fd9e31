/*
 * Drives TInterLang against FixtureForm and FixtureProperties, with language files written into a
 * temporary folder. The tests cover applying a file to a window and how each window-section line
 * reaches a property or is ignored. They also cover list splitting, the font section, message and
 * located-file lookups, scanning the shipped and user folders, and saving the chosen file to a
 * settings store when the manager is destroyed. LanguageManagerTest points the manager at the
 * temporary folder, and useLanguage writes a file and selects it, so the next ApplyLanguage or
 * lookup reads those bytes.
 */
#include "FormFixture.h"
#include "lang/InterLang.h"
#include "platform/AppError.h"
#include "platform/SettingsStore.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <random>

namespace brindlex {
namespace {

using test::FixtureForm;
using test::FixtureProperties;
using test::TempDir;

// Mixes lines that must apply (captions, a bound label, a hint, a dialog title, a list) with lines
// that must change nothing: an empty value, a non-text property, font paths and a doubled dot. The
// test below checks both kinds.
const QByteArray kWorkedExample = R"([Info]
Language=English
[Font]
ResetFont=1
FontName=Arial
FontSize=9
CharSet=0
[frmBrindlex]
Caption=Brindlex for Pavanor
tsAbout.Caption=About
lblVer.Caption=Version:
ledConvDest.EditLabel.Caption=Destination folder
btnAdd.Hint=Add movies to the playlist
OpenEXEFlash.Title=Add projectors
cbLanguage.Items=English, Deutsch
lblProdName.Caption=
btnAdd.Width=60
cbLanguage.Font.Name=Arial
Font.Name=Arial
tsAbout..Caption=About
[Messages]
MovieTitle=Title
NotFlash=%s is not a Flash movie
Empty=
[FileLocate]
Help=help-eng.chm
)";

class LanguageManagerTest : public ::testing::Test {
protected:
    LanguageManagerTest()
    {
        lang.setLngPath(dir.path() + u'/');
        lang.setAppName(QStringLiteral("Brindlex"));
    }

    // The default name fits the app-name pattern; the file is overwritten in place, so later calls
    // replace what earlier ones wrote.
    void useLanguage(const QByteArray& bytes, const QString& name = QStringLiteral("Brindlex-eng.lng"))
    {
        dir.write(name, bytes);
        lang.setLngFile(name);
    }

    // Members are built in declaration order, so dir and properties exist before lang's
    // initializer uses dir.file and properties.table.
    TempDir dir;
    FixtureProperties properties;
    FixtureForm form;
    // No owner object, so the fixture's own destruction ends the manager; the settings store lives
    // in the temporary folder.
    TInterLang lang{nullptr, properties.table, SettingsStore(dir.file(QStringLiteral("registry.ini")))};
};

TEST_F(LanguageManagerTest, AppliesTheWorkedExampleToTheWindow)
{
    useLanguage(kWorkedExample);
    // Captured first because the file's "lblProdName.Caption=" line has an empty value and must
    // leave this caption as it was.
    const QString prodName = form.lblProdName->caption;

    lang.ApplyLanguage(&form.window);

    // ResetFont=1 makes exactly one request, carrying the face, size and character set from the
    // [Font] section.
    ASSERT_EQ(properties.fontRequests.size(), 1);
    EXPECT_EQ(properties.fontRequests[0].faceName, QStringLiteral("Arial"));
    EXPECT_EQ(properties.fontRequests[0].pointSize, 9);
    EXPECT_EQ(properties.fontRequests[0].charSet, 0);
    EXPECT_EQ(form.window.caption, QStringLiteral("Brindlex for Pavanor"));
    // A one-entry history shows "tsAbout.Caption" was applied once and the "tsAbout..Caption" line
    // with the doubled dot reached nothing.
    EXPECT_EQ(form.tsAbout->captionHistory, QStringList{QStringLiteral("About")});
    EXPECT_EQ(form.lblVer->caption, QStringLiteral("Version:"));
    EXPECT_EQ(form.ledConvDest->editLabel->caption, QStringLiteral("Destination folder"));
    EXPECT_EQ(form.btnAdd->hint, QStringLiteral("Add movies to the playlist"));
    // Width is published with kind Other, so "btnAdd.Width=60" leaves the default of 75.
    EXPECT_EQ(form.btnAdd->width, 75);
    EXPECT_EQ(form.openEXEFlash->title, QStringLiteral("Add projectors"));
    EXPECT_EQ(form.cbLanguage->items, (QStringList{QStringLiteral("English"), QStringLiteral("Deutsch")}));
    // The fixture's setItems would have reset the index to -1, so this shows the manager restores
    // the selection after writing the items.
    EXPECT_EQ(form.cbLanguage->itemIndex, 1);
    EXPECT_EQ(form.lblProdName->caption, prodName);
    EXPECT_EQ(lang.GetMessageText(QStringLiteral("MovieTitle")), QStringLiteral("Title"));
    EXPECT_EQ(lang.GetMessageText(QStringLiteral("NotFlash")), QStringLiteral("%s is not a Flash movie"));
}

// One row per way a window-section line reaches a property or is ignored.
// `target` reads what an applied line must have set; null means ignored.
TEST_F(LanguageManagerTest, PropertyLinesReachTheirPropertyOrAreIgnored)
{
    using Target = std::function<QString(const FixtureForm&)>;
    // Each target reads back the one field a matching line should write, so the check compares it
    // with the raw value.
    const Target windowCaption = [](const FixtureForm& f) { return f.window.caption; };
    const Target aboutCaption = [](const FixtureForm& f) { return f.tsAbout->caption; };
    const Target boundLabel = [](const FixtureForm& f) { return f.ledConvDest->editLabel->caption; };
    const Target nestedLabel = [](const FixtureForm& f) { return f.lblVer->caption; };
    const Target dialogFilter = [](const FixtureForm& f) { return f.openEXEFlash->filter; };
    struct Case {
        const char* path;
        const char* value;
        Target target;
    };
    // Paths are trimmed around the whole path and around each dot, and names match without regard
    // to case. Values keep their blanks, but an empty value is ignored. A path is also ignored
    // when it has an empty segment, names an unknown control or property, or ends on a component.
    // The same holds when it continues past a list, names a non-text property, or passes through
    // an edit without a label. Paths start below the window, so "frmBrindlex.Caption" finds no
    // child of that name.
    const Case cases[] = {
        {"Caption", "Title", windowCaption},
        {"  Caption  ", "Title", windowCaption},
        {"tsAbout.Caption", "About", aboutCaption},
        {"TSABOUT.cAPTION", "About", aboutCaption},
        {"lblVer.Caption", "Version:", nestedLabel},
        {"ledConvDest.EditLabel.Caption", "Folder", boundLabel},
        {"ledConvDest . EditLabel . Caption", "Folder", boundLabel},
        {"OpenEXEFlash.Filter", "Projectors|*.exe", dialogFilter},
        {"tsAbout.Caption", "  kept blanks  ", aboutCaption},
        {"tsAbout.Caption", "", nullptr},
        {"", "x", nullptr},
        {"   ", "x", nullptr},
        {"btnAdd.Width", "60", nullptr},
        {"cbLanguage.Font.Name", "Arial", nullptr},
        {"Font.Name", "Arial", nullptr},
        {"tsAbout..Caption", "About", nullptr},
        {".Caption", "About", nullptr},
        {"tsAbout.", "About", nullptr},
        {"tsAbout.NoSuchProperty", "x", nullptr},
        {"NoSuchControl.Caption", "x", nullptr},
        {"ledNoLabel.EditLabel.Caption", "x", nullptr},
        {"ledConvDest.EditLabel", "x", nullptr},
        {"cbLanguage.Items.Caption", "x", nullptr},
        {"frmBrindlex.Caption", "x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " = " + c.value);
        // A fresh form per case keeps one case's writes from showing up in the next case's
        // snapshot.
        FixtureForm f;
        const QString before = f.snapshot();
        const TInterLang::LineResult result =
            lang.ApplyPropertyLine(&f.window, QString::fromUtf8(c.path), QString::fromUtf8(c.value));
        if (c.target) {
            EXPECT_EQ(result, TInterLang::LineResult::Applied);
            EXPECT_EQ(c.target(f), QString::fromUtf8(c.value));
        } else {
            EXPECT_EQ(result, TInterLang::LineResult::Ignored);
            EXPECT_EQ(f.snapshot(), before);
        }
    }
}

TEST_F(LanguageManagerTest, StringListsSplitAtTheSeparatorAndKeepTheSelection)
{
    struct Case {
        const char* separator;
        const char* value;
        QStringList items;
    };
    // Items are trimmed, inner empty items are kept and one trailing empty item is dropped. For
    // example ",": splitting gives "" and "", and dropping the trailing one leaves a single empty
    // item. With " ; ", "a ; b;c ; " splits into "a", "b;c" and "", and ends as two items. The
    // separator is matched whole, blanks included.
    const Case cases[] = {
        {",", "a,b,", {"a", "b"}},
        {",", ",a", {"", "a"}},
        {",", "a,,b", {"a", "", "b"}},
        {",", "  a ,  b  ", {"a", "b"}},
        {",", ",", {""}},
        {",", "solo", {"solo"}},
        {" ; ", "a ; b;c ; ", {"a", "b;c"}},
        {" ; ", "a;b", {"a;b"}},
        {"", "a,b", {"a", "b"}},
        {"   ", "a,b", {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("separator \"") + c.separator + "\", value \"" + c.value + "\"");
        FixtureForm f;
        // A blank separator is stored as a comma, which is why the last two rows split "a,b" in
        // two.
        lang.setSeparator(QString::fromUtf8(c.separator));
        EXPECT_EQ(lang.AssignPropertyValue(f.cbLanguage, QStringLiteral("Items"), QString::fromUtf8(c.value)),
                  TInterLang::LineResult::Applied);
        EXPECT_EQ(f.cbLanguage->items, c.items);
        // cbLanguage's writer resets the index through setItems, so 1 here shows the selection was
        // read before and put back after.
        EXPECT_EQ(f.cbLanguage->itemIndex, 1);
        // A list without ItemIndex simply takes the items.
        EXPECT_EQ(lang.AssignPropertyValue(f.lbQueue, QStringLiteral("items"), QString::fromUtf8(c.value)),
                  TInterLang::LineResult::Applied);
        EXPECT_EQ(f.lbQueue->items, c.items);
    }
}

TEST_F(LanguageManagerTest, BlankSeparatorsBecomeAComma)
{
    // Only separators that are all blank are replaced; a separator with text keeps its surrounding
    // blanks as given.
    const std::pair<const char*, const char*> cases[] = {
        {"", ","}, {"   ", ","}, {"\t", ","}, {";", ";"}, {" ; ", " ; "}};
    for (const auto& [given, stored] : cases) {
        SCOPED_TRACE(given);
        lang.setSeparator(QString::fromUtf8(given));
        EXPECT_EQ(lang.separator(), QString::fromUtf8(stored));
    }
}

TEST_F(LanguageManagerTest, EveryOccurrenceOfANameTakesTheFirstValue)
{
    useLanguage("[frmBrindlex]\n"
                "tsAbout.Caption=One\n"
                "lblVer.Caption=Between\n"
                "TSABOUT.caption=Two\n");
    lang.ApplyLanguage(&form.window);
    // The fourth line differs only in case, so it is the same name. It is still applied, but with
    // the first line's value, giving two "One" entries. The lblVer line in between is unaffected.
    EXPECT_EQ(form.tsAbout->captionHistory, (QStringList{QStringLiteral("One"), QStringLiteral("One")}));
    EXPECT_EQ(form.lblVer->caption, QStringLiteral("Between"));
}

TEST_F(LanguageManagerTest, FontSectionRules)
{
    struct Case {
        const char* font;
        bool reset;
        const char* face;
        int size;
        int charSet;
    };
    // ResetFont counts as set for any non-zero number, so -1 and 0x1 make a request. Numbers may
    // be decimal, 0x or $ hex: $A gives 10 and 0X86 gives 134. A CharSet keeps only its low byte,
    // so 390 becomes 390 - 256 = 134. Unparsable numbers fall back to size 8 and character set 1.
    // The face name is cut to its first 31 characters. "true", 0 or a missing ResetFont make no
    // request.
    const Case cases[] = {
        {"ResetFont=1\nFontName=Arial\nFontSize=9\nCharSet=0", true, "Arial", 9, 0},
        {"ResetFont=1", true, "", 8, 1},
        {"ResetFont=-1\nFontSize=12", true, "", 12, 1},
        {"ResetFont=0x1\nFontSize=$A\nCharSet=0X86", true, "", 10, 134},
        {"ResetFont=1\nCharSet=390", true, "", 8, 134},
        {"ResetFont=1\nFontSize=nine\nCharSet=GB2312", true, "", 8, 1},
        {"ResetFont=1\nFontName=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij", true, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", 8, 1},
        {"ResetFont=true\nFontName=Arial", false, "", 0, 0},
        {"ResetFont=0\nFontName=Arial", false, "", 0, 0},
        {"FontName=Arial\nFontSize=9", false, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        // properties outlives the loop, so its recorded requests must be cleared for each case to
        // be counted alone.
        properties.fontRequests.clear();
        useLanguage(QByteArray("[Font]\n") + c.font + "\n");
        lang.ApplyLanguage(&form.window);
        if (!c.reset) {
            EXPECT_TRUE(properties.fontRequests.isEmpty());
            continue;
        }
        ASSERT_EQ(properties.fontRequests.size(), 1);
        EXPECT_EQ(properties.fontRequests[0].faceName, QString::fromUtf8(c.face));
        EXPECT_EQ(properties.fontRequests[0].pointSize, c.size);
        EXPECT_EQ(properties.fontRequests[0].charSet, c.charSet);
    }
}

TEST_F(LanguageManagerTest, AControlThatRejectsATextStopsTheRestOfTheFile)
{
    useLanguage("[frmBrindlex]\n"
                "lblVer.Caption=before\n"
                "btnStrict.Caption=reject\n"
                "lblProdName.Caption=after\n");
    const QString prodName = form.lblProdName->caption;
    // The AppError from the strict control's writer leaves ApplyLanguage. The line before it has
    // taken effect, and the line after it never runs.
    EXPECT_THROW(lang.ApplyLanguage(&form.window), AppError);
    EXPECT_EQ(form.lblVer->caption, QStringLiteral("before"));
    EXPECT_EQ(form.lblProdName->caption, prodName);
}

TEST_F(LanguageManagerTest, WithoutAUsableFileTheWindowStaysAsItWas)
{
    // Three selections with nothing to read: no name, a name with no file, and a folder whose name
    // fits the pattern.
    QDir(dir.path()).mkdir(QStringLiteral("Brindlex-dir.lng"));
    const QString cases[] = {QString(), QStringLiteral("Brindlex-gone.lng"), QStringLiteral("Brindlex-dir.lng")};
    for (const QString& file : cases) {
        SCOPED_TRACE(file.toStdString());
        lang.setLngFile(file);
        const QString before = form.snapshot();
        lang.ApplyLanguage(&form.window);
        EXPECT_EQ(form.snapshot(), before);
        EXPECT_TRUE(properties.fontRequests.isEmpty());
        EXPECT_EQ(lang.GetMessageText(QStringLiteral("NotFlash")), QStringLiteral("NotFlash"));
        // A message lookup without a file falls back to its key, while a located-file lookup gives
        // an empty string.
        EXPECT_EQ(lang.GetLocatedFile(QStringLiteral("Help")), QString());
    }
}

TEST_F(LanguageManagerTest, HostileFilesDoNotHurt)
{
    // A fixed seed gives the same garbage on every run, so a failure can be repeated.
    std::mt19937 random(7);
    QByteArray garbage(64 * 1024, '\0');
    std::generate(garbage.begin(), garbage.end(), [&] { return char(random()); });
    // Ten MiB with no line break and no section header, to test a single huge line.
    const QByteArray longLine(10 * 1024 * 1024, 'x');

    // Random bytes hold no section: the window stays as it was and messages show their keys.
    const QString before = form.snapshot();
    useLanguage(garbage);
    lang.ApplyLanguage(&form.window);
    EXPECT_EQ(form.snapshot(), before);
    EXPECT_TRUE(properties.fontRequests.isEmpty());
    EXPECT_EQ(lang.GetMessageText(QStringLiteral("NotFlash")), QStringLiteral("NotFlash"));

    // Readable lines amid garbage still count.
    useLanguage(garbage + "\r\n[frmBrindlex]\r\nlblVer.Caption=Version:\r\n[Messages]\r\nNotFlash=Not a movie\r\n" + garbage);
    lang.ApplyLanguage(&form.window);
    EXPECT_EQ(form.lblVer->caption, QStringLiteral("Version:"));
    EXPECT_EQ(lang.GetMessageText(QStringLiteral("NotFlash")), QStringLiteral("Not a movie"));
    // Cleared so the form matches the earlier snapshot again before the long-line case compares
    // against it.
    form.lblVer->caption.clear();

    useLanguage(longLine);
    lang.ApplyLanguage(&form.window);
    EXPECT_EQ(form.snapshot(), before);
    EXPECT_EQ(lang.GetMessageText(QStringLiteral("NotFlash")), QStringLiteral("NotFlash"));

    // A 10 MB value is cut by the reader and still reaches the control.
    useLanguage("[frmBrindlex]\nCaption=" + longLine + "\n[Messages]\nNotFlash=" + longLine);
    lang.ApplyLanguage(&form.window);
    // The reader keeps 2047 characters of the 10 MiB value, both for a window line and for a
    // message.
    EXPECT_EQ(form.window.caption, QString(2047, u'x'));
    EXPECT_EQ(lang.GetMessageText(QStringLiteral("NotFlash")).size(), 2047);
}

TEST_F(LanguageManagerTest, LegacyFilesReachTheWindowDecoded)
{
    QStringEncoder gbk("GBK");
    const QString title = QStringLiteral("播放列表编辑");
    // CharSet=134 in [Font] selects how the rest of the file is decoded, so the GBK bytes of the
    // caption arrive as the original text.
    useLanguage("[Font]\nCharSet=134\n[frmBrindlex]\nCaption=" + QByteArray(gbk(title)) + "\n");
    lang.ApplyLanguage(&form.window);
    EXPECT_EQ(form.window.caption, title);
}

TEST_F(LanguageManagerTest, MessageAndFileLookups)
{
    useLanguage(kWorkedExample);
    EXPECT_EQ(lang.GetMessageText(QStringLiteral("MovieTitle")), QStringLiteral("Title"));
    EXPECT_EQ(lang.GetMessageText(QStringLiteral("movietitle")), QStringLiteral("Title"));
    // Message keys match without regard to case. A key whose value is empty gives an empty string,
    // not the key. Help lives only in [FileLocate], so as a message it falls back to its key, and
    // a [Messages] key is not found as a located file.
    EXPECT_EQ(lang.GetMessageText(QStringLiteral("Empty")), QString());
    EXPECT_EQ(lang.GetMessageText(QStringLiteral("InvalidNum")), QStringLiteral("InvalidNum"));
    EXPECT_EQ(lang.GetMessageText(QStringLiteral("Help")), QStringLiteral("Help"));
    EXPECT_EQ(lang.GetLocatedFile(QStringLiteral("Help")), QStringLiteral("help-eng.chm"));
    EXPECT_EQ(lang.GetLocatedFile(QStringLiteral("MovieTitle")), QString());
}

TEST_F(LanguageManagerTest, EveryLookupReadsTheFileAnew)
{
    useLanguage("[Messages]\nMovieTitle=Title\n");
    EXPECT_EQ(lang.GetMessageText(QStringLiteral("MovieTitle")), QStringLiteral("Title"));
    useLanguage("[Messages]\nMovieTitle=Name\n");
    EXPECT_EQ(lang.GetMessageText(QStringLiteral("MovieTitle")), QStringLiteral("Name"));
    // After the file is gone, the lookup falls back to the key, so no earlier read is kept between
    // calls.
    ASSERT_TRUE(QFile::remove(lang.currentFilePath()));
    EXPECT_EQ(lang.GetMessageText(QStringLiteral("MovieTitle")), QStringLiteral("MovieTitle"));

    useLanguage("[frmBrindlex]\nCaption=First\n");
    lang.ApplyLanguage(&form.window);
    useLanguage("[frmBrindlex]\nCaption=Second\n");
    lang.ApplyLanguage(&form.window);
    EXPECT_EQ(form.window.caption, QStringLiteral("Second"));
}

// ScanLanguages

using Entries = std::vector<std::pair<QString, QString>>; // (display name, file name)

Entries listed(const TInterLang& lang)
{
    EXPECT_EQ(lang.languageNames().size(), lang.languageFiles().size());
    Entries entries;
    // The bound uses the shorter list, so a length mismatch flagged above cannot index past either
    // one.
    for (qsizetype i = 0; i < std::min(lang.languageNames().size(), lang.languageFiles().size()); ++i)
        entries.emplace_back(lang.languageNames()[i], lang.languageFiles()[i]);
    // Sorting the pairs makes the comparison independent of the scan order, which a later test
    // checks on its own.
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST_F(LanguageManagerTest, ScanListsEveryMatchingEntryWithItsDisplayName)
{
    dir.write(QStringLiteral("Brindlex-eng.lng"), "[Info]\nLanguage=English\n");
    dir.write(QStringLiteral("brindlex-DE.LNG"), "[info]\nlanguage=Deutsch\n");
    dir.write(QStringLiteral("Brindlex-.lng"), "[Info]\nLanguage=English\n");
    dir.write(QStringLiteral("Brindlex-chs.lng"), "[Font]\nCharSet=134\n[Info]\nLanguage=" + QByteArray(QStringEncoder("GBK")(QStringLiteral("简体中文"))) + "\n");
    dir.write(QStringLiteral("Brindlex-x.lng"), "[Messages]\nMovieTitle=Title\n");
    QDir(dir.path()).mkdir(QStringLiteral("Brindlex-dir.lng"));
    // Each of these names breaks the pattern: four letters, an inner dot, a longer or shorter
    // extension, a suffix after it, an underscore, another app name, or a leading character. Their
    // "Wrong" display name must never appear.
    for (const char* name : {"Brindlex-abcd.lng", "Brindlex-a.b.lng", "Brindlex-eng.lngx", "Brindlex-eng.lng.bak",
                             "Brindlex_eng.lng", "Other-eng.lng", "Brindlex-eng.ln", "xBrindlex-eng.lng"})
        dir.write(QString::fromLatin1(name), "[Info]\nLanguage=Wrong\n");

    lang.ScanLanguages();

    // A folder that fits the pattern, and a file with no [Info] section, are both listed as
    // Unknown. Section and key names in [Info] match without regard to case.
    const Entries expected = {
        {QStringLiteral("Deutsch"), QStringLiteral("brindlex-DE.LNG")},
        {QStringLiteral("English"), QStringLiteral("Brindlex-.lng")},
        {QStringLiteral("English"), QStringLiteral("Brindlex-eng.lng")},
        {QStringLiteral("Unknown"), QStringLiteral("Brindlex-dir.lng")},
        {QStringLiteral("Unknown"), QStringLiteral("Brindlex-x.lng")},
        {QStringLiteral("简体中文"), QStringLiteral("Brindlex-chs.lng")},
    };
    EXPECT_EQ(listed(lang), expected);
}

// Every machine lists the languages alike: by file name without regard to
// case, upper-cased unit by unit as the original platform's disks order their
// folders (so "_" sorts after the letters), names differing in case only in
// their exact order.
TEST_F(LanguageManagerTest, ScanListsTheFilesInNameOrderWithoutRegardToCase)
{
    const QStringList sorted = {"Brindlex-.lng",    "Brindlex-1.lng",   "Brindlex-AAA.lng", "Brindlex-aaa.lng",
                                "brindlex-chs.lng", "Brindlex-DE.lng",  "Brindlex-e.lng",   "Brindlex-eng.lng",
                                "BRINDLEX-ENH.LNG", "Brindlex-xa.lng",  "Brindlex-x_.lng",  "Brindlex-z.lng"};
    for (const QString& name : sorted)
        dir.write(name, "[Info]\nLanguage=" + name.toUtf8() + "\n");

    lang.ScanLanguages();

    // Comparing joined std::strings makes a failure print both orders in full. "Brindlex-xa.lng"
    // sorts before "Brindlex-x_.lng" because upper-cased "A" is 0x41 and "_" is 0x5F.
    EXPECT_EQ(lang.languageFiles().join(u' ').toStdString(), sorted.join(u' ').toStdString());
    // Each file's display name is its own file name, so this list shows names moved together with
    // their files.
    EXPECT_EQ(lang.languageNames(), sorted) << "each name stays with its file";
}

TEST_F(LanguageManagerTest, ScanIncludesHiddenEntries)
{
    // The app name itself starts with a dot, so the matching file is a hidden one on the usual
    // file systems.
    lang.setAppName(QStringLiteral(".Brindlex"));
    dir.write(QStringLiteral(".Brindlex-eng.lng"), "[Info]\nLanguage=English\n");
    lang.ScanLanguages();
    EXPECT_EQ(listed(lang), (Entries{{QStringLiteral("English"), QStringLiteral(".Brindlex-eng.lng")}}));
}

TEST_F(LanguageManagerTest, ScanAppendsAndFindsNothingWithoutAFolder)
{
    lang.ScanLanguages();
    EXPECT_TRUE(lang.languageFiles().isEmpty());

    lang.setLngPath(dir.file(QStringLiteral("missing/")));
    lang.ScanLanguages();
    EXPECT_TRUE(lang.languageNames().isEmpty());
    EXPECT_TRUE(lang.languageFiles().isEmpty());

    lang.setLngPath(dir.path() + u'/');
    dir.write(QStringLiteral("Brindlex-eng.lng"), "[Info]\nLanguage=English\n");
    lang.ScanLanguages();
    // A second scan appends the same entry again rather than starting a new list.
    lang.ScanLanguages();
    EXPECT_EQ(lang.languageNames(), (QStringList{QStringLiteral("English"), QStringLiteral("English")}));
    EXPECT_EQ(lang.languageFiles(), (QStringList{QStringLiteral("Brindlex-eng.lng"), QStringLiteral("Brindlex-eng.lng")}));
}

// An installed program's language folder cannot be written: a user's own
// files come from a folder of theirs, in the same list, and a user's file
// with a shipped file's name is the one read.
TEST_F(LanguageManagerTest, TheUsersLanguageFilesJoinTheListAndWinOverShippedOnes)
{
    lang.setLngPath(dir.file(QStringLiteral("shipped/")));
    lang.setUserLngPath(dir.file(QStringLiteral("user/")));
    dir.write(QStringLiteral("shipped/Brindlex-eng.lng"), "[Info]\nLanguage=English\n[Messages]\nMovieTitle=Title\n");
    dir.write(QStringLiteral("shipped/Brindlex-chs.lng"), "[Info]\nLanguage=Chinese\n");
    dir.write(QStringLiteral("user/Brindlex-eng.lng"), "[Info]\nLanguage=My English\n[Messages]\nMovieTitle=Name\n");
    dir.write(QStringLiteral("user/Brindlex-fra.lng"), "[Info]\nLanguage=Français\n");
    dir.write(QStringLiteral("user/Brindlex-bad.lng"), QByteArray("\x00\xff[Info\x00]\nLanguage\n\xfe", 20));
    dir.write(QStringLiteral("user/Other-eng.lng"), "[Info]\nLanguage=Wrong\n");

    lang.ScanLanguages();

    // The user's Brindlex-eng.lng replaces the shipped one, so "My English" is listed and plain
    // "English" is not. The garbage file is still listed, as Unknown, and Other-eng.lng is left
    // out.
    const Entries expected = {
        {QStringLiteral("Chinese"), QStringLiteral("Brindlex-chs.lng")},
        {QStringLiteral("Français"), QStringLiteral("Brindlex-fra.lng")},
        {QStringLiteral("My English"), QStringLiteral("Brindlex-eng.lng")},
        {QStringLiteral("Unknown"), QStringLiteral("Brindlex-bad.lng")},
    };
    EXPECT_EQ(listed(lang), expected);
    EXPECT_EQ(lang.languageFiles(), (QStringList{QStringLiteral("Brindlex-bad.lng"), QStringLiteral("Brindlex-chs.lng"),
                                                 QStringLiteral("Brindlex-eng.lng"), QStringLiteral("Brindlex-fra.lng")}))
        << "one list in file-name order";

    lang.setLngFile(QStringLiteral("Brindlex-eng.lng"));
    EXPECT_EQ(lang.currentFilePath(), dir.file(QStringLiteral("user/Brindlex-eng.lng")));
    EXPECT_EQ(lang.GetMessageText(QStringLiteral("MovieTitle")), QStringLiteral("Name"));
    lang.setLngFile(QStringLiteral("Brindlex-chs.lng"));
    EXPECT_EQ(lang.currentFilePath(), dir.file(QStringLiteral("shipped/Brindlex-chs.lng")));
    lang.setLngFile(QStringLiteral("Brindlex-bad.lng"));
    EXPECT_EQ(lang.GetMessageText(QStringLiteral("MovieTitle")), QStringLiteral("MovieTitle"))
        << "a garbage file reads as one without the key";

    // No user folder yet (the first start): the shipped files alone.
    TInterLang fresh{nullptr, properties.table, SettingsStore(dir.file(QStringLiteral("registry.ini")))};
    fresh.setAppName(QStringLiteral("Brindlex"));
    fresh.setLngPath(dir.file(QStringLiteral("shipped/")));
    // The user folder does not exist, so the list holds the shipped files alone, named in
    // file-name order.
    fresh.setUserLngPath(dir.file(QStringLiteral("missing/")));
    fresh.ScanLanguages();
    EXPECT_EQ(fresh.languageNames(), (QStringList{QStringLiteral("Chinese"), QStringLiteral("English")}));
}

// Destruction

TEST(LanguageManagerShutdown, RemembersTheLanguageUnderTheSettingsKey)
{
    TempDir dir;
    FixtureProperties properties;
    // The config subfolder does not exist beforehand, so saving on destruction must create it.
    const QString storePath = dir.file(QStringLiteral("config/registry.ini"));
    const QString key = QStringLiteral("Software\\Brindlex");
    for (const QString& file : {QStringLiteral("Brindlex-eng.lng"), QString()}) {
        SCOPED_TRACE(file.toStdString());
        {
            TInterLang lang(nullptr, properties.table, SettingsStore(storePath));
            lang.setAppReg(key);
            lang.setLngFile(file);
        }
        // An empty selection is saved as an empty string under SelLng, not left out, since the
        // expected value is a present optional.
        EXPECT_EQ(SettingsStore(storePath).readString(key, QStringLiteral("SelLng")), std::optional<QString>(file));
    }
}

TEST(LanguageManagerShutdown, WritesWhenItsOwnerGoesAndNothingWithoutAKey)
{
    TempDir dir;
    FixtureProperties properties;
    const QString storePath = dir.file(QStringLiteral("registry.ini"));
    {
        TInterLang lang(nullptr, properties.table, SettingsStore(storePath));
        lang.setLngFile(QStringLiteral("Brindlex-eng.lng"));
    }
    // Without setAppReg there is no key, so the store file is not even created.
    EXPECT_FALSE(QFile::exists(storePath));

    auto* owner = new QObject;
    auto* lang = new TInterLang(owner, properties.table, SettingsStore(storePath));
    lang->setAppReg(QStringLiteral("Software\\Brindlex"));
    lang->setLngFile(QStringLiteral("Brindlex-chs.lng"));
    // The manager has owner as its QObject parent, so deleting the owner destroys it and that
    // destruction writes the choice.
    delete owner;
    EXPECT_EQ(SettingsStore(storePath).readString(QStringLiteral("Software\\Brindlex"), QStringLiteral("SelLng")),
              std::optional<QString>(QStringLiteral("Brindlex-chs.lng")));
}

// A store that refuses the write loses nothing of what it holds, and the
// program ends normally (the destructor lets no error out).
TEST(LanguageManagerShutdown, AStoreThatRefusesTheWriteLosesNothing)
{
    TempDir dir;
    FixtureProperties properties;
    const QString key = QStringLiteral("Software\\Brindlex");

    // The store's folder is a file: nothing can be created there.
    const QString blocker = dir.write(QStringLiteral("blocker"), "x");
    {
        // The store path runs through a plain file, so the folder for registry.ini cannot be
        // created.
        TInterLang lang(nullptr, properties.table, SettingsStore(blocker + QStringLiteral("/registry.ini")));
        lang.setAppReg(key);
        lang.setLngFile(QStringLiteral("Brindlex-eng.lng"));
    }
    // The blocking file still holds its single byte, and the block's end was reached without an
    // exception.
    EXPECT_EQ(TempDir::read(blocker), QByteArray("x"));

    // A read-only store keeps its bytes, other keys and the old choice included.
    const QByteArray held = "[Software\\Brindlex]\r\nSelLng=Brindlex-chs.lng\r\n[Software\\Other]\r\nKept=1\r\n";
    const QString readOnly = dir.write(QStringLiteral("config/registry.ini"), held);
    // Owner and group may read but no one may write, so the store must fail to save.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    {
        TInterLang lang(nullptr, properties.table, SettingsStore(readOnly));
        lang.setAppReg(key);
        lang.setLngFile(QStringLiteral("Brindlex-eng.lng"));
    }
    // The file keeps its exact bytes, including the other section and the earlier choice of
    // Brindlex-chs.lng.
    EXPECT_EQ(TempDir::read(readOnly), held);
    EXPECT_EQ(SettingsStore(readOnly).readString(key, QStringLiteral("SelLng")),
              std::optional<QString>(QStringLiteral("Brindlex-chs.lng")));
}

} // namespace
} // namespace brindlex
