#include "platform/AtomicFile.h"
#include "support/TempDir.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

TEST(AtomicFileTest, ATargetWrittenMeanwhileIsKeptAndNothingIsLeft)
{
    TempDir dir;
    const QString path = dir.write("m.swf", "old");
    const std::optional<FileStamp> read = fileStamp(path);
    ASSERT_TRUE(read);

    AtomicFile replacement(path);
    ASSERT_TRUE(replacement.open());
    ASSERT_EQ(::write(replacement.handle(), "new", 3), 3);
    dir.write("m.swf", "someone else's, meanwhile");
    EXPECT_EQ(replacement.commitIfUnchanged(*read), AtomicFile::Status::TargetChanged);
    EXPECT_EQ(TempDir::read(path), "someone else's, meanwhile");
    EXPECT_EQ(TempDir::filesBelow(dir.path()).size(), 1u);
}

// Written in place while the new file was made, with its times put back.
TEST(AtomicFileTest, ATargetRewrittenWithItsTimesPutBackIsKept)
{
    TempDir dir;
    const QString path = dir.write("m.swf", "old");
    const std::optional<FileStamp> read = fileStamp(path);
    ASSERT_TRUE(read);

    AtomicFile replacement(path);
    ASSERT_TRUE(replacement.open());
    ASSERT_EQ(::write(replacement.handle(), "new", 3), 3);
    TempDir::rewriteKeepingTimes(path, "odd");
    EXPECT_EQ(replacement.commitIfUnchanged(*read), AtomicFile::Status::TargetChanged);
    EXPECT_EQ(TempDir::read(path), "odd");
    EXPECT_EQ(TempDir::filesBelow(dir.path()).size(), 1u);
}

// A replaced file keeps its owner and group, where this process may set them.
TEST(AtomicFileTest, TheReplacedFilesOwnerAndModeCarryOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root gives a file to another user";
    TempDir dir;
    const QString path = dir.write("m.swf", "old");
    const QByteArray bytes = QFile::encodeName(path);
    ASSERT_EQ(::chown(bytes.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(bytes.constData(), 0640), 0);
    AtomicFile replacement(path);
    ASSERT_TRUE(replacement.open());
    ASSERT_EQ(::write(replacement.handle(), "new", 3), 3);
    ASSERT_EQ(replacement.commitIfUnchanged(*fileStamp(path)), AtomicFile::Status::Done);
    struct stat after {};
    ASSERT_EQ(::stat(bytes.constData(), &after), 0);
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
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
    EXPECT_FALSE(AtomicFile(dir.file("none/missing.swf")).open()) << "a missing folder";
}

} // namespace
