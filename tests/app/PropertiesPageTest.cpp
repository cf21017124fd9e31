#include "app/PropertiesPage.h"
#include "support/SwfFixture.h"
#include "support/WindowFixture.h"
#include "package/GameExport.h"
#include "ui_Main.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

const QByteArray kLanguage = "[Info]\r\nLanguage=Test\r\n[Messages]\r\n"
                             "NotFlash=%s is no movie\r\nInvalidNum=Bad rate\r\nOpenSWF=Open one movie\r\n"
                             "MovieChanged=%s changed\r\nCompressedSize=%s packed\r\nZlibSizeHint=zlib, %s on disk\r\n"
                             "LzmaSizeHint=LZMA, %s on disk\r\n"
                             "MovieComplete=complete\r\nMovieCutShort=cut short: %s of %s bytes\r\n"
                             "MovieDamaged=damaged\r\nBundleCopyNotSaved=%s: only a copy\r\n";

// The window with a language that has the page's messages, and movies to open.
class PropertiesPageTest : public WindowFixture {
protected:
    void SetUp() override
    {
        addLanguage("Brindlex-tst.lng", kLanguage);
        rememberLanguage("Brindlex-tst.lng");
        start();
    }
    void TearDown() override { shutDown(); }

    QString movie(const QString& name, quint8 red, quint8 green, quint8 blue, quint16 rate = 12 << 8)
    {
        SwfMovie m;
        m.version = 9;
        m.frameRate = rate;
        m.tags = {SwfTag::fileAttributes(), SwfTag::setBackgroundColor(red, green, blue), SwfTag::showFrame()};
        return dir.write(name, makeSwf(m));
    }

    void open(const std::optional<QString>& path)
    {
        desktop.answerOpen(path ? std::optional<QStringList>(QStringList{*path}) : std::nullopt);
        ui().btnOpenSWF->click();
    }

