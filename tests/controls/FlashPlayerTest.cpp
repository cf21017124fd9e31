/*
 * Tests the movie preview widget in three settings. The first has no loadable module, and only the
 * values set and read back are checked. The second has a module, player folder or engine helper
 * that cannot be used, and the widget must show a reason and keep working. The third runs the real
 * web engine and player page headless. Movies are built in memory from tags, compressed or cut as
 * a case needs, and written to temporary folders, or taken from an installed npm package. The
 * engine tests reach the page through readPlayerState and runPlayerScript, whose answers come back
 * asynchronously, so every read waits on the event loop with a timeout.
 */
#include "controls/FlashPlayer.h"
#include "controls/PreviewModule.h"
#include "moviefiles/RequestLog.h"
#include "swf/MovieHeader.h"
#include "swf/Reader.h"
#include "platform/FileSystemName.h"
#include "platform/ProgramFiles.h"
#include "support/MovieTree.h"
#include "support/LoaderFixture.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <algorithm>
#include <gtest/gtest.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Truncate, so a movie rewritten at the same path keeps none of its earlier bytes.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Builds an uncompressed movie: a background colour tag, one show-frame tag per frame, then an end
// tag. Sizes are in twips, twenty to a pixel, so the defaults give a 550 by 400 pixel stage.
QByteArray movieBytes(quint16 frames, quint8 red, quint8 green, quint8 blue, quint32 widthTwips = 11000,
                      quint32 heightTwips = 8000)
{
    SwfMovie movie;
    movie.frameCount = frames;
    movie.xmax = widthTwips;
    movie.ymax = heightTwips;
    movie.tags = {SwfTag::setBackgroundColor(red, green, blue)};
    for (int i = 0; i < frames; ++i)
        movie.tags.push_back(SwfTag::showFrame());
    movie.tags.push_back(SwfTag::end());
    return makeSwf(movie);
}

// Movies from an npm package (soundmanager2, BSD-3-Clause) that the build installs.
QString realMovie(const char* name)
{
    // BRINDLEX_NPM_MODULES comes from the build as a string literal and is joined to the folder at
    // compile time.
    return QStringLiteral(BRINDLEX_NPM_MODULES "/soundmanager2/swf/") + QLatin1String(name);
}

// The program's own module and player, beside the test program as beside the program.
QString moduleFile()
{
    return ProgramModuleFile(QStringLiteral("brindlex-preview.so"));
}
QString playerFolder()
{
    return ProgramDataFolder(QStringLiteral("ruffle"));
}

// Without a module: what the pages set and read back must not need the engine.
PreviewModule& noEngine()
{
    // A function-local static: one module shared by every properties test, built on first use. Its
    // path points to no file, so no engine is ever loaded.
    static PreviewModule module(QStringLiteral("/nonexistent/brindlex-preview.so"), playerFolder());
    return module;
}

// ---- Without the web engine: what the pages set and read back ----

class FlashPlayerPropertiesTest : public ::testing::Test {
protected:
    // Every read below must come from the widget itself, because this module has no engine.
    FlashPlayerPropertiesTest() { player.setModule(noEngine()); }
    FlashPlayer player;
};

TEST_F(FlashPlayerPropertiesTest, MovieReadsBackExactlyWhatWasSetLast)
{
    TempDir dir;
    const QString path = dir.path() + QStringLiteral("/a movie ü.swf");
    writeFile(path, movieBytes(3, 0, 0, 0));
    EXPECT_EQ(player.movie(), QString());
    // The values are the no-movie marker, an empty string, a Windows path, a URL and a path with
    // leading spaces, and none of them is normalised. The last value repeats the first, so setting
    // a value a second time is covered too.
    const QString values[] = {path, FlashPlayer::kNoMovie, QString(), QStringLiteral("C:\\Movies\\x.swf"),
                              QStringLiteral("http://example.invalid/x.swf"), QStringLiteral("  ") + path, path};
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        player.setMovie(value);
        EXPECT_EQ(player.movie(), value);
        // The same value must also be seen through the property system under the name Movie.
        EXPECT_EQ(player.property("Movie").toString(), value);
    }
}

