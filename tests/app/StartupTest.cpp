/*
 * Tests Init, which turns a program path, an optional version record, a settings store and a user
 * data folder into an AppContext and fills a PropertyTable. Each test builds a fresh Startup in
 * its own temporary folder, writes language files or settings there, calls Init and then checks
 * the context, its language manager and the store. The tests expect the language manager to write
 * its chosen file back to the store under SelLng when it is destroyed, so destroying it is part of
 * several checks.
 */
#include "app/Init.h"
#include "lang/PropertyTable.h"
#include "platform/SettingsStore.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace brindlex;
using brindlex::test::TempDir;

namespace {

// A minimal language file: the Language entry of its Info section is the name that languageNames()
// is expected to list, with CRLF line ends.
const QByteArray kEnglish = "[Info]\r\nLanguage=English\r\n";

// Members are built in declaration order, so the temporary folder exists before the store is given
// a path inside it.
struct Startup {
    TempDir dir;
    SettingsStore store{dir.file("config/registry.ini")};
    PropertyTable properties;
    VersionRecord record = VersionRecord::ofThisProgram();

    // Paths are relative to the temporary folder; with the default program path the application
    // folder is app/, so the shipped language files are looked for in app/language/.
    AppContext run(const VersionRecord* version, const QString& program = "app/brindlex")
    {
        return Init({dir.file(program), version, store, dir.file("data/Brindlex/")}, properties);
    }
};

} // namespace

TEST(Startup, FirstStartLeavesAnEmptyKeyAndWritesAnEmptyChoiceAtShutdown)
{
    Startup s;
    AppContext context = s.run(&s.record);
    EXPECT_EQ(context.settingsKey, "Software\\Brindlex");
    // The key must exist as soon as Init returns, before any shutdown write.
    EXPECT_TRUE(s.store.keyExists("Software\\Brindlex")) << "created before the window closes";
    EXPECT_FALSE(s.store.readString("Software\\Brindlex", "SelLng").has_value());
    EXPECT_TRUE(context.lang->lngFile().isEmpty());

    // Destroying the manager triggers the shutdown write; with no language chosen it stores an
    // empty string, which differs from the missing value checked above.
    context.lang.reset();
    EXPECT_EQ(s.store.readString("Software\\Brindlex", "SelLng"), std::optional<QString>(QString()));
}

// Other-eng.lng sits in the same folder but is expected to be left out, because only files whose
// names start with the application name (here Brindlex) are listed.
TEST(Startup, ConfiguresTheLanguageManagerFromTheProgramsFolderAndName)
{
    Startup s;
    s.dir.write("app/language/Brindlex-eng.lng", kEnglish);
    s.dir.write("app/language/Other-eng.lng", kEnglish);
    s.store.writeString("Software\\Brindlex", "SelLng", "Brindlex-eng.lng");

    AppContext context = s.run(&s.record);
    EXPECT_EQ(context.applicationFolder, s.dir.file("app/"));
    EXPECT_EQ(context.fileVersion, "1.2.2002.711");
    EXPECT_EQ(context.lang->lngPath(), s.dir.file("app/language/"));
    EXPECT_EQ(context.lang->appName(), "Brindlex");
    EXPECT_EQ(context.lang->appReg(), "Software\\Brindlex");
    EXPECT_EQ(context.lang->languageFiles(), QStringList{"Brindlex-eng.lng"});
    EXPECT_EQ(context.lang->languageNames(), QStringList{"English"});
    EXPECT_EQ(context.lang->lngFile(), "Brindlex-eng.lng");
}

// With a null version record the name is empty, so the key becomes "Software\\" and only files
// starting with "-" match: "-eng.lng" is listed and Brindlex-eng.lng is not.
TEST(Startup, WithoutAVersionRecordTheNameIsEmpty)
{
    Startup s;
    s.dir.write("app/language/-eng.lng", kEnglish);
    s.dir.write("app/language/Brindlex-eng.lng", kEnglish);

    AppContext context = s.run(nullptr);
    EXPECT_EQ(context.fileVersion, "1.0.0.0");
    EXPECT_TRUE(context.internalName.isEmpty());
    EXPECT_EQ(context.settingsKey, "Software\\");
    EXPECT_TRUE(s.store.keyExists("Software\\"));
    EXPECT_EQ(context.lang->languageFiles(), QStringList{"-eng.lng"});
}

TEST(Startup, AnUnwritableSettingsStoreDoesNotStopTheProgram)
{
    Startup s;
    // A plain file takes the path where the store's folder would have to be created, so every
    // write to the blocked store fails.
    s.dir.write("blocker", "a file where the store's folder should be");
    SettingsStore blocked(s.dir.file("blocker/registry.ini"));
    AppContext context = Init({s.dir.file("app/brindlex"), &s.record, blocked, s.dir.file("data/Brindlex/")}, s.properties);
    EXPECT_TRUE(context.lang->lngFile().isEmpty());
    context.lang->setLngFile("Brindlex-eng.lng");
    // The test expects no crash or exception here, and the blocker file keeps its content.
    context.lang.reset(); // the write fails quietly
    EXPECT_EQ(brindlex::test::TempDir::read(s.dir.file("blocker")), "a file where the store's folder should be");
}

// Installed, the program's language files lie under share/, and the user's
// own come from the data folder; the remembered one may be either.
TEST(Startup, AnInstalledProgramListsTheShippedAndTheUsersLanguages)
{
    Startup s;
    s.dir.write("usr/share/brindlex/language/Brindlex-eng.lng", kEnglish);
    s.dir.write("data/Brindlex/language/Brindlex-xyz.lng", "[Info]\r\nLanguage=Mine\r\n");
    s.store.writeString("Software\\Brindlex", "SelLng", "Brindlex-xyz.lng");
    ASSERT_TRUE(QDir().mkpath(s.dir.file("usr/bin")));

    // With the program in usr/bin the shipped languages are looked up under
    // usr/share/brindlex/language/; the remembered file exists only in the user's folder, so
    // currentFilePath must resolve there.
    AppContext context = s.run(&s.record, "usr/bin/brindlex");
    EXPECT_EQ(context.lang->lngPath(), s.dir.file("usr/share/brindlex/language/"));
    EXPECT_EQ(context.lang->userLngPath(), s.dir.file("data/Brindlex/language/"));
    EXPECT_EQ(context.userDataFolder, s.dir.file("data/Brindlex/"));
    EXPECT_EQ(context.lang->languageNames(), (QStringList{"English", "Mine"}));
    EXPECT_EQ(context.lang->currentFilePath(), s.dir.file("data/Brindlex/language/Brindlex-xyz.lng"));
}