    struct Shown {
        QString file, size, version, frames, dimensions, rate;
        int colourIndex;
    };
    Shown shown()
    {
        return {ui().lblSWFFile->text(),    ui().stxFileSize->text(),    ui().stxFileVer->text(),
                ui().stxFrameCount->text(), ui().stxDimensions->text(), ui().ledFrameRate->text(),
                ui().clbBGColor->currentIndex()};
    }
    // Open, Close, Refresh, Save.
    std::array<bool, 4> buttons()
    {
        return {ui().btnOpenSWF->isEnabled(), ui().btnCloseSWF->isEnabled(), ui().btnRefreshSWF->isEnabled(),
                ui().btnSaveProp->isEnabled()};
    }
    // A compressed movie saves, and a bundle unpacks, off the window's
    // thread: lets the window run until that is over.
    void waitWhile(bool (PropertiesPage::*busy)() const)
    {
        QElapsedTimer waited;
        waited.start();
        while ((window->propertiesPage().*busy)() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE((window->propertiesPage().*busy)());
    }
    void waitForSave() { waitWhile(&PropertiesPage::saving); }
    void waitForBundle() { waitWhile(&PropertiesPage::unpacking); }
    QStringList errors()
    {
        QStringList texts;
        for (const auto& box : desktop.errorBoxes())
            texts << box.text;
        return texts;
    }
};

constexpr std::array<bool, 4> kEmpty{true, false, false, false};
constexpr std::array<bool, 4> kShownState{true, true, true, true};
constexpr int kWhite = 16;

TEST_F(PropertiesPageTest, OpenShowsTheHeaderBesideThePreview)
{
    const QString path = movie("a.swf", 0xFF, 0xFF, 0xFF);
    open(path);
    ASSERT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    const Shown s = shown();
    EXPECT_EQ(s.file, path);
    EXPECT_EQ(s.size, QString::number(QFile(path).size()));
    EXPECT_EQ(s.version, "9");
    EXPECT_EQ(s.frames, QString::number(ui().Swflash->property("TotalFrames").toInt())) << "the preview's count";
    EXPECT_EQ(s.dimensions, "550 X 400");
    EXPECT_EQ(s.rate, "12");
    EXPECT_EQ(s.colourIndex, kWhite);
    EXPECT_TRUE(ui().clbBGColor->isEnabled());
    EXPECT_EQ(buttons(), kShownState);
    EXPECT_EQ(ui().Swflash->movie(), path);
    EXPECT_EQ(ui().Swflash->bgColor(), QString());

    // The dialog was asked for one file with the page's title, and is put back.
    ASSERT_EQ(desktop.openCalls().size(), 1u);
    EXPECT_EQ(desktop.openCalls()[0].name, "OpenFlash");
    EXPECT_EQ(desktop.openCalls()[0].title, "Open one movie");
    EXPECT_FALSE(desktop.openCalls()[0].allowMultiSelect);
    EXPECT_TRUE(window->OpenFlash->allowMultiSelect());
    EXPECT_EQ(window->OpenFlash->title(), QString());
}

TEST_F(PropertiesPageTest, CancelledOpenChangesNothing)
{
    open(std::nullopt);
    EXPECT_EQ(buttons(), kEmpty);
    EXPECT_EQ(shown().file, QString());
    EXPECT_EQ(ui().Swflash->movie(), QString());
    EXPECT_TRUE(window->OpenFlash->allowMultiSelect());
    EXPECT_EQ(window->OpenFlash->title(), QString());
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(PropertiesPageTest, ColoursSelectTheFirstEqualEntryElseTheCustomOne)
{
    struct Case {
        quint8 r, g, b;
        int index;
        quint32 custom;
    };
    // The custom entry holds black at start, so black selects it, not Black.
    const Case cases[] = {{0, 0, 0, 0, 0x000000}, {0xFF, 0xFF, 0xFF, kWhite, 0x000000},
                          {0x12, 0x34, 0x56, 0, 0x563412}, {0x12, 0x34, 0x56, 0, 0x563412}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        open(movie("c.swf", c.r, c.g, c.b));
        EXPECT_EQ(ui().clbBGColor->currentIndex(), c.index);
        EXPECT_EQ(ui().clbBGColor->customColour(), c.custom);
    }
    // Now the custom entry holds that colour; white still selects White.
    open(movie("w.swf", 0xFF, 0xFF, 0xFF));
    EXPECT_EQ(ui().clbBGColor->currentIndex(), kWhite);
}

TEST_F(PropertiesPageTest, SaveThenRefreshReadsTheNewValuesBack)
{
    const QString path = movie("s.swf", 0xFF, 0xFF, 0xFF);
    const QByteArray before = TempDir::read(path);
    open(path);
    ui().ledFrameRate->setText("30");
    // The custom entry, picked from the opened list, asks the colour dialog.
    desktop.answerColour(0x563412);
    ui().clbBGColor->hidePopup();
    ui().clbBGColor->setCurrentIndex(0);
    emit ui().clbBGColor->activated(0);
    EXPECT_EQ(desktop.colourPresets(), std::vector<quint32>{0x000000});

    ui().btnSaveProp->click();
    ASSERT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    const QByteArray after = TempDir::read(path);
    ASSERT_EQ(after.size(), before.size());
    int differing = 0;
    for (qsizetype i = 0; i < after.size(); ++i)
        differing += after[i] != before[i];
    EXPECT_EQ(differing, 4);
    EXPECT_EQ(shown().rate, "30") << "a save changes nothing on the page";

    ui().ledFrameRate->setText("7");
    ui().clbBGColor->setCurrentIndex(kWhite);
    ui().btnRefreshSWF->click();
    EXPECT_EQ(shown().rate, "30");
    EXPECT_EQ(ui().clbBGColor->currentIndex(), 0);
    EXPECT_EQ(ui().clbBGColor->customColour(), 0x563412u);
    EXPECT_EQ(ui().Swflash->movie(), path);
    EXPECT_EQ(buttons(), kShownState);
}

TEST_F(PropertiesPageTest, ABadRateIsRefusedAndTheFileKept)
{
    const QString path = movie("s.swf", 1, 2, 3);
    const QByteArray before = TempDir::read(path);
    open(path);
    ui().ledFrameRate->setText("256");
    ui().btnSaveProp->click();
    EXPECT_EQ(errors(), QStringList{"Bad rate."});
    EXPECT_EQ(TempDir::read(path), before);
    EXPECT_EQ(buttons(), kShownState);
}

TEST_F(PropertiesPageTest, CloseEmptiesEverything)
{
    open(movie("a.swf", 0x12, 0x34, 0x56));
    ui().btnCloseSWF->click();
    const Shown s = shown();
    EXPECT_EQ(s.file, QString());
    for (const QString& value : {s.size, s.version, s.frames, s.dimensions, s.rate})
        EXPECT_EQ(value, QString());
    EXPECT_EQ(s.colourIndex, 0);
    EXPECT_EQ(buttons(), kEmpty);
    EXPECT_EQ(ui().Swflash->movie(), "http://");
    EXPECT_EQ(ui().Swflash->backgroundColor(), -1);
}

TEST_F(PropertiesPageTest, ARefusedFileCanNeverBeSaved)
{
    const QString text = dir.write("text.swf", "this is not a movie, though it is named like one");
    // Compressed, and its body does not decode.
    const QString cws = dir.write("packed.swf", compressCws(makeSwf(SwfMovie{})).left(10) + QByteArray(40, '\xFF'));

    // From the empty page: the path shows, the values are empty, nothing is enabled.
    open(text);
    EXPECT_EQ(errors(), QStringList{text + " is no movie."});
    EXPECT_EQ(shown().file, text);
    EXPECT_EQ(buttons(), kEmpty);
    EXPECT_EQ(ui().Swflash->movie(), text) << "the preview was given the file first";
    EXPECT_TRUE(window->OpenFlash->allowMultiSelect()) << "put back before the error showed";
    EXPECT_EQ(window->OpenFlash->title(), QString());

    // From a shown movie: Close and Refresh stay as they were, Save goes off.
    open(movie("a.swf", 1, 2, 3));
    open(cws);
    EXPECT_EQ(errors().size(), 2);
    EXPECT_EQ(errors().last(), cws + " is no movie.");
    EXPECT_EQ(shown().size, QString()) << "values cleared";
    EXPECT_EQ((buttons()), (std::array<bool, 4>{true, true, true, false}));
    const QByteArray packed = TempDir::read(cws);
    ui().btnSaveProp->click();
    EXPECT_EQ(TempDir::read(cws), packed);
}

TEST_F(PropertiesPageTest, AMovieChangedOrGoneBetweenOpenAndSave)
{
    const QString path = movie("a.swf", 1, 2, 3);
    open(path);
    ui().ledFrameRate->setText("30");

    // Replaced since it was shown: the change would land on a movie the user
    // never saw, so it is refused and the new file kept as it is.
    SwfMovie other;
    other.tags = {SwfTag::fileAttributes(), SwfTag::metadata("<x/>"), SwfTag::setBackgroundColor(9, 9, 9)};
    const QByteArray replaced = makeSwf(other);
    dir.write("a.swf", replaced);
    ui().btnSaveProp->click();
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors().last(), path + " changed.");
    EXPECT_EQ(TempDir::read(path), replaced);

    // Replaced by something else: refused, untouched.
    const QByteArray text("no longer a movie at all, just text in its place");
    dir.write("a.swf", text);
    ui().btnSaveProp->click();
    EXPECT_EQ(errors().last(), path + " changed.");
    EXPECT_EQ(TempDir::read(path), text);

    // Deleted: the open error, and Refresh shows it too while keeping the values.
    QFile::remove(path);
    ui().btnSaveProp->click();
    EXPECT_EQ(errors().last(), "Cannot open file " + path + ".");
    EXPECT_FALSE(QFile::exists(path));
    ui().btnRefreshSWF->click();
    EXPECT_EQ(errors().last(), "Cannot open file " + path + ".");
    EXPECT_EQ(shown().rate, "30") << "a file that does not open leaves the values";
    EXPECT_FALSE(ui().btnSaveProp->isEnabled());
}

TEST_F(PropertiesPageTest, CompressedMoviesShowSaveAndStayCompressed)
{
    SwfMovie m;
    m.version = 10;
    m.tags = {SwfTag::fileAttributes(), SwfTag::metadata("<rdf/>"), SwfTag::setBackgroundColor(1, 2, 3),
              SwfTag::showFrame()};
    const QByteArray fws = makeSwf(m);
    ui().stxFileSize->setToolTip("the language's hint");
    for (const QByteArray& file : {compressCws(fws), compressZws(fws)}) {
        const bool zlib = file.startsWith("CWS");
        SCOPED_TRACE(zlib ? "CWS" : "ZWS");
        const QString path = dir.write("c.swf", file);
        const qsizetype errorsBefore = errors().size();
        open(path);
        ASSERT_EQ(errors().size(), errorsBefore) << errors().join('\n').toStdString();
        EXPECT_EQ(shown().size, QString::number(fws.size()) + " packed") << "the declared length, marked";
        EXPECT_EQ(ui().stxFileSize->toolTip(),
                  QString("<p>") + (zlib ? "zlib, " : "LZMA, ") + QString::number(file.size()) + " on disk</p>");
        EXPECT_EQ(shown().version, "10");
        EXPECT_EQ(shown().frames, "1");
        EXPECT_EQ(shown().rate, "12");
        EXPECT_EQ(ui().clbBGColor->customColour(), 0x030201u);
        EXPECT_EQ(buttons(), kShownState);

        // Saved twice without a Refresh between: the page knows the file it wrote.
        ui().ledFrameRate->setText("30");
        ui().btnSaveProp->click();
        // While it runs, the page's buttons wait.
        EXPECT_EQ(buttons(), (std::array<bool, 4>{false, false, false, false}));
        EXPECT_FALSE(ui().pbSaveProp->isHidden());
        waitForSave();
        EXPECT_EQ(buttons(), kShownState);
        EXPECT_TRUE(ui().pbSaveProp->isHidden());
        ui().clbBGColor->setCurrentIndex(kWhite);
        ui().btnSaveProp->click();
        waitForSave();
        ASSERT_EQ(errors().size(), errorsBefore) << errors().join('\n').toStdString();
        EXPECT_EQ(TempDir::read(path).left(3), file.left(3));
        ui().btnRefreshSWF->click();
        EXPECT_EQ(shown().rate, "30");
        EXPECT_EQ(ui().clbBGColor->currentIndex(), kWhite);

        // Another program replaces the file: Save refuses until it is read again.
        dir.write("c.swf", file);
        ui().btnSaveProp->click();
        waitForSave();
        EXPECT_EQ(errors().size(), errorsBefore + 1);
        EXPECT_EQ(errors().last(), path + " changed.");
        EXPECT_EQ(TempDir::read(path), file);
    }
    open(movie("plain.swf", 1, 2, 3));
    EXPECT_EQ(shown().size, QString::number(TempDir::read(dir.file("plain.swf")).size()));
    EXPECT_EQ(ui().stxFileSize->toolTip(), "the language's hint") << "put back for an uncompressed movie";
}

TEST_F(PropertiesPageTest, AMovieWithoutAColourOffersNone)
{
    SwfMovie m;
    m.tags = {SwfTag::fileAttributes(), SwfTag::showFrame(), SwfTag::setBackgroundColor(1, 2, 3)};
    const QByteArray before = makeSwf(m);
    const QString path = dir.write("n.swf", before);
    open(path);
    EXPECT_FALSE(ui().clbBGColor->isEnabled());
    ui().ledFrameRate->setText("25");
    ui().btnSaveProp->click();
    const QByteArray after = TempDir::read(path);
    EXPECT_EQ(after.left(18), before.left(18));
    EXPECT_EQ(after[18], char(25));
    EXPECT_EQ(after.mid(19), before.mid(19));
    ui().btnCloseSWF->click();
    EXPECT_TRUE(ui().clbBGColor->isEnabled());
}

// A language file sets captions, hints and titles; what the page shows of the
// open movie is the user's, and no change of language may replace it.
TEST_F(PropertiesPageTest, ALanguageSwitchKeepsWhatThePageShowsOfTheMovie)
{
    shutDown();
    addShippedLanguages();
    addLanguage("Brindlex-zzz.lng", "[Info]\r\nLanguage=Values\r\n[frmBrindlex]\r\nlblFileSize.Caption=Size:\r\n"
                                    "stxFileSize.Caption=x\r\nstxFileVer.Caption=x\r\nstxFrameCount.Caption=x\r\n"
                                    "stxDimensions.Caption=x\r\nlblSWFFile.Caption=x\r\nstxFileSize.Hint=bytes\r\n");
    start();
    open(movie("a.swf", 0xFF, 0xFF, 0xFF));
    const Shown before = shown();
    ASSERT_FALSE(before.size.isEmpty());
    ASSERT_GE(ui().cbLanguage->count(), 3);
    for (int i = 0; i < ui().cbLanguage->count(); ++i) {
        SCOPED_TRACE(ui().cbLanguage->itemText(i).toStdString());
        emit ui().cbLanguage->activated(i);
        const Shown now = shown();
        EXPECT_EQ(now.file, before.file);
        EXPECT_EQ(now.size, before.size);
        EXPECT_EQ(now.version, before.version);
        EXPECT_EQ(now.frames, before.frames);
        EXPECT_EQ(now.dimensions, before.dimensions);
    }
    emit ui().cbLanguage->activated(ui().cbLanguage->findText("Values"));
    ASSERT_EQ(context.lang->lngFile(), "Brindlex-zzz.lng");
    EXPECT_EQ(shown().size, before.size);
    EXPECT_EQ(shown().file, before.file);
    EXPECT_EQ(ui().lblFileSize->text(), "Size:") << "captions still come from the file";
    EXPECT_EQ(ui().stxFileSize->toolTip(), "bytes") << "and so do the values' hints";
}

} // namespace

