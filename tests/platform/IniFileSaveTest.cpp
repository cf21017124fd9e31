/*
 * Tests IniDocument's writing side through two routes. IniFile::writeString and readString each
 * load a path, act and save in one call. IniDocument::load or fromBytes, then writeString, then
 * save(path) does the same in memory, with bytes() exposing what would be written. A save replaces
 * the file whole, keeps its permission bits and leaves no temporary file. Unreadable paths read as
 * empty, and a refused write leaves the old file byte for byte.
 */
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace brindlex;
using brindlex::test::TempDir;

namespace {

// The prior content for the save tests: a small playlist with CRLF line ends.
const QByteArray kOld = "[playlist]\r\nNumberOfEntries=1\r\nSWFFile0=/m/old.swf\r\n";

} // namespace

TEST(IniFileSave, OneShotWritesCreateAndUpdateTheFile)
{
    TempDir dir;
    const QString path = dir.file("list.kvl");
    ASSERT_TRUE(IniFile::writeString(path, "playlist", "SWFFile0", "/m/a.swf"));
    ASSERT_TRUE(IniFile::writeString(path, "playlist", "NumberOfEntries", "1"));
    ASSERT_TRUE(IniFile::writeString(path, "playlist", "SWFFile0", "/m/b.swf"));
    // SWFFile0 was written before NumberOfEntries, so it stays first even after its value changes.
    // A new key is appended and an existing key is rewritten in place.
    EXPECT_EQ(TempDir::read(path).toStdString(), "[playlist]\r\nSWFFile0=/m/b.swf\r\nNumberOfEntries=1\r\n");
    // Section and key lookup ignore letter case here as well.
    EXPECT_EQ(IniFile::readString(path, "PlayList", "swffile0", ""), "/m/b.swf");
    EXPECT_EQ(IniFile::readString(path, "playlist", "SWFTitle0", "none"), "none");
}

TEST(IniFileSave, SaveReplacesTheFileWholeAndKeepsItsPermissions)
{
    TempDir dir;
    const QString path = dir.write("list.kvl", kOld);
    // Owner read and write plus group read, which makes a mode unlike the usual default.
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
    IniDocument document = IniDocument::load(path);
    document.writeString("playlist", "NumberOfEntries", "0");
    ASSERT_TRUE(document.save(path));
    EXPECT_EQ(TempDir::read(path), document.bytes());
    // In QFileDevice::Permissions, 0x7077 keeps the owner, group and other bits and drops the
    // 0x0700 user bits, which describe the current user's access rather than the file's mode.
    const int ownerGroupOther = 0x7077;
    EXPECT_EQ(int(QFile::permissions(path)) & ownerGroupOther, int(permissions) & ownerGroupOther);
    // Only list.kvl remains in the folder after the save.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.kvl"}); // no temporary file left
}

TEST(IniFileSave, MissingAndUnreadablePathsReadAsEmpty)
{
    TempDir dir;
    // A named pipe stands for a path that exists but is not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe")).constData(), 0644), 0);
    // A path that does not exist, a folder, a pipe and an empty QString all give the default and
    // empty bytes.
    for (const QString& path : {dir.file("missing.ini"), dir.path(), dir.file("pipe"), QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(IniFile::readString(path, "s", "k", "default"), "default");
        EXPECT_TRUE(IniDocument::load(path).bytes().isEmpty());
    }
    // loadForUpdate accepts a file that does not exist yet and gives nullopt for a folder or a
    // pipe.
    EXPECT_TRUE(IniDocument::loadForUpdate(dir.file("missing.ini")).has_value());
    EXPECT_FALSE(IniDocument::loadForUpdate(dir.path()).has_value());
    EXPECT_FALSE(IniDocument::loadForUpdate(dir.file("pipe")).has_value());
}

// The tests run as root, who may write anything: a read-only file is one
// without its owner's write bit, which the save checks for every user.
TEST(IniFileSave, RefusedWritesLeaveTheOldFileAsItWas)
{
    struct Case {
        const char* what;
        // prepare builds files in the folder and returns the path to write, and watched is a path
        // relative to the folder.
        std::function<QString(const TempDir&)> prepare; // returns the path to write
        QString watched;                                // file that must stay unchanged
    };
    const Case cases[] = {
        {"read-only file",
         [](const TempDir& d) {
             const QString path = d.write("list.kvl", kOld);
             // Dropping only the owner's write bit is what the save checks, so the refusal holds
             // even for root.
             QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
             return path;
         },
         "list.kvl"},
        {"missing folder", [](const TempDir& d) { d.write("list.kvl", kOld); return d.file("nowhere/list.kvl"); }, "list.kvl"},
        {"path is a folder",
         [](const TempDir& d) {
             // A folder carries the file name, with a file inside it whose content must survive.
             d.write("folder.kvl/inside.txt", kOld);
             return d.file("folder.kvl");
         },
         "folder.kvl/inside.txt"},
        {"folder below a file", [](const TempDir& d) { return d.write("list.kvl", kOld) + "/list.kvl"; }, "list.kvl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const QString path = c.prepare(dir);
        // The one-shot route must refuse the write.
        EXPECT_FALSE(IniFile::writeString(path, "playlist", "NumberOfEntries", "7"));
        // The in-memory route must refuse a save to the same path.
        IniDocument document = IniDocument::fromBytes(kOld);
        document.writeString("playlist", "SWFFile0", "/m/new.swf");
        EXPECT_FALSE(document.save(path));
        // The watched file still holds the old bytes exactly.
        EXPECT_EQ(TempDir::read(dir.file(c.watched)), kOld);
    }
    // A default-constructed document saved to an empty path is refused.
    EXPECT_FALSE(IniDocument().save(QString()));
}