TEST_F(FlashPlayerPropertiesTest, TotalFramesIsKnownAsSoonAsMovieIsSet)
{
    TempDir dir;
    const QByteArray fws = movieBytes(42, 1, 2, 3);
    // Cut to 12 bytes, just past the 8-byte header, so the compressed stream has barely begun and
    // no frame count can be read.
    QByteArray cutCws = compressCws(fws);
    cutCws.truncate(12);
    const struct {
        const char* name;
        QByteArray bytes;
        int frames;
    } cases[] = {
        {"FWS", fws, 42},
        {"CWS", compressCws(fws), 42},
        {"ZWS", compressZws(fws), 42},
        {"CWS cut inside its stream", cutCws, 0},
        {"not a movie", QByteArray("GIF89a, not a movie"), 0},
        {"empty", QByteArray(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is written under its own name, so no file from an earlier case is reused.
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".swf");
        writeFile(path, c.bytes);
        player.setMovie(path);
        EXPECT_EQ(player.totalFrames(), c.frames);
        EXPECT_EQ(player.property("TotalFrames").toInt(), c.frames);
    }
    // A path that leads to no file reads as zero frames.
    player.setMovie(dir.path() + QStringLiteral("/missing.swf"));
    EXPECT_EQ(player.totalFrames(), 0);
}

TEST_F(FlashPlayerPropertiesTest, NoMovieEmptiesAndAPathAfterItIsReadAfresh)
{
    TempDir dir;
    const QString path = dir.path() + QStringLiteral("/m.swf");
    writeFile(path, movieBytes(3, 0, 0, 0));
    player.setMovie(path);
    EXPECT_EQ(player.totalFrames(), 3);
    player.setMovie(FlashPlayer::kNoMovie);
    EXPECT_EQ(player.totalFrames(), 0);
    // Same path, new contents and a new compression: after the no-movie marker the count is read
    // from the file again, giving 9 and not 3.
    writeFile(path, compressCws(movieBytes(9, 0, 0, 0)));
    player.setMovie(path);
    EXPECT_EQ(player.totalFrames(), 9);
}

TEST_F(FlashPlayerPropertiesTest, BackgroundColourValuesThePagesSetAreAccepted)
{
    // -1 and an empty string both mean that no colour is set.
    EXPECT_EQ(player.bgColor(), QString());
    EXPECT_EQ(player.backgroundColor(), -1);
    player.setBackgroundColor(0xFFFFFF);
    EXPECT_EQ(player.backgroundColor(), 0xFFFFFF);
    // The string form is six upper-case hex digits with no leading #.
    EXPECT_EQ(player.bgColor(), QStringLiteral("FFFFFF"));
    player.setBackgroundColor(-1);
    EXPECT_EQ(player.backgroundColor(), -1);
    EXPECT_EQ(player.bgColor(), QString());
    // A leading # is accepted on input, so #12ab56 becomes 0x12AB56.
    player.setBGColor(QStringLiteral("#12ab56"));
    EXPECT_EQ(player.backgroundColor(), 0x12AB56);
    // setProperty returns true only for a declared property, so BGColor is one; the empty string
    // clears the colour back to -1.
    EXPECT_TRUE(player.setProperty("BGColor", QString()));
    EXPECT_EQ(player.property("BackgroundColor").toInt(), -1);
    player.setBGColor(QStringLiteral("not a colour"));
    // Text that cannot be parsed also clears the colour.
    EXPECT_EQ(player.bgColor(), QString());
}

// ---- When the engine cannot start ----

QString lookUp(const QString& key)
{
    // Message keys map to templates in which %s marks where the widget puts the file or folder;
    // any other key comes back unchanged.
    if (key == QLatin1String("PreviewNoModule"))
        return QStringLiteral("No preview: %s");
    if (key == QLatin1String("PreviewNoPlayer"))
        return QStringLiteral("No player in %s");
    if (key == QLatin1String("PreviewNoEngineHelper"))
        return QStringLiteral("No engine helper: %s");
    if (key == QLatin1String("PreviewStopped"))
        return QStringLiteral("The preview stopped");
    return key;
}

// A missing or broken module, or a missing player: the preview says so in
// its area, the frame count still comes, and the widget keeps working.
TEST(FlashPlayerUnavailableTest, TheReasonShowsInThePreviewAndTheFacadeKeepsWorking)
{
    TempDir dir;
    const QString movie = dir.path() + QStringLiteral("/m.swf");
    writeFile(movie, movieBytes(5, 1, 2, 3));
    const QString garbage = dir.path() + QStringLiteral("/brindlex-preview.so");
    writeFile(garbage, QByteArray("not a library at all"));
    const QString missing = dir.path() + QStringLiteral("/lib/brindlex-preview.so");
    const QString noPlayer = dir.path() + QStringLiteral("/ruffle");
    const struct {
        const char* name;
        QString module;
        QString player;
        QString shows; // the start of the message, which names the file or folder
        QByteArray helper; // QTWEBENGINEPROCESS_PATH, when set
    } cases[] = {
        {"module missing", missing, playerFolder(), QStringLiteral("No preview: ") + missing, {}},
        {"module not a library", garbage, playerFolder(), QStringLiteral("No preview: "), {}},
        {"player missing", moduleFile(), noPlayer, QStringLiteral("No player in ") + noPlayer, {}},
        // Without its helper program the engine would end the whole process.
        {"engine helper missing", moduleFile(), playerFolder(),
         QStringLiteral("No engine helper: /nonexistent/QtWebEngineProcess"), "/nonexistent/QtWebEngineProcess"},
    };
    // The variable's state before the loop is saved, so each case can start from it and the test
    // can restore it at the end.
    const bool helperWasSet = qEnvironmentVariableIsSet("QTWEBENGINEPROCESS_PATH");
    const QByteArray helperBefore = qgetenv("QTWEBENGINEPROCESS_PATH");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the helper case sets a path; the other cases restore what was there before, or
        // unset the variable.
        if (!c.helper.isEmpty())
            qputenv("QTWEBENGINEPROCESS_PATH", c.helper);
        else if (helperWasSet)
            qputenv("QTWEBENGINEPROCESS_PATH", helperBefore);
        else
            qunsetenv("QTWEBENGINEPROCESS_PATH");
        // A fresh module for each case, so no load result carries over from the case before.
        PreviewModule module(c.module, c.player);
        FlashPlayer player;
        player.setModule(module);
        // With this lookup installed, the shown message can be compared with the templates above.
        player.setMessageLookup(&lookUp);
        player.resize(200, 200);
        QSignalSpy unavailable(&player, &FlashPlayer::playerUnavailable);
        player.setMovie(movie);
        // The frame count is read from the file, so it arrives even without an engine.
        EXPECT_EQ(player.totalFrames(), 5);
        EXPECT_EQ(player.movie(), movie);
        EXPECT_FALSE(player.isEngineStarted());
        // A module that is there loads off the window's thread: its refusal comes once that is over.
        if (unavailable.isEmpty())
            unavailable.wait(20000);
        // Exactly one refusal per case, however and whenever it was reported.
        EXPECT_EQ(unavailable.size(), 1);
        EXPECT_TRUE(player.shownMessage().startsWith(c.shows)) << player.shownMessage().toStdString();
        // For the garbage file the expected start is only the template prefix, and the file's path
        // must still appear somewhere in the message.
        if (c.module == garbage)
            EXPECT_TRUE(player.shownMessage().contains(garbage)) << player.shownMessage().toStdString();
        // Drawn in its area; the empty preview and the colours still take their values.
        EXPECT_FALSE(player.grab().isNull());
        player.setMovie(FlashPlayer::kNoMovie);
        player.setBackgroundColor(0xFFFFFF);
        player.setBackgroundColor(-1);
        EXPECT_EQ(player.totalFrames(), 0);
        EXPECT_FALSE(player.shownMessage().isEmpty()) << "the reason stays until a movie plays";
        EXPECT_FALSE(player.isPlayerLoaded());
        // Asked about its page, it answers at once with nothing.
        bool answered = false;
        player.readPlayerState([&](const QVariantMap& state) { answered = state.isEmpty(); });
        EXPECT_TRUE(answered);
    }
    // Puts the environment back as it was found, for later tests in the same process.
    if (helperWasSet)
        qputenv("QTWEBENGINEPROCESS_PATH", helperBefore);
    else
        qunsetenv("QTWEBENGINEPROCESS_PATH");
}

