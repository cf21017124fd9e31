#include "app/Init.h"
#include "app/Main.h"
#include "app/Theme.h"
#include "controls/FlashPlayer.h"
#include "controls/PublishedProperties.h"
#include "platform/AppError.h"
#include "platform/QtDesktopServices.h"
#include "platform/VersionRecord.h"

#include <QApplication>
#include <QMessageBox>

using namespace brindlex;

int main(int argc, char** argv)
{
    FlashPlayer::prepareApplication();
    QApplication app(argc, argv);
    installFontSubstitutes();

    QtDesktopServices desktop;
    const VersionRecord record = VersionRecord::ofThisProgram();
    AppContext context;
    int exitCode = 0;
    try {
        context = Init({QCoreApplication::applicationFilePath(), &record, SettingsStore()}, publishedProperties());
        // The window goes first at shutdown; the language manager then writes SelLng.
        TfrmBrindlex window(context, desktop);
        desktop.setParentWindow(&window);
        window.centreOnScreen();
        window.show();
        exitCode = QApplication::exec();
    } catch (const AppError& error) {
        // Nothing of the program runs yet, or any more: say why and end.
        QMessageBox::critical(nullptr, kApplicationTitle, errorBoxText(error.message()));
        exitCode = 1;
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, kApplicationTitle, errorBoxText(QString::fromLocal8Bit(error.what())));
        exitCode = 1;
    }
    context.lang.reset();
    return exitCode;
}
