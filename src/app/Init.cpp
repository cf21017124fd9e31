/*
 * Builds the AppContext from the startup sources. It works out the folder and the version-based
 * settings key, then creates and scans the language manager before picking its file. The scan must
 * come first: a file that fits the desktop is taken only when it is among the scanned files.
 */
#include "app/Init.h"

#include "lang/DesktopLanguage.h"
#include "platform/RandomSource.h"

#include <QFileInfo>

namespace brindlex {

AppContext Init(const StartupSources& sources, const PropertyTable& properties)
{
    AppContext context;
    // For example, "/opt/b/brindlex" gives "/opt/b/".
    context.applicationFolder = QFileInfo(sources.executablePath).absolutePath() + QLatin1Char('/');

    const VersionStrings version = ReadVersionStrings(sources.versionRecord);
    context.fileVersion = version.fileVersion;
    context.internalName = version.internalName;
    // An internal name of "Foo" gives the key "Software\Foo".
    context.settingsKey = QStringLiteral("Software\\") + context.internalName;

    context.settings = sources.settings;
    context.lang = std::make_unique<TInterLang>(nullptr, properties, sources.settings);
    context.lang->setAppName(context.internalName);
    context.lang->setAppReg(context.settingsKey);
    context.userDataFolder = sources.userDataFolder;
    context.lang->setLngPath(ProgramDataFolder(QStringLiteral("language"), context.applicationFolder) + QLatin1Char('/'));
    context.lang->setUserLngPath(context.userDataFolder + QStringLiteral("language/"));
    context.lang->ScanLanguages();

    // The first start leaves an empty key behind; a store that cannot be
    // written only means the choice will not be remembered.
    sources.settings.openOrCreateKey(context.settingsKey);
    QString remembered = sources.settings.readString(context.settingsKey, QStringLiteral("SelLng")).value_or(QString());
    if (remembered.isEmpty() && !sources.desktopLocale.isEmpty()) {
        const QString fitting = shippedLanguageFile(sources.desktopLocale);
        // The match ignores case, so a shipped file spelled differently still counts; the name
        // that fits is the one taken.
        if (context.lang->languageFiles().contains(fitting, Qt::CaseInsensitive))
            remembered = fitting;
    }
    // When nothing was remembered and nothing fits, an empty name is set here.
    context.lang->setLngFile(remembered);

    RandomSource::seedFromClock();
    return context;
}

} // namespace brindlex
