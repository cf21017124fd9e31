/*
 * SettingsStore keeps registry-style keys and string values in an INI file: each key path is a
 * section header and each value a name="value" line. The tests cover the default path under
 * XDG_CONFIG_HOME, creating keys and folders, exact round trips, edits that keep the rest of the
 * file, reads of missing things, refusal of values the file cannot hold, and stores that cannot be
 * written. Key paths and value names match without regard to letter case.
 */
#include "platform/SettingsStore.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace brindlex;
using brindlex::test::TempDir;

namespace {

const QString kKey = QStringLiteral("Software\\Brindlex");

} // namespace

TEST(SettingsStore, DefaultPathIsUnderTheXdgConfigFolder)
{
    TempDir dir;
    // Whether the variable was set is saved apart from its value, so an unset variable is unset
    // again rather than left empty.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    EXPECT_EQ(SettingsStore::defaultFilePath(), dir.path() + "/Brindlex/registry.ini");
    EXPECT_EQ(SettingsStore().filePath(), dir.path() + "/Brindlex/registry.ini");
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

TEST(SettingsStore, OpenOrCreateKeyCreatesFolderFileAndEmptyKey)
{
    TempDir dir;
    // Neither config nor Brindlex exists yet; openOrCreateKey has to make both folders.
    const SettingsStore store(dir.file("config/Brindlex/registry.ini"));
    EXPECT_FALSE(store.keyExists(kKey));
    ASSERT_TRUE(store.openOrCreateKey(kKey));
    ASSERT_TRUE(store.openOrCreateKey("SOFTWARE\\brindlex")); // key paths ignore letter case
    // Only one header exists and it keeps the spelling of the first call.
    EXPECT_EQ(TempDir::read(store.filePath()).toStdString(), "[Software\\Brindlex]\r\n");
    EXPECT_TRUE(store.keyExists(kKey));
    EXPECT_EQ(store.readString(kKey, "SelLng"), std::nullopt);
}

TEST(SettingsStore, StringValuesComeBackExactly)
{
    TempDir dir;
    const SettingsStore store(dir.file("Brindlex/registry.ini"));
    // 2047 characters is the longest value that still round-trips; 2048 is refused in the test
    // below.
    const QString values[] = {
        "Brindlex-eng.lng",
        "",
        "  blanks around  ",
        "\"quoted\"",
        "'single'",
        "\"",
        "a=b ; c",
        "Brindlex-中文.lng",
        QString(2047, 'x'),
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        ASSERT_TRUE(store.writeString(kKey, "SelLng", value));
        // The value name is read back in a different letter case than it was written.
        EXPECT_EQ(store.readString(kKey, "selLNG"), value);
    }
}

TEST(SettingsStore, WritingAValueKeepsTheRestOfTheStore)
{
    TempDir dir;
    const QString path = dir.write("registry.ini", "[Other]\r\nx=1\r\n[Software\\Brindlex]\r\nSelLng=\"old.lng\"\r\nMore=2\r\n");
    const SettingsStore store(path);
    ASSERT_TRUE(store.writeString(kKey, "SelLng", "Brindlex-eng.lng"));
    ASSERT_TRUE(store.writeString("Software\\Else", "v", "1"));
    // Values are written inside double quotes, the old quoted value is replaced in place, and the
    // new key goes at the end of the file.
    EXPECT_EQ(TempDir::read(path).toStdString(),
              "[Other]\r\nx=1\r\n[Software\\Brindlex]\r\nSelLng=\"Brindlex-eng.lng\"\r\nMore=2\r\n"
              "[Software\\Else]\r\nv=\"1\"\r\n");
}

TEST(SettingsStore, MissingThingsReadAsMissing)
{
    TempDir dir;
    const SettingsStore store(dir.file("registry.ini"));
    EXPECT_EQ(store.readString(kKey, "SelLng"), std::nullopt); // no file
    ASSERT_TRUE(store.writeString("Software\\Other", "SelLng", "x"));
    EXPECT_EQ(store.readString(kKey, "SelLng"), std::nullopt); // no key
    ASSERT_TRUE(store.openOrCreateKey(kKey));
    // The key exists now, but it still has no SelLng value.
    EXPECT_EQ(store.readString(kKey, "SelLng"), std::nullopt); // no value
}

TEST(SettingsStore, ValuesTheFileCannotHoldAreRefusedAndChangeNothing)
{
    TempDir dir;
    const SettingsStore store(dir.file("registry.ini"));
    ASSERT_TRUE(store.writeString(kKey, "SelLng", "kept.lng"));
    const QByteArray before = TempDir::read(store.filePath());
    struct Case {
        const char* what;
        QString key;
        QString name;
        QString value;
    };
    // Each of these would break the line format or exceed the reader's length, so the write must
    // fail before anything is saved.
    const Case cases[] = {
        {"line feed in the value", kKey, "SelLng", "a\nb"},
        {"carriage return in the value", kKey, "SelLng", "a\rb"},
        {"zero in the value", kKey, "SelLng", QString("a") + QChar(0) + "b"},
        {"value longer than the reader takes", kKey, "SelLng", QString(2048, 'x')},
        {"equals sign in the value name", kKey, "Sel=Lng", "x"},
        {"empty value name", kKey, "", "x"},
        {"line break in the key path", "Software\n[Other]", "SelLng", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(store.writeString(c.key, c.name, c.value));
        // A refused write leaves the file byte for byte as before.
        EXPECT_EQ(TempDir::read(store.filePath()), before);
    }
    EXPECT_EQ(store.readString(kKey, "SelLng"), "kept.lng");
}

// As root every file is writable; the store is made unwritable by putting it
// below a regular file, or by clearing the file's owner write bit.
TEST(SettingsStore, UnwritableStoreReturnsFalse)
{
    TempDir dir;
    const QString blocker = dir.write("blocker", "not a folder");
    // The path leads through the regular file blocker, so its folders cannot be made.
    const SettingsStore below(blocker + "/Brindlex/registry.ini");
    EXPECT_FALSE(below.openOrCreateKey(kKey));
    EXPECT_FALSE(below.writeString(kKey, "SelLng", "x"));
    EXPECT_EQ(below.readString(kKey, "SelLng"), std::nullopt);

    const QByteArray old = "[Software\\Brindlex]\r\nSelLng=\"a.lng\"\r\n";
    const QString path = dir.write("registry.ini", old);
    // Only the read bits are left on the file, so writes to it fail for anyone but root.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    const SettingsStore readOnly(path);
    // The key already exists, so no write is needed and the call succeeds.
    EXPECT_TRUE(readOnly.openOrCreateKey(kKey)); // exists: nothing to create
    EXPECT_FALSE(readOnly.openOrCreateKey("Software\\New"));
    EXPECT_FALSE(readOnly.writeString(kKey, "SelLng", "b.lng"));
    EXPECT_EQ(TempDir::read(path), old);
    // Reading still works and gives the old value without its quotes.
    EXPECT_EQ(readOnly.readString(kKey, "SelLng"), "a.lng");
}
