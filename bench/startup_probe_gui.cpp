// Starts the program as main() does and quits as soon as the window has been
// shown and painted once. Time whole runs of it with hyperfine:
//   hyperfine -w 3 'QT_QPA_PLATFORM=offscreen build/bin/bench_startup_probe_gui'
// It also prints the time from entering main() to the first paint.

#include "app/Init.h"
#include "app/Main.h"
#include "app/Theme.h"
#include "controls/FlashPlayer.h"
#include "controls/PublishedProperties.h"
#include "platform/QtDesktopServices.h"
#include "support/HeadlessWebEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

using namespace brindlex;

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QElapsedTimer& clock) : m_clock(clock) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            std::fprintf(stderr, "main() to first paint: %.1f ms\n", double(m_clock.nsecsElapsed()) / 1e6);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    QElapsedTimer& m_clock;
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    test::prepareHeadlessWebEngine();
    FlashPlayer::prepareApplication();
    QApplication app(argc, argv);
    installFontSubstitutes();

    QtDesktopServices desktop;
    const VersionRecord record = VersionRecord::ofThisProgram();
    // A throwaway settings store: the probe must not touch the user's choice.
    const QString store = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/brindlex-probe.ini";
    AppContext context = Init({QCoreApplication::applicationFilePath(), &record, SettingsStore(store)}, publishedProperties());
    context.lang->setLngFile(qEnvironmentVariable("BRINDLEX_PROBE_LANGUAGE"));
    {
        TfrmBrindlex window(context, desktop);
        FirstPaint probe(clock);
        window.installEventFilter(&probe);
        window.centreOnScreen();
        window.show();
        QApplication::exec();
    }
    context.lang->setAppReg(QString());
    context.lang.reset();
    return 0;
}