// With no language file chosen the message lookup gives keys back; the size
// must still be there, in the window's built-in wording.
class PropertiesPageBuiltIn : public WindowFixture {
protected:
    void TearDown() override { shutDown(); }
};

TEST_F(PropertiesPageBuiltIn, ACompressedSizeKeepsItsNumberWithNoLanguageChosen)
{
    start();
    SwfMovie m;
    m.tags = {SwfTag::setBackgroundColor(1, 2, 3), SwfTag::showFrame()};
    const QByteArray fws = makeSwf(m);
    const QByteArray cws = compressCws(fws);
    desktop.answerOpen(QStringList{dir.write("c.swf", cws)});
    ui().btnOpenSWF->click();
    EXPECT_EQ(ui().stxFileSize->text(), QString::number(fws.size()) + "（压缩）");
    EXPECT_TRUE(ui().stxFileSize->toolTip().contains(QString::number(cws.size())));
}

namespace {

class PropertiesPageCondition : public PropertiesPageTest {
protected:
    // The state once the page has read the whole movie (off the window's thread).
    QString stateOnceRead()
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000 && ui().stxMovieState->text() == "正在检查……")
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return ui().stxMovieState->text();
    }
};

} // namespace

// The page shows whether the movie is all there, with how much of it a cut
// copy holds, as soon as the movie has been read; Close empties it.
TEST_F(PropertiesPageCondition, TheStateFollowsTheHeader)
{
    SwfMovie m;
    QByteArray noise(64 << 10, Qt::Uninitialized);
    quint32 seed = 7;
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 23);
    }
    m.tags = {SwfTag::setBackgroundColor(1, 2, 3), SwfTag{87, noise}, SwfTag::showFrame(), SwfTag::end()};
    const QByteArray whole = makeSwf(m);
    const QByteArray cws = compressCws(whole);
    const QLocale locale;
    const QString ofWhole = " of " + locale.toString(whole.size()) + " bytes";
    const struct {
        const char* name;
        QByteArray bytes;
        QString state; // a prefix, for a compressed copy cut short
    } cases[] = {
        {"whole.swf", whole, "complete"},
        {"whole.cws.swf", cws, "complete"},
        {"cut.swf", whole.left(whole.size() - 2), "cut short: " + locale.toString(whole.size() - 2) + ofWhole},
        {"cut.cws.swf", cws.left(cws.size() / 2), "cut short: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(dir.write(c.name, c.bytes));
        ASSERT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
        const QString state = stateOnceRead();
        EXPECT_TRUE(state.startsWith(c.state)) << state.toStdString();
        if (c.state.startsWith("cut"))
            EXPECT_TRUE(state.endsWith(ofWhole)) << state.toStdString();
        else
            EXPECT_EQ(state, c.state);
    }
    ui().btnCloseSWF->click();
    EXPECT_EQ(ui().stxMovieState->text(), "");
    EXPECT_EQ(ui().stxScript->text(), "");
}