// ---- With the web engine and the real player, headless ----

// Generous: a loaded machine may take long to start Chromium and compile the wasm.
constexpr int kEngineTimeoutMs = 90'000;
// The wait for each movie step, which is shorter than the wait for the engine to start.
constexpr int kMovieTimeoutMs = 30'000;

class FlashPlayerEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The player is sized and shown before its page loads. The spy exists before loadPlayer is
        // called, so a signal sent early is not missed.
        m_player.resize(240, 240);
        m_player.show();
        QSignalSpy ready(&m_player, &FlashPlayer::playerLoaded);
        m_player.loadPlayer();
        ASSERT_TRUE(ready.wait(kEngineTimeoutMs)) << "the player page did not start";
    }

    // Turns the asynchronous readPlayerState into a blocking call by spinning the event loop until
    // the callback has run. On a timeout it records a failure and returns an empty map.
    QVariantMap state()
    {
        QVariantMap result;
        bool answered = false;
        m_player.readPlayerState([&](const QVariantMap& s) {
            result = s;
            answered = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, kMovieTimeoutMs));
        return result;
    }

    // Polls the page through runJavaScript until the player has the movie's
    // metadata or shows its error screen.
    QVariantMap settledState()
    {
        QVariantMap s;
        (void)QTest::qWaitFor(
            [&] {
                s = state();
                // Either flag ends the wait; on a timeout the last state read is returned.
                return s.value("loaded").toBool() || s.value("failed").toBool();
            },
            kMovieTimeoutMs);
        return s;
    }

    // The same blocking pattern for any script, returning the script's value as a QVariant.
    QVariant script(const QString& code)
    {
        QVariant result;
        bool answered = false;
        m_player.runPlayerScript(code, [&](const QVariant& r) {
            result = r;
            answered = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, kMovieTimeoutMs));
        return result;
    }

    TempDir m_dir;
    FlashPlayer m_player;
};

