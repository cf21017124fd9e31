// Folders the user may enter or write but not list, run as an ordinary user
// (root lists every folder): nothing is taken for empty, nothing is hidden,
// and a partial answer is never a success.

#include "support/CliRunner.h"
#include "support/ProjectorFixture.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace brindlex::test;

namespace {

constexpr uid_t kNobody = 65534;

class FoldersThatCannotBeListedTest : public ::testing::Test {
protected:
    TempDir dir;
    CliOptions nobody;

    void SetUp() override
    {
        // Skipping in SetUp skips the whole test; the TempDir is opened to 0755 so the other user
        // can reach into it.
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to run the commands as another user";
        nobody.asNobody = true;
        nobody.workingDirectory = dir.path();
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    }

    // `name` made nobody's, with `mode`.
    void hand(const QString& name, mode_t mode) const
    {
        const QByteArray path = QFile::encodeName(dir.file(name));
        // Owner and group are changed before the mode is set, so the mode applies to the new
        // owner.
        ASSERT_EQ(::chown(path.constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(path.constData(), mode), 0);
    }
};

TEST_F(FoldersThatCannotBeListedTest, ASiteFolderIsRefusedAndTheUsersFilesStayInSight)
{
    dir.write("a.swf", makeSwf({}));
    dir.write("site.kvl", "[playlist]\nNumberOfEntries=1\nSWFFile0=" + QFile::encodeName(dir.file("a.swf")) + "\n");
    dir.write("pub/docs/thesis.txt", "years of work");
    hand("pub", 0755);
    // 0300 grants the owner write and search but not read, so the other user can enter and write
    // in docs but cannot list it.
    hand("pub/docs", 0300);
    const CliResult result = runCli({"playlist", "site", "site.kvl", "pub/docs"}, nobody);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, ("brindlex-cli: Cannot list folder " + dir.file("pub/docs") + ": Permission denied\n").toUtf8());
    // After the refusal pub still holds only docs, and the thesis is unchanged, so nothing was
    // written into or removed from the folder.
    EXPECT_EQ(QDir(dir.file("pub")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"docs"});
    EXPECT_EQ(TempDir::read(dir.file("pub/docs/thesis.txt")), "years of work");
}

TEST_F(FoldersThatCannotBeListedTest, SearchesByContentSayWhatTheyCouldNotSee)
{
    dir.write("t/a.swf", makeSwf({}));
    dir.write("t/closed/b.swf", makeSwf({}));
    hand("t/closed", 0300);
    // The path is printed relative, as given, because the command runs in the TempDir.
    const QByteArray said = "brindlex-cli: Cannot open file t/closed\n";
    for (const QStringList& arguments : {QStringList{"duplicates", "t"}, QStringList{"find", "--content", "t"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const CliResult result = runCli(arguments, nobody);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, said);
    }
}

TEST_F(FoldersThatCannotBeListedTest, ExtractIntoAFolderThatCannotBeListedDeletesTheSource)
{
    dir.write("a.exe", makeWindowsProjector("movie a"));
    hand("a.exe", 0644);
    QDir().mkdir(dir.file("drop"));
    // drop becomes the other user's with 0300: writable but not listable.
    hand("drop", 0300);
    // The TempDir itself is handed over too, since deleting a.exe needs write permission on its
    // folder.
    hand(".", 0755);
    const CliResult result = runCli({"extract", "--delete-source", "--to", "drop", "a.exe"}, nobody);
    EXPECT_EQ(result.status, 0) << result.err.constData();
    EXPECT_EQ(result.out, "drop/a.swf\n");
    EXPECT_EQ(TempDir::read(dir.file("drop/a.swf")), "movie a");
    // The source is removed even though the command could not list the destination.
    EXPECT_FALSE(QFile::exists(dir.file("a.exe")));
}

} // namespace
