#include "controls/FlashPlayer.h"
#include "support/ProgramProcess.h"
#include "support/SwfFixture.h"
#include "support/WindowFixture.h"
#include "ui_Main.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QWindow>
#include <QTest>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// The web engine is large and slow to start: pages without a preview never
// start it, a page with one starts its own preview's engine when visited.
class PreviewStartTest : public WindowFixture {};

TEST_F(PreviewStartTest, OnlyAVisitedPreviewPageOrAMovieStartsAnEngine)
{
    addLanguage("Brindlex-eng.lng", "[Info]\r\nLanguage=English\r\n[frmBrindlex]\r\n[Messages]\r\n");
    addLanguage("Brindlex-tst.lng", "[Info]\r\nLanguage=Test\r\n[frmBrindlex]\r\n[Messages]\r\n");
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    FlashPlayer& properties = *ui().Swflash;
    FlashPlayer& search = *ui().SwfPreview;

    for (QWidget* page : std::initializer_list<QWidget*>{ui().tsEXE2SWF, ui().tsPlaylist, ui().tsAbout}) {
        ui().pgcBrindlex->setCurrentWidget(page);
        QTest::qWait(150);
    }
    window->cbLanguageChange(1);
    window->cbLanguageChange(0);
    QTest::qWait(150);
    EXPECT_FALSE(properties.isEngineStarted());
    EXPECT_FALSE(search.isEngineStarted());

    ui().pgcBrindlex->setCurrentWidget(ui().tsProperty);
    EXPECT_TRUE(QTest::qWaitFor([&] { return properties.isEngineStarted(); }, 5000));
    EXPECT_FALSE(search.isEngineStarted()) << "the other page's preview started unseen";

    // A movie given to a preview on a hidden page starts that one too.
    TempDir dir;
    const QString movie = dir.write("m.swf", makeSwf(SwfMovie{}));
    search.setMovie(movie);
    EXPECT_TRUE(search.isEngineStarted());
}

// The preview draws in software, so the window it joins keeps the native
// window it was shown with: no re-creation (a flicker, and a jump under a
// window manager) when the first movie plays.
TEST_F(PreviewStartTest, TheWindowKeepsItsNativeWindowWhenAMoviePlays)
{
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QPointer<QWindow> shown = window->windowHandle();
    const WId shownId = window->winId();

    ui().pgcBrindlex->setCurrentWidget(ui().tsProperty);
    FlashPlayer& properties = *ui().Swflash;
    QSignalSpy loaded(&properties, &FlashPlayer::movieLoaded);
    TempDir dir;
    properties.setMovie(dir.write("m.swf", makeSwf(SwfMovie{})));
    ASSERT_TRUE(loaded.wait(20000) || !loaded.isEmpty());

    EXPECT_EQ(window->windowHandle(), shown.data());
    EXPECT_EQ(window->winId(), shownId);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown->surfaceType(), QSurface::RasterSurface);
}

// The program itself, run as users run it.
TEST(ProgramWithoutEngine, TheProgramDoesNotLinkTheWebEngine)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(BRINDLEX_PROGRAM)});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QByteArray libraries = ldd.readAllStandardOutput();
    ASSERT_TRUE(libraries.contains("libQt6Widgets")) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains("WebEngine")) << libraries.toStdString();
}

TEST(ProgramWithoutEngine, TheIdleWindowStartsNoEngineProcess)
{
    TempDir config;
    QProcess program;
    startOffscreen(program, QStringLiteral(BRINDLEX_PROGRAM), config.path());
    ASSERT_TRUE(program.waitForStarted(10000));
    // Shown and painted by then, with time to spare for anything started after the paint.
    QThread::msleep(3000);
    ASSERT_EQ(program.state(), QProcess::Running);
    QByteArray maps;
    QFile mapsFile(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    if (mapsFile.open(QIODevice::ReadOnly))
        maps = mapsFile.readAll();
    const QList<qint64> children = processTree(program.processId()).mid(1);
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));

    EXPECT_FALSE(maps.isEmpty());
    EXPECT_FALSE(maps.contains("WebEngine")) << "the engine's libraries are loaded";
    EXPECT_TRUE(children.isEmpty()) << children.size() << " child processes";
}

} // namespace