// A killed render process: the preview says so, the next movie gets a new one.
TEST_F(FlashPlayerEngineTest, AnEngineThatDiesIsSaidInThePreviewAndTheNextMovieGetsAFreshOne)
{
    m_player.setMessageLookup(&lookUp);
    const QString path = m_dir.path() + QStringLiteral("/m.swf");
    writeFile(path, movieBytes(3, 0x11, 0x22, 0x33));
    QSignalSpy loaded(&m_player, &FlashPlayer::movieLoaded);
    QSignalSpy unavailable(&m_player, &FlashPlayer::playerUnavailable);
    m_player.setMovie(path);
    ASSERT_TRUE(loaded.wait(kMovieTimeoutMs));
    // The render process id is taken while the movie plays, both to kill the process and to
    // compare it with the next one.
    const qint64 renderer = m_player.renderProcessId();
    ASSERT_GT(renderer, 0);

    // SIGKILL ends the process at once, with no chance to clean up, as an abrupt crash would.
    ASSERT_EQ(::kill(pid_t(renderer), SIGKILL), 0);
    ASSERT_TRUE(unavailable.wait(kMovieTimeoutMs)) << "the preview did not notice";
    EXPECT_EQ(m_player.shownMessage(), QStringLiteral("The preview stopped"));
    EXPECT_FALSE(m_player.isEngineStarted());
    // The movie and its frame count outlive the engine.
    EXPECT_EQ(m_player.movie(), path);
    EXPECT_EQ(m_player.totalFrames(), 3);

    // Emptying the preview leaves the message; the next movie brings a new engine.
    m_player.setMovie(FlashPlayer::kNoMovie);
    EXPECT_FALSE(m_player.isEngineStarted());
    // Cleared, so the wait below counts only the next movie's signal.
    loaded.clear();
    m_player.setMovie(realMovie("soundmanager2.swf"));
    ASSERT_TRUE(loaded.wait(kEngineTimeoutMs)) << "no movie after the engine died";
    EXPECT_EQ(m_player.shownMessage(), QString());
    // A different id shows that a new render process was started.
    EXPECT_NE(m_player.renderProcessId(), renderer);
    // The page's frame count must agree with the count the widget read from the file.
    EXPECT_EQ(settledState().value("metadata").toMap().value("numFrames").toInt(), m_player.totalFrames());
}

// Around a stage of another shape than the preview, the movie's own colour
// shows, not black bars: a wide stage in a square preview.
TEST_F(FlashPlayerEngineTest, TheMoviesOwnColourFillsTheAreaAroundTheStage)
{
    const QString path = m_dir.path() + QStringLiteral("/wide.swf");
    // 400 by 100 pixels in twips: four times as wide as it is tall, so in the 240 by 240 preview
    // the stage leaves bands above and below it.
    writeFile(path, movieBytes(3, 0x33, 0x66, 0xCC, 400 * 20, 100 * 20));
    QSignalSpy loaded(&m_player, &FlashPlayer::movieLoaded);
    m_player.setMovie(path);
    ASSERT_TRUE(loaded.wait(kMovieTimeoutMs));
    const QColor stage(0x33, 0x66, 0xCC);
    QImage shot;
    // Scaled to the 240-pixel width, the stage is 60 high and centred, so row 4 lies above it.
    const QPoint above(m_player.width() / 2, 4);          // outside the stage
    const QPoint middle(m_player.width() / 2, m_player.height() / 2); // on it
    (void)QTest::qWaitFor(
        [&] {
            shot = m_player.grab().toImage();
            return shot.pixelColor(middle) == stage && shot.pixelColor(above) == stage;
        },
        kMovieTimeoutMs);
    EXPECT_EQ(shot.pixelColor(middle).name().toStdString(), stage.name().toStdString()) << "the stage is not drawn";
    EXPECT_EQ(shot.pixelColor(above).name().toStdString(), stage.name().toStdString()) << "bars around the stage";
}

TEST_F(FlashPlayerEngineTest, PlaysARealMovieAndReportsItsFrameCount)
{
    const QString path = realMovie("soundmanager2_flash9.swf");
    // Without the installed npm movies the test stops here.
    ASSERT_TRUE(QFile::exists(path)) << "npm did not install the test movies";
    m_player.setMovie(path);
    // Known before the page loads, because the widget reads it from the file.
    EXPECT_GT(m_player.totalFrames(), 0);
    const QVariantMap s = settledState();
    ASSERT_TRUE(s.value("loaded").toBool()) << "no metadata from the player";
    EXPECT_FALSE(s.value("failed").toBool());
    EXPECT_EQ(s.value("metadata").toMap().value("numFrames").toInt(), m_player.totalFrames());
}

TEST_F(FlashPlayerEngineTest, APathSetAfterNoMovieShowsTheFileAsItIsNow)
{
    const QString path = m_dir.path() + QStringLiteral("/patched.swf");
    writeFile(path, movieBytes(3, 0x11, 0x22, 0x33));
    QSignalSpy loaded(&m_player, &FlashPlayer::movieLoaded);
    m_player.setMovie(path);
    ASSERT_TRUE(loaded.wait(kMovieTimeoutMs));
    QVariantMap s = state();
    EXPECT_EQ(s.value("metadata").toMap().value("numFrames").toInt(), 3);
    // The bytes 0x11, 0x22 and 0x33 from the movie's background tag, as the page reports them in
    // #rrggbb form.
    EXPECT_EQ(s.value("metadata").toMap().value("backgroundColor").toString().toLower(), QStringLiteral("#112233"));

    m_player.setMovie(FlashPlayer::kNoMovie);
    // With no movie set, the page must report that nothing is shown.
    EXPECT_FALSE(state().value("shown").toBool()) << "\"http://\" leaves a player on the page";

    // Rewritten in place with another compression and other values, to check that nothing from the
    // first read is reused.
    writeFile(path, compressZws(movieBytes(7, 0xAA, 0xBB, 0xCC)));
    m_player.setMovie(path);
    // 7 comes from the new file, not the 3 read before.
    EXPECT_EQ(m_player.totalFrames(), 7);
    // The spy already holds the first signal; wait looks for a further one.
    ASSERT_TRUE(loaded.wait(kMovieTimeoutMs));
    s = state();
    EXPECT_EQ(s.value("metadata").toMap().value("numFrames").toInt(), 7);
    EXPECT_EQ(s.value("metadata").toMap().value("backgroundColor").toString().toLower(), QStringLiteral("#aabbcc"));
}

