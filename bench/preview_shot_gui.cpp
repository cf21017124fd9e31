// Not a benchmark: shows the real window on the Movie properties page with a
// movie playing in its preview, then captures the whole screen. For looking
// at the page under xvfb-run:
//   xvfb-run -a -s "-screen 0 800x600x24" build/bin/bench_preview_shot_gui MOVIE OUT.png
// The language is the remembered one ($XDG_CONFIG_HOME/Brindlex/registry.ini).

#include "app/Init.h"
#include "app/Main.h"
#include "app/Theme.h"
#include "controls/FlashPlayer.h"
#include "controls/PublishedProperties.h"
#include "platform/QtDesktopServices.h"
#include "support/HeadlessWebEngine.h"
#include "ui_Main.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>

using namespace brindlex;

int main(int argc, char** argv)
{
    test::prepareHeadlessWebEngine();
    FlashPlayer::prepareApplication();
    QApplication app(argc, argv);
    installFontSubstitutes();
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: bench_preview_shot_gui MOVIE OUT.png\n");
        return 2;
    }
    QtDesktopServices desktop;
    const VersionRecord record = VersionRecord::ofThisProgram();
    AppContext context = Init({QCoreApplication::applicationFilePath(), &record, SettingsStore()}, publishedProperties());
    int status = 0;
    {
        TfrmBrindlex window(context, desktop);
        window.move(0, 0);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        const WId shownAs = window.winId();
        QTest::qWait(500);
        // As a user gets there: the page first, then the movie.
        window.ui().pgcBrindlex->setCurrentWidget(window.ui().tsProperty);
        QSignalSpy loaded(window.ui().Swflash, &FlashPlayer::movieLoaded);
        window.ui().Swflash->setBGColor(QString());
        window.ui().Swflash->setMovie(args[1]);
        if (!loaded.wait(120'000)) {
            std::fprintf(stderr, "the movie did not show\n");
            status = 1;
        }
        QTest::qWait(1500); // let it play a little
        // The web view joining the window must not have made it anew.
        std::printf("window id when shown: 0x%llx, with the movie playing: 0x%llx\n", (unsigned long long)shownAs,
                    (unsigned long long)window.winId());
        status = status || QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), args[2]});
    }
    context.lang.reset();
    return status;
}