// The values that are words (the state, the script, the compressed size) are
// made from what the page keeps: another language shows them in its words at
// once, without reading the movie again.
TEST_F(PropertiesPageCondition, TheStateAndScriptFollowTheLanguage)
{
    shutDown();
    addShippedLanguages();
    rememberLanguage("Brindlex-chs.lng");
    start();
    SwfMovie m;
    m.tags = {SwfTag::setBackgroundColor(1, 2, 3), SwfTag{12, QByteArray::fromHex("0700")}, SwfTag::showFrame(),
              SwfTag::end()};
    const QByteArray whole = makeSwf(m);
    const QByteArray cut = whole.left(whole.size() - 3);
    open(dir.write("cut-fws.swf", cut));
    ASSERT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    const QLocale locale;
    const QString present = locale.toString(cut.size()), declared = locale.toString(whole.size());
    EXPECT_EQ(stateOnceRead(), "不完整：只有 " + present + " / " + declared + " 字节");
    EXPECT_EQ(ui().stxScript->text(), "AS1/2");

    const auto choose = [&](const char* language) {
        emit ui().cbLanguage->activated(ui().cbLanguage->findText(language));
    };
    choose("English");
    EXPECT_EQ(ui().stxMovieState->text(), "cut short: " + present + " of " + declared + " bytes");
    choose("简体中文");
    EXPECT_EQ(ui().stxMovieState->text(), "不完整：只有 " + present + " / " + declared + " 字节");

    // A compressed movie: its size says so in the language chosen; a whole
    // movie with no code says "none".
    SwfMovie plain;
    plain.tags = {SwfTag::setBackgroundColor(1, 2, 3), SwfTag::showFrame(), SwfTag::end()};
    const QByteArray fws = makeSwf(plain);
    open(dir.write("whole.cws.swf", compressCws(fws)));
    EXPECT_EQ(stateOnceRead(), "完整");
    EXPECT_EQ(ui().stxScript->text(), "无");
    EXPECT_EQ(ui().stxFileSize->text(), QString::number(fws.size()) + "（压缩）");
    choose("English");
    EXPECT_EQ(ui().stxMovieState->text(), "complete");
    EXPECT_EQ(ui().stxScript->text(), "none");
    EXPECT_EQ(ui().stxFileSize->text(), QString::number(fws.size()) + " (compressed)");
}