// The search finds names that are not UTF-8 and keeps their bytes; the
// preview must count the frames of, and serve, that very file.
TEST_F(FlashPlayerEngineTest, AMovieWhoseNameIsNotUtf8IsCountedAndPlayed)
{
    TreeScratch scratch;
    const QByteArray name = scratch.bytes("m\xe9\xff.swf");
    const QByteArray bytes = movieBytes(4, 0x12, 0x34, 0x56);
    // Written through stdio, so the raw bytes become the name on disk without going through Qt's
    // own encoding.
    FILE* f = std::fopen(name.constData(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f), size_t(bytes.size()));
    std::fclose(f);
    // The string the widget is handed, in the form the search gives for such names.
    const QString path = decodeFileName(name);
    // Confirms the case is real: QFile cannot find the file under the decoded name, so the widget
    // has to reach the file by its original bytes.
    ASSERT_FALSE(QFile::exists(path)) << "Qt's own name would not reach it";

    QSignalSpy loaded(&m_player, &FlashPlayer::movieLoaded);
    m_player.setMovie(path);
    EXPECT_EQ(m_player.totalFrames(), 4);
    ASSERT_TRUE(loaded.wait(kMovieTimeoutMs));
    const QVariantMap s = state();
    EXPECT_EQ(s.value("metadata").toMap().value("numFrames").toInt(), 4);
    EXPECT_EQ(s.value("metadata").toMap().value("backgroundColor").toString().toLower(), QStringLiteral("#123456"));
}

TEST_F(FlashPlayerEngineTest, AMovieThePlayerCannotPlayShowsItsErrorScreenAndTheNextMoviePlays)
{
    const QString broken = m_dir.path() + QStringLiteral("/broken.swf");
    QByteArray bytes = compressCws(movieBytes(5, 0, 0, 0));
    bytes.truncate(14); // the zlib stream stops at its start
    writeFile(broken, bytes);
    QSignalSpy failed(&m_player, &FlashPlayer::movieFailed);
    m_player.setMovie(broken);
    ASSERT_TRUE(failed.wait(kMovieTimeoutMs)) << "no error screen for a broken movie";
    // The page's state agrees with the signal.
    EXPECT_TRUE(state().value("failed").toBool());

    // A good movie after the broken one must play, so a failure leaves nothing behind.
    m_player.setMovie(realMovie("soundmanager2.swf"));
    const QVariantMap s = settledState();
    EXPECT_TRUE(s.value("loaded").toBool());
    EXPECT_FALSE(s.value("failed").toBool());
    EXPECT_EQ(s.value("metadata").toMap().value("numFrames").toInt(), m_player.totalFrames());
}

// The player's own words come in the language the program chose, follow a
// change of it, and its error screen shows whole in a pane this small.
TEST_F(FlashPlayerEngineTest, TheErrorScreenSpeaksTheChosenLanguageAndFitsThePane)
{
    // A static rather than a local, so the lambda can read it without a capture; the loop changes
    // it between passes.
    static QString locale;
    m_player.setMessageLookup([](const QString& key) { return key == "PlayerLocale" ? locale : key; });
    const QString broken = m_dir.path() + QStringLiteral("/broken.swf");
    QByteArray bytes = compressCws(movieBytes(5, 0, 0, 0));
    bytes.truncate(14);
    writeFile(broken, bytes);
    // Script that reads the last player element's error panel. It returns the panel's text and
    // whether it fits without scrolling, allowing one pixel of rounding, or null while the panel
    // is absent.
    const QString readScreen = QStringLiteral(
        "(() => { const players = document.querySelectorAll('ruffle-player');"
        " const panic = players[players.length - 1].shadowRoot.getElementById('panic');"
        " return panic ? [panic.innerText, panic.scrollHeight <= panic.clientHeight + 1"
        " && panic.scrollWidth <= panic.clientWidth + 1] : null; })()");
    // Chinese text is recognised by its Han characters; the English text has none.
    const auto hasHan = [](const QString& text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Han; });
    };
    for (const char* chosen : {"zh-CN", "en-US"}) {
        SCOPED_TRACE(chosen);
        locale = QString::fromLatin1(chosen);
        QSignalSpy failed(&m_player, &FlashPlayer::movieFailed);
        // The spy is set up before this call, so a failure that is reported anew is caught.
        m_player.wordsChanged(); // a refused movie is said anew
        // The first pass sets the broken movie; the second pass keeps it and relies on the words
        // change alone.
        if (m_player.movie() != broken)
            m_player.setMovie(broken);
        ASSERT_TRUE(failed.wait(kMovieTimeoutMs));
        QVariantList screen;
        // Retries until the panel exists; the assignment inside the condition keeps the last read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !(screen = script(readScreen).toList()).isEmpty(); }, kMovieTimeoutMs));
        const QString text = screen.value(0).toString();
        // Han characters appear exactly when the locale is zh-CN.
        EXPECT_EQ(hasHan(text), locale == "zh-CN") << text.toStdString();
        EXPECT_TRUE(screen.value(1).toBool()) << "the error screen overflows the pane";
    }
}

