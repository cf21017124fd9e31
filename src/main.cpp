#include "app/Init.h"
#include "app/Main.h"
#include "app/ProgramHelp.h"
#include "app/Theme.h"
#include "controls/FlashPlayer.h"
#include "controls/PublishedProperties.h"
#include "lang/DesktopLanguage.h"
#include "platform/AppError.h"
#include "platform/FileArguments.h"
#include "platform/QtDesktopServices.h"
#include "platform/ShutdownSignals.h"
#include "platform/VersionRecord.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

using namespace brindlex;

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv))
        return *answered;
    FlashPlayer::prepareApplication();
    QApplication app(argc, argv);
    // The window carries the menu entry's icon, and names that entry to the
    // desktop (Wayland matches the two by it).
    QIcon icon;
    for (const int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/brindlex.png").arg(size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("example.brindlex.brindlex"));
    // A session logout (SIGTERM) or Ctrl+C (SIGINT) closes the window as the
    // user would, so the shutdown that remembers the language runs. Before the
    // event loop runs (an error box while the window is built) quit() does
    // nothing, hence the flag.
    bool endRequested = false;
    const ShutdownSignals shutdownSignals([&endRequested] {
        endRequested = true;
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    installFontSubstitutes();

    QtDesktopServices desktop;
    const VersionRecord record = VersionRecord::ofThisProgram();
    AppContext context;
    int exitCode = 0;
    try {
        context = Init({QCoreApplication::applicationFilePath(), &record, SettingsStore(), UserDataFolder(), messagesLocale()},
                       publishedProperties());
        // The window goes first at shutdown; the language manager then writes SelLng.
        TfrmBrindlex window(context, desktop);
        desktop.setParentWindow(&window);
        window.centreOnScreen();
        if (!endRequested) {
            window.show();
            // Files the user opened with the program (argv holds them once
            // QApplication took its own options), opened from the event loop
            // so that a message about one stands over a window already drawn.
            const QStringList files = FileArguments(argc, argv);
            if (!files.isEmpty())
                QTimer::singleShot(0, &window, [&window, files] { window.openFiles(files); });
            exitCode = QApplication::exec();
        }
    } catch (const AppError& error) {
        // Nothing of the program runs yet, or any more: say why and end.
        showPlainErrorBox(nullptr, kApplicationTitle, errorBoxText(error.message()));
        exitCode = 1;
    } catch (const std::exception& error) {
        showPlainErrorBox(nullptr, kApplicationTitle, errorBoxText(QString::fromLocal8Bit(error.what())));
        exitCode = 1;
    }
    context.lang.reset();
    return exitCode;
}