// Closing the window while a compressed movie is saved stops the save: the
// movie is left byte for byte as it was, with nothing beside it.
TEST_F(PropertiesPageTest, ClosingDuringACompressedSaveKeepsTheMovie)
{
    SwfMovie m;
    m.tags = {SwfTag::setBackgroundColor(1, 2, 3), SwfTag{87, QByteArray()}, SwfTag::showFrame()};
    QByteArray noise(6 << 20, Qt::Uninitialized);
    quint32 seed = 1;
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 23);
    }
    m.tags[1].body = noise;
    const QByteArray zws = compressZws(makeSwf(m));
    const QString path = dir.write("big/movie.swf", zws);
    open(path);
    ui().ledFrameRate->setText("31");
    ui().btnSaveProp->click();
    ASSERT_TRUE(window->propertiesPage().saving());
    shutDown();
    EXPECT_EQ(TempDir::read(path), zws);
    EXPECT_EQ(QDir(dir.file("big")).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"movie.swf"});
}

TEST_F(PropertiesPageTest, APlayerBundleOpensToPlayItsMovie)
{
    const QString path = movie("game/main.swf", 0xFF, 0xFF, 0xFF);
    const QString bundle = dir.file("main.ruf");
    (void)exportGame(path, bundle, {}, {}, [](const QString& key) { return key; });

    // Unpacked off the window's thread, the page's buttons held meanwhile.
    open(bundle);
    EXPECT_EQ(buttons(), (std::array<bool, 4>{false, false, false, false}));
    waitForBundle();
    EXPECT_EQ(buttons(), kShownState);
    ASSERT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    EXPECT_TRUE(ui().Swflash->movie().endsWith("/content/main.swf"));
    EXPECT_NE(ui().Swflash->movie(), path) << "the bundle's own copy plays";
    EXPECT_EQ(shown().dimensions, "550 X 400");

    // Named on the command line or dropped, the same; a broken one says why and keeps what is shown.
    const QString shownMovie = ui().Swflash->movie();
    const QString broken = dir.write("broken.ruf", "not a zip");
    window->openFiles({broken});
    waitForBundle();
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().first().contains("not a bundle")) << errors().first().toStdString();
    EXPECT_EQ(ui().Swflash->movie(), shownMovie);
    EXPECT_EQ(buttons(), kShownState);
    // One named while another unpacks waits for it.
    window->openFiles({bundle});
    window->openFiles({path});
    waitForBundle();
    EXPECT_EQ(ui().Swflash->movie(), path);
    window->openFiles({bundle});
    waitForBundle();
    EXPECT_EQ(errors().size(), 1);
    EXPECT_TRUE(ui().Swflash->movie().endsWith("/content/main.swf"));
}