TEST_F(FlashPlayerEngineTest, ServesNoFileButTheCurrentMovieAndReachesNoNetwork)
{
    QTcpServer server;
    // A local server that no request should reach; any pending connection on it would show that
    // the page used the network.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString path = m_dir.path() + QStringLiteral("/m.swf");
    writeFile(path, movieBytes(2, 0, 0, 0));
    QSignalSpy loaded(&m_player, &FlashPlayer::movieLoaded);
    m_player.setMovie(path);
    ASSERT_TRUE(loaded.wait(kMovieTimeoutMs));
    // The token names the current movie in the page's URLs and is needed to address it.
    const QString token = state().value("token").toString();
    ASSERT_FALSE(token.isEmpty());

    // Each probe records whether a plain XMLHttpRequest got an answer.
    const QString http = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    // All of these must be refused: the network, a file URL, a wrong token, the token without the
    // movie's name, an encoded step out of the player folder, and another host under the same
    // scheme.
    const QStringList refused = {
        http,
        QStringLiteral("file://") + path,
        QStringLiteral("brindlex-preview://player/movie/not-a-token/m.swf"),
        QStringLiteral("brindlex-preview://player/movie/") + token,
        QStringLiteral("brindlex-preview://player/ruffle/..%2Fgui_tests"),
        QStringLiteral("brindlex-preview://elsewhere/preview.html"),
    };
    // The only URL that must be answered: the current token followed by the movie's name.
    const QString current = QStringLiteral("brindlex-preview://player/movie/%1/m.swf").arg(token);
    // Each URL is also set as an image source, a second kind of request; only the server's pending
    // connections show whether it went out.
    script(QStringLiteral("window.probes = {};"
                          "for (const url of %1) {"
                          "  const x = new XMLHttpRequest(); x.open('GET', url);"
                          "  x.onload = () => window.probes[url] = 'answered';"
                          "  x.onerror = () => window.probes[url] = 'refused';"
                          "  x.send();"
                          "  const img = new Image(); img.src = url + '?img';"
                          "}")
               .arg(QStringLiteral("[\"%1\"]").arg((refused + QStringList{current}).join("\",\""))));
    QVariantMap probes;
    (void)QTest::qWaitFor(
        [&] {
            probes = script(QStringLiteral("window.probes")).toMap();
            // Waits until every probe, the refused ones plus the current one, has an answer.
            return probes.size() == refused.size() + 1;
        },
        kMovieTimeoutMs);
    for (const QString& url : refused)
        EXPECT_EQ(probes.value(url).toString(), QStringLiteral("refused")) << url.toStdString();
    EXPECT_EQ(probes.value(current).toString(), QStringLiteral("answered"));
    // A short extra wait, so that a late connection from the image loads would arrive before the
    // check.
    QTest::qWait(200);
    EXPECT_FALSE(server.hasPendingConnections()) << "the page reached the network";
}

// A movie the properties page saved is written anew in its compressed form;
// the player must still decode it, in either form, with the new rate. (The
// player's metadata leaves out this movie's colour.)
TEST_F(FlashPlayerEngineTest, AMovieSavedInEachCompressedFormPlaysWithItsNewValues)
{
    const QString original = realMovie("soundmanager2_flash9.swf");
    const QByteArray cws = TempDir::read(original);
    ASSERT_TRUE(cws.startsWith("CWS")) << "npm did not install the test movies";
    // The installed movie is compressed. Its uncompressed form is read with a 1 GiB cap and must
    // match the length given in its header.
    const QByteArray fws = ReadUncompressedPrefix(original, 1 << 30);
    ASSERT_EQ(fws.size(), qsizetype(ReadSwfSummary(original)->fileLength));
    // Message keys come back unchanged, and the save's result is not checked here.
    const MessageLookup messages = [](const QString& key) { return key; };
    // One pass with the installed CWS bytes, one with the same movie rewritten as ZWS.
    for (const QByteArray& before : {cws, compressZws(fws)}) {
        SCOPED_TRACE(before.left(3).constData());
        const QString path = m_dir.write(QStringLiteral("saved.swf"), before);
        (void)SaveMovieProperties(path, QStringLiteral("30"), std::nullopt, messages);
        // The saved file must keep the signature it had.
        ASSERT_EQ(TempDir::read(path).left(3), before.left(3));
        const std::optional<SwfSummary> saved = ReadSwfSummary(path);
        ASSERT_TRUE(saved);
        // The rate is 8.8 fixed point, so the high byte holds whole frames per second and 30 is
        // stored as 7680.
        ASSERT_EQ(saved->frameRate >> 8, 30);

        // Emptied first, so the same path is read afresh.
        m_player.setMovie(FlashPlayer::kNoMovie);
        m_player.setMovie(path);
        const QVariantMap s = settledState();
        ASSERT_TRUE(s.value("loaded").toBool()) << "the player did not decode the saved movie";
        EXPECT_FALSE(s.value("failed").toBool());
        const QVariantMap metadata = s.value("metadata").toMap();
        EXPECT_EQ(metadata.value("numFrames").toInt(), saved->frameCount);
        // Dividing by 256 gives the rate the player must report, here 30.0.
        EXPECT_EQ(metadata.value("frameRate").toDouble(), saved->frameRate / 256.0) << "the rate as saved";
    }
}

