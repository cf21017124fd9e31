// The folder swap: the user's entries are in the new folder before it is
// swapped in, and what runs cut short left behind is swept by the next one.

#include "platform/FolderSwap.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(FolderSwapTest, TheUsersEntriesAreCarriedBeforeTheSwap)
{
    TempDir dir;
    const QString target = dir.file("site");
    const QString notes = dir.write("site/notes.txt", "mine");
    dir.write("site/sub/deep.txt", "deep");
    dir.write("site/old.html", "ours, not carried");
    ASSERT_TRUE(QFile::link("notes.txt", dir.file("site/link")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("site/pipe")).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.file("site/sub")).constData(), 0500), 0);

    {
        FolderSwap swap(QFile::encodeName(target), target);
        swap.create();
        const QString scratch = QFile::decodeName(swap.scratch());
        for (const char* name : {"notes.txt", "sub", "link", "pipe"})
            swap.carryOver(name);
        dir.write(QFileInfo(scratch).fileName() + "/new.html", "new");
        // Before the swap every entry is still under the folder's own name,
        // and the new folder holds the very same files.
        EXPECT_EQ(entries(target), QStringList({"link", "notes.txt", "old.html", "pipe", "sub"}));
        EXPECT_EQ(inodeOf(scratch + "/notes.txt"), inodeOf(notes));
        swap.swapIn();
        EXPECT_EQ(entries(target), QStringList({"link", "new.html", "notes.txt", "pipe", "sub"}));
    }
    EXPECT_EQ(TempDir::read(dir.file("site/notes.txt")), "mine");
    EXPECT_EQ(TempDir::read(dir.file("site/sub/deep.txt")), "deep");
    EXPECT_EQ(QFileInfo(dir.file("site/link")).symLinkTarget(), dir.file("site/notes.txt"));
    EXPECT_EQ(QFileInfo(dir.file("site/pipe")).isFile(), false);
    EXPECT_EQ(QFileInfo(dir.file("site/sub")).permissions() & QFileDevice::WriteOwner, 0) << "the folder's mode comes along";
    EXPECT_EQ(entries(dir.path()), QStringList{"site"}) << "the old folder is gone";
    ::chmod(QFile::encodeName(dir.file("site/sub")).constData(), 0700);
}

TEST(FolderSwapTest, WhatEarlierRunsLeftIsSweptAndAnOldFolderMovedAsideComesBack)
{
    TempDir dir;
    const QString target = dir.file("site");
    dir.write(".site.new-cut/movies/big.swf", QByteArray(4096, 'm'));
    dir.write(".site.new-cut2/index.html", "half");
    dir.write(".other.new-keep/x", "another folder's run");
    {
        // A run still going keeps its scratch folder.
        FolderSwap running(QFile::encodeName(target), target);
        running.create();
        const QString kept = QFile::decodeName(running.scratch());
        {
            FolderSwap next(QFile::encodeName(target), target);
            next.create();
        }
        EXPECT_TRUE(QFileInfo::exists(kept));
    }
    EXPECT_EQ(entries(dir.path()), QStringList{".other.new-keep"});

    // A two-step swap cut between its renames left the old folder aside and no target.
    dir.write(".site.new-cut.old/notes.txt", "mine");
    dir.write(".site.new-cut/index.html", "new, unfinished");
    {
        FolderSwap swap(QFile::encodeName(target), target);
        swap.create();
    }
    EXPECT_EQ(entries(dir.path()), QStringList({".other.new-keep", "site"}));
    EXPECT_EQ(TempDir::read(dir.file("site/notes.txt")), "mine");
}

TEST(FolderSwapTest, FolderEntriesSaysWhenAFolderCannotBeListed)
{
    TempDir dir;
    dir.write("f/a", "");
    EXPECT_EQ(folderEntries(QFile::encodeName(dir.file("f"))), std::optional<std::vector<QByteArray>>({"a"}));
    EXPECT_FALSE(folderEntries(QFile::encodeName(dir.file("missing"))));
    EXPECT_FALSE(folderEntries(QFile::encodeName(dir.file("f/a"))));
}

} // namespace
