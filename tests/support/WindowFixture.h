#pragma once

// The main window as a test builds it: a scratch program folder with its own
// language folder, a settings store and a user data folder beside it, and a desktop that answers the
// dialogs from the test instead of a user.

#include "app/Init.h"
#include "app/Main.h"
#include "controls/PublishedProperties.h"
#include "platform/SettingsStore.h"
#include "platform/VersionRecord.h"
#include "support/FakeDesktop.h"
#include "support/TempDir.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

namespace brindlex::test {

class WindowFixture : public ::testing::Test {
protected:
    TempDir dir;
    SettingsStore store{dir.file("config/registry.ini")};
    VersionRecord record = VersionRecord::ofThisProgram();
    FakeDesktop desktop;
    AppContext context;
    std::unique_ptr<TfrmBrindlex> window;
    // The desktop's locale Init is given; empty: the built-in captions unless a language is remembered.
    QString desktopLocale;

    // Puts a language file into the program's language folder.
    void addLanguage(const QString& file, const QByteArray& bytes);
    // Puts every language file the program ships into its language folder.
    void addShippedLanguages();
    // The language an earlier run chose, as the settings remember it.
    void rememberLanguage(const QString& file);
    // Starts the program as main() does: Init, then the window.
    void start(const PropertyTable& properties = publishedProperties());
    // Closes as the program does: the window first, then the language manager.
    void shutDown();

    [[nodiscard]] Ui::TfrmBrindlex& ui() { return window->ui(); }
};

} // namespace brindlex::test