// ---- A movie's own files ----

TEST_F(FlashPlayerEngineTest, ALoaderPlaysTheChildBesideItAndTheOneItsSiteMirrorKeeps)
{
    // For each case a loader and its child are written. The middle pixel must then show the
    // child's colour, 0x00C000.
    for (const LoaderCase& c : kLoaderCases) {
        SCOPED_TRACE(c.loader);
        const QString loader = m_dir.write(QLatin1String(c.loader), loaderMovie(c.url));
        const QString child = m_dir.write(QLatin1String(c.child), childMovie());
        QSignalSpy told(&m_player, &FlashPlayer::fileRequestsChanged);
        m_player.setMovie(loader);
        const QPoint middle(m_player.width() / 2, m_player.height() / 2);
        QColor seen;
        (void)QTest::qWaitFor(
            [&] {
                seen = m_player.grab().toImage().pixelColor(middle);
                return seen == QColor(0, 0xC0, 0);
            },
            kMovieTimeoutMs);
        EXPECT_EQ(seen.name().toStdString(), "#00c000") << "the child does not play";
        // The log fills as the page asks for files, so it is waited on separately from the pixel.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_player.fileRequests().isEmpty(); }, kMovieTimeoutMs));
        const MovieFileRequestLog& log = m_player.fileRequests();
        ASSERT_EQ(log.listed().size(), 1);
        EXPECT_TRUE(log.listed()[0].answer.found());
        // The answer names the child by its canonical path.
        EXPECT_EQ(log.listed()[0].answer.path, QDir(child).canonicalPath());
        // The signal may already have come, or it may still be on its way.
        EXPECT_TRUE(!told.isEmpty() || told.wait(kMovieTimeoutMs)) << "the page was not told";
    }
}