// A zipped bundle plays an unpacked copy that goes when the next one opens:
// a save would patch the copy and say nothing of the loss, so it is refused
// by name, and neither the bundle nor the copy changes. A movie opened after
// it saves as before.
TEST_F(PropertiesPageTest, SaveRefusesTheCopyUnpackedFromABundle)
{
    const QString path = movie("game/main.swf", 0xFF, 0xFF, 0xFF);
    const QString bundle = dir.file("main.ruf");
    (void)exportGame(path, bundle, {}, {}, [](const QString& key) { return key; });
    const QByteArray bundleBytes = TempDir::read(bundle);

    open(bundle);
    waitForBundle();
    const QString copy = ui().Swflash->movie();
    const QByteArray copyBytes = TempDir::read(copy);
    ui().ledFrameRate->setText("31");
    ui().btnSaveProp->click();
    EXPECT_EQ(errors(), QStringList{bundle + ": only a copy."});
    EXPECT_EQ(TempDir::read(bundle), bundleBytes);
    EXPECT_EQ(TempDir::read(copy), copyBytes);

    open(path);
    ui().ledFrameRate->setText("31");
    ui().btnSaveProp->click();
    EXPECT_EQ(errors().size(), 1);
    ui().btnRefreshSWF->click();
    EXPECT_EQ(shown().rate, "31");
}

