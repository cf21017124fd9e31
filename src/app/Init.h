#pragma once

// Start-up: the process-wide values, worked out once before the window exists.

#include "lang/InterLang.h"
#include "platform/ProgramFiles.h"
#include "platform/SettingsStore.h"
#include "platform/VersionRecord.h"

#include <QString>
#include <memory>

namespace brindlex {

class PropertyTable;

// Where start-up takes its facts from; tests point these elsewhere.
struct StartupSources {
    QString executablePath;
    const VersionRecord* versionRecord = nullptr; // nullptr: no version record
    SettingsStore settings;
    QString userDataFolder = UserDataFolder(); // ends with '/'
    // The desktop's locale (messagesLocale()): with no language remembered,
    // the shipped file that fits it is chosen. Empty: none is chosen, and the
    // window keeps its built-in captions.
    QString desktopLocale;
};

struct AppContext {
    QString applicationFolder; // ends with '/'
    QString fileVersion;
    QString internalName;
    QString settingsKey;       // "Software\" + InternalName
    QString userDataFolder;    // ends with '/'; the user's language files and what the program writes
    SettingsStore settings;    // what the window remembers between runs
    std::unique_ptr<TInterLang> lang;
};

inline const QString kApplicationTitle = QStringLiteral("Brindlex for Pavanor");

// Runs the start-up steps in order: folder, version strings, settings key,
// language manager (scanned), SelLng (creating the key), random seed.
// An empty or missing SelLng means no choice was made yet (older versions
// wrote it empty at every close): the language that fits the desktop is
// taken, when its file was found, and written at shutdown as if picked.
[[nodiscard]] AppContext Init(const StartupSources& sources, const PropertyTable& properties);

} // namespace brindlex