TEST_F(FlashPlayerEngineTest, AMoviesFilesAreStreamedWhatItMayNotReadIsRefusedAndEachRequestIsListed)
{
    const QString movie = m_dir.write(QStringLiteral("site/m.swf"), movieBytes(1, 0, 0, 0));
    // 3 MiB of noise, checked after the fetch by its length and the sum of its bytes.
    const QByteArray big = noiseBytes(3 << 20, 7);
    m_dir.write(QStringLiteral("site/big.bin"), big);
    m_dir.write(QStringLiteral("outside/secret.txt"), "secret");
    // The folder's path as bytes, for the POSIX calls below.
    const QByteArray site = encodeFileName(m_dir.file(QStringLiteral("site")));
    // Entries that sit in the folder but must be refused: a link to a device, a link leading out
    // of the folder, a named pipe and a 4 GiB sparse file.
    ASSERT_EQ(::symlink("/dev/zero", (site + "/zero.swf").constData()), 0);
    ASSERT_EQ(::symlink("../outside", (site + "/out").constData()), 0);
    ASSERT_EQ(::mkfifo((site + "/pipe.swf").constData(), 0600), 0);
    {
        QFile huge(m_dir.file(QStringLiteral("site/huge.swf")));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(qint64(4) << 30)); // sparse: 4 GiB that take no room
    }
    QSignalSpy loaded(&m_player, &FlashPlayer::movieLoaded);
    m_player.setMovie(movie);
    ASSERT_TRUE(loaded.wait(kMovieTimeoutMs));

    // Through the page's fetch(), as the player asks: each answer's length
    // and the sum of its bytes, or "refused".
    struct Probe {
        const char* name;
        const char* result;
        MovieFileOutcome outcome;
        const char* listedAs;
    };
    // The expected answer for big.bin in the page's form: the length, a space, then the sum of its
    // bytes taken as unsigned values.
    qint64 sum = 0;
    for (char c : big)
        sum += quint8(c);
    const std::string bigResult = std::to_string(big.size()) + " " + std::to_string(sum);
    // Each probe gives what fetch must get, the outcome the log must hold and the name it is
    // listed under. Escaping and absolute names are listed as resolved against the movie's folder,
    // so %2e%2e and .. share one row.
    const Probe probes[] = {
        {"big.bin", bigResult.c_str(), MovieFileOutcome::Found, "big.bin"},
        {"nothing.swf", "refused", MovieFileOutcome::Missing, "nothing.swf"},
        {"huge.swf", "refused", MovieFileOutcome::Refused, "huge.swf"},
        {"zero.swf", "refused", MovieFileOutcome::Refused, "zero.swf"},
        {"pipe.swf", "refused", MovieFileOutcome::Refused, "pipe.swf"},
        {"out/secret.txt", "refused", MovieFileOutcome::Refused, "out/secret.txt"},
        {"../outside/secret.txt", "refused", MovieFileOutcome::Refused, "../outside/secret.txt"},
        {"%2e%2e/outside/secret.txt", "refused", MovieFileOutcome::Refused, "../outside/secret.txt"},
        {"/etc/passwd", "refused", MovieFileOutcome::Refused, "../../etc/passwd"},
        {"file:///etc/passwd", "refused", MovieFileOutcome::Refused, "file:///etc/passwd"},
        {"http://games.example.org/x.swf", "refused", MovieFileOutcome::Refused, "http://games.example.org/x.swf"},
    };
    QStringList names;
    for (const Probe& p : probes)
        names.append(QStringLiteral("\"%1\"").arg(QLatin1String(p.name)));
    // Names are resolved as URLs against the movie's folder on the page, as the player itself
    // would resolve them.
    script(QStringLiteral("window.answers = {};"
                          "window.base = %2;"
                          "for (const name of [%1]) {"
                          "  fetch(new URL(name, window.base)).then(r => r.arrayBuffer()).then(b => {"
                          "    let sum = 0; for (const x of new Uint8Array(b)) sum += x;"
                          "    window.answers[name] = b.byteLength + ' ' + sum;"
                          "  }, () => window.answers[name] = 'refused');"
                          "}")
               .arg(names.join(QLatin1Char(',')),
                    QStringLiteral("'brindlex-preview://player/movie/%1/'").arg(state().value("token").toString())));
    QVariantMap answers;
    (void)QTest::qWaitFor(
        [&] {
            answers = script(QStringLiteral("window.answers")).toMap();
            // Waits until each of the eleven probes has an answer.
            return answers.size() == qsizetype(std::size(probes));
        },
        kMovieTimeoutMs);
    const MovieFileRequestLog& log = m_player.fileRequests();
    // Two names above reach the same file: ten rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.listed().size() >= 10; }, kMovieTimeoutMs));
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(answers.value(QLatin1String(p.name)).toString().toStdString(), p.result);
        // Rows are looked up by name, not by position.
        const auto row = std::find_if(log.listed().begin(), log.listed().end(),
                                      [&](const MovieFileRequest& r) { return r.name == QString::fromUtf8(p.listedAs); });
        ASSERT_NE(row, log.listed().end()) << "not listed";
        // Outcomes are compared as integers, so a failure prints a number.
        EXPECT_EQ(int(row->answer.outcome), int(p.outcome));
    }

    // A loader that asks without end fills no more than the list holds.
    script(QStringLiteral("for (let i = 0; i < 1100; ++i) fetch(new URL('level' + i + '.swf', window.base)).catch(() => {});"));
    // Listed plus unlisted must cover every request, the 10 above and the 1100 more: the list
    // stops at kMaxListed and the rest are only counted.
    const bool allHeard = QTest::qWaitFor([&] { return log.listed().size() + log.unlisted() >= 10 + 1100; }, kEngineTimeoutMs);
    ASSERT_TRUE(allHeard) << log.listed().size() << " listed, " << log.unlisted() << " more";
    EXPECT_EQ(log.listed().size(), MovieFileRequestLog::kMaxListed);
    // The counts by outcome add up to the listed size, so they cover listed rows only.
    EXPECT_EQ(log.count(MovieFileOutcome::Missing) + log.count(MovieFileOutcome::Found)
                  + log.count(MovieFileOutcome::Refused),
              MovieFileRequestLog::kMaxListed);

    // Another movie starts a new list.
    m_player.setMovie(FlashPlayer::kNoMovie);
    EXPECT_TRUE(m_player.fileRequests().isEmpty());
}

} // namespace

// The module's libraries load off the window's thread: the caller hears of it
// later, from the event loop, once; a caller gone by then is not called; a
// module that is not there is said at once, without a thread.
TEST(PreviewModuleTest, LoadsItsLibrariesInTheBackgroundAndTellsTheCallersStillThere)
{
    // Uses the real module and the real player folder.
    PreviewModule module(moduleFile(), playerFolder());
    int told = 0;
    QObject waiter;
    auto* gone = new QObject;
    // Two callers; the second caller's owner is deleted before the load finishes.
    module.loadInBackground(&waiter, [&] { ++told; });
    module.loadInBackground(gone, [&] { told += 100; });
    EXPECT_EQ(told, 0) << "not on the caller's stack";
    delete gone;
    EXPECT_TRUE(QTest::qWaitFor([&] { return told != 0; }, 20000));
    // A short wait after the first callback, so a second callback, had one been queued, would
    // already have run.
    QTest::qWait(50);
    // 1, not 101: the deleted caller's callback never ran.
    EXPECT_EQ(told, 1);
    // Loaded: a later caller is told at once, and the engine is there.
    module.loadInBackground(&waiter, [&] { ++told; });
    // Once loading is done, the callback runs within the call itself.
    EXPECT_EQ(told, 2);
    EXPECT_NE(module.engine(), nullptr) << module.errorString().toStdString();

    PreviewModule missing(QStringLiteral("/nonexistent/brindlex-preview.so"), playerFolder());
    bool said = false;
    missing.loadInBackground(&waiter, [&] { said = true; });
    // A missing module is reported within the call, with no thread started.
    EXPECT_TRUE(said);
    EXPECT_EQ(missing.engine(), nullptr);
    // The error is the path followed by no such file.
    EXPECT_EQ(missing.errorString(), QStringLiteral("/nonexistent/brindlex-preview.so: no such file"));
}
