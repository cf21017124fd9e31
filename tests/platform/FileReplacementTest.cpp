/*
 * Tests FileReplacement, the QIODevice-based counterpart of AtomicFile. open() reports a Status,
 * bytes go through device(), and commit(stamp) replaces the target only if it still matches the
 * stamp. The cases check that a target rewritten after the stamp is kept with no leftover file,
 * that dropping the object uncommitted leaves the old file, and which targets open() refuses.
 */
#include "platform/FileReplacement.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

TEST(FileReplacementTest, ATargetWrittenMeanwhileIsKeptAndNothingIsLeft)
{
    TempDir dir;
    const QString path = dir.write("m.swf", "old");
    const std::optional<FileStamp> read = fileStamp(path);
    ASSERT_TRUE(read);

    FileReplacement replacement(path);
    ASSERT_EQ(replacement.open(), FileReplacement::Status::Done);
    replacement.device().write("new");
    // The target is rewritten after the stamp and the new bytes, so commit must see the mismatch.
    dir.write("m.swf", "someone else's, meanwhile");
    EXPECT_EQ(replacement.commit(*read), FileReplacement::Status::TargetChanged);
    EXPECT_EQ(TempDir::read(path), "someone else's, meanwhile");
    EXPECT_EQ(TempDir::filesBelow(dir.path()).size(), 1u);
}

TEST(FileReplacementTest, NoCommitNoChange)
{
    TempDir dir;
    const QString path = dir.write("m.swf", "old");
    {
        FileReplacement replacement(path);
        ASSERT_EQ(replacement.open(), FileReplacement::Status::Done);
        replacement.device().write("half a new file");
    }
    EXPECT_EQ(TempDir::filesBelow(dir.path()), (std::map<QString, QByteArray>{{"m.swf", "old"}}));
    // open() refuses a target that does not exist yet, so FileReplacement only replaces existing
    // files.
    EXPECT_EQ(FileReplacement(dir.file("missing.swf")).open(), FileReplacement::Status::CannotCreate);
    // A folder as the target is refused with the same status.
    EXPECT_EQ(FileReplacement(dir.path()).open(), FileReplacement::Status::CannotCreate) << "a folder";
}

} // namespace
