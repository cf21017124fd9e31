/*
 * Tests AtomicFile, which holds a new version of a target file that the caller fills through the
 * raw descriptor from handle() and then commits with commitIfUnchanged(). The calls go in a fixed
 * order: take a fileStamp of the target, open(), write, then commitIfUnchanged() with that stamp,
 * and optionally read committedStamp(). The cases check three things: a target that changed after
 * the stamp is left alone, owner, group and mode carry over to the new file, and an AtomicFile
 * dropped without a commit leaves only the old file.
 */
#include "platform/AtomicFile.h"
#include "support/TempDir.h"

#include <QFile>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// Another program writes the target while the new file is made: replacing
// it whole, or in place with its times put back (only the change time tells).
TEST(AtomicFileTest, ATargetWrittenMeanwhileIsKeptAndNothingIsLeft)
{
    // Each row is one way another writer changes m.swf between open() and commit. The callback
    // takes both the TempDir and the path, so one row can replace the file through dir.write and
    // the other can rewrite it by path.
    const struct Case {
        const char* name;
        QByteArray written;
        std::function<void(const TempDir&, const QString&, const QByteArray&)> write;
    } cases[] = {
        {"replaced", "someone else's, meanwhile",
         [](const TempDir& dir, const QString&, const QByteArray& bytes) { dir.write("m.swf", bytes); }},
        {"in place, times put back", "odd",
         [](const TempDir&, const QString& path, const QByteArray& bytes) { TempDir::rewriteKeepingTimes(path, bytes); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.write("m.swf", "old");
        // The stamp is taken before the replacement opens, as a reader would take it when loading,
        // and the commit compares the target against it.
        const std::optional<FileStamp> read = fileStamp(path);
        ASSERT_TRUE(read);

        AtomicFile replacement(path);
        ASSERT_TRUE(replacement.open());
        ASSERT_EQ(::write(replacement.handle(), "new", 3), 3);
        // The other writer acts after the new bytes are written but before the commit, so only the
        // stamp comparison can catch it.
        c.write(dir, path, c.written);
        EXPECT_EQ(replacement.commitIfUnchanged(*read), AtomicFile::Status::TargetChanged);
        // The other writer's bytes must survive the refused commit.
        EXPECT_EQ(TempDir::read(path), c.written);
        // The folder holds one entry, so the refused commit also removed whatever the replacement
        // had created.
        EXPECT_EQ(TempDir::filesBelow(dir.path()).size(), 1u);
    }
}

// A replaced file keeps its owner and group, where this process may set them.
TEST(AtomicFileTest, TheReplacedFilesOwnerAndModeCarryOver)
{
    // Giving a file to another user needs an effective uid of 0, so the test is skipped for other
    // users.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root gives a file to another user";
    TempDir dir;
    const QString path = dir.write("m.swf", "old");
    const QByteArray bytes = QFile::encodeName(path);
    // A uid, gid and mode unlike the process's own make a carried-over value distinguishable from
    // a fresh default.
    ASSERT_EQ(::chown(bytes.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(bytes.constData(), 0640), 0);
    AtomicFile replacement(path);
    ASSERT_TRUE(replacement.open());
    ASSERT_EQ(::write(replacement.handle(), "new", 3), 3);
    // The stamp is taken just before the commit, so nothing has changed and Done is expected.
    ASSERT_EQ(replacement.commitIfUnchanged(*fileStamp(path)), AtomicFile::Status::Done);
    struct stat after {};
    ASSERT_EQ(::stat(bytes.constData(), &after), 0);
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits of st_mode.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // The stamp the commit reports must match a fresh stamp of the file now on disk.
    EXPECT_EQ(replacement.committedStamp(), fileStamp(path));
    EXPECT_EQ(TempDir::read(path), "new");
}

TEST(AtomicFileTest, NoCommitNoChange)
{
    TempDir dir;
    const QString path = dir.write("m.swf", "old");
    {
        AtomicFile replacement(path);
        ASSERT_TRUE(replacement.open());
        ASSERT_EQ(::write(replacement.handle(), "half", 4), 4);
    }
    EXPECT_EQ(TempDir::filesBelow(dir.path()), (std::map<QString, QByteArray>{{"m.swf", "old"}}));
    // open() returns false when the target's parent folder does not exist.
    EXPECT_FALSE(AtomicFile(dir.file("none/missing.swf")).open()) << "a missing folder";
}

} // namespace