// What a bundle's path may turn out to be, off the window's thread too: each
// is refused with a message that names it, nothing waits for good, the page's
// buttons come back, and the movie shown stays.
TEST_F(PropertiesPageTest, ABundleThatCannotBeOpenedIsNamedAndNothingHangs)
{
    const QString shownMovie = movie("shown.swf", 1, 2, 3);
    open(shownMovie);
    const QString path = movie("game/main.swf", 0xFF, 0xFF, 0xFF);
    const QString whole = dir.file("whole.ruf");
    (void)exportGame(path, whole, {}, {}, [](const QString& key) { return key; });
    const QByteArray bytes = TempDir::read(whole);

    const QString fifo = dir.file("pipe.ruf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString cut = dir.write("cut.ruf", bytes.left(bytes.size() / 2));
    const QString foreign = QFile::decodeName(QFile::encodeName(dir.path()) + "/\xB6\xAF.ruf");
    {
        QFile file(foreign);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.left(40));
    }
    const QString gone = dir.file("gone.ruf");
    for (const QString& bad : {fifo, cut, foreign, gone}) {
        SCOPED_TRACE(bad.toStdString());
        const qsizetype before = errors().size();
        window->openFiles({bad});
        waitForBundle();
        ASSERT_EQ(errors().size(), before + 1);
        EXPECT_TRUE(errors().last().contains(QFileInfo(bad).fileName())) << errors().last().toStdString();
        if (bad == fifo)
            EXPECT_TRUE(errors().last().contains("FIFO")) << "says what it is: " << errors().last().toStdString();
        EXPECT_EQ(ui().Swflash->movie(), shownMovie);
        EXPECT_EQ(buttons(), kShownState);
    }
    ::unlink(QFile::encodeName(foreign).constData());
}
