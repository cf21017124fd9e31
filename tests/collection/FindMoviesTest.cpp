#include "collection/FindMovies.h"
#include "platform/FileSystemName.h"
#include "platform/UserFile.h"
#include "support/MovieTree.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <fcntl.h>
#include <algorithm>
#include <functional>
#include <grp.h>
#include <set>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace brindlex;
using brindlex::test::buildTree;
using brindlex::test::inEnumerationOrder;
using brindlex::test::movieTreeCases;
using brindlex::test::TempDir;
using brindlex::test::TreeScratch;

namespace {

std::vector<QByteArray> pathsOf(const MovieRows& rows)
{
    std::vector<QByteArray> paths;
    for (const MovieRow& row : rows)
        paths.push_back(encodeFileName(row.path));
    return paths;
}

std::vector<QByteArray> below(const QByteArray& prefix, const std::vector<QByteArray>& relative)
{
    std::vector<QByteArray> paths;
    for (const QByteArray& path : relative)
        paths.push_back(prefix + path);
    return paths;
}

// Runs `search` in a child process, as the user "nobody" or inside `chrootTo`
// when asked, and returns the paths it found (NUL-separated through a pipe).
// Only root may do either, so callers skip when not root.
std::vector<QByteArray> searchInChild(const std::function<MovieRows()>& search, bool asNobody,
                                      const QByteArray& chrootTo = {})
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (!chrootTo.isEmpty() && (::chroot(chrootTo.constData()) != 0 || ::chdir("/") != 0))
            ::_exit(3);
        if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(4);
        QByteArray out;
        for (const MovieRow& row : search())
            out += encodeFileName(row.path) + '\0';
        const bool written = ::write(pipeEnds[1], out.constData(), size_t(out.size())) == out.size();
        ::_exit(written ? 0 : 5);
    }
    ::close(pipeEnds[1]);
    QByteArray received;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        received.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    std::vector<QByteArray> paths;
    for (const QByteArray& path : received.split('\0'))
        if (!path.isEmpty())
            paths.push_back(path);
    return paths;
}

TEST(FindMoviesTest, TableOfTrees)
{
    for (const auto& c : movieTreeCases()) {
        SCOPED_TRACE(c.name);
        const TreeScratch dir;
        const QByteArray root = dir.bytes("root");
        buildTree(root, c.lines);
        const std::vector<QByteArray> expected = below(root + '/', inEnumerationOrder(root, c.rows));

        // With and without the trailing delimiter the rows read the same.
        for (const QByteArray& given : {root, root + '/'}) {
            MovieRows rows;
            FindMovies(decodeFileName(given), rows);
            EXPECT_EQ(pathsOf(rows), expected) << given.constData();
            for (const MovieRow& row : rows)
                EXPECT_TRUE(row.title.isEmpty());
        }

        // A row of a file the tree was built with opens that file (which holds
        // its own line), whatever bytes its name holds.
        MovieRows rows;
        FindMovies(decodeFileName(root), rows);
        for (const MovieRow& row : rows) {
            const QByteArray relative = encodeFileName(row.path).mid(root.size() + 1);
            if (std::find(c.lines.begin(), c.lines.end(), relative) == c.lines.end())
                continue;
            QFile file;
            ASSERT_TRUE(openForReading(file, row.path)) << relative.constData();
            EXPECT_EQ(file.readAll(), relative);
        }
    }
}

TEST(FindMoviesTest, AppendsAfterRowsAlreadyThereAndKeepsTheFolderAsGiven)
{
    TempDir dir;
    buildTree(encodeFileName(dir.file("t")), {"a/m.swf"});
    MovieRows rows{{QStringLiteral("kept"), QStringLiteral("/kept.swf")}};
    // A relative folder and a doubled delimiter are kept as they are given.
    const QString relative = QStringLiteral("t/a//");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    FindMovies(relative, rows);
    FindMovies(relative, rows);
    QDir::setCurrent(previous);
    const MovieRows expected{{QStringLiteral("kept"), QStringLiteral("/kept.swf")},
                             {QString(), QStringLiteral("t/a//m.swf")},
                             {QString(), QStringLiteral("t/a//m.swf")}};
    EXPECT_EQ(rows, expected);
}

TEST(FindMoviesTest, WhatCannotBeListedAddsNoRows)
{
    TempDir dir;
    const QString file = dir.write("plain.swf", "x");
    for (const QString& folder : {dir.file("missing"), file, file + QLatin1Char('/'), QString()}) {
        SCOPED_TRACE(folder.toStdString());
        MovieRows rows;
        FindMovies(folder, rows);
        EXPECT_TRUE(rows.empty());
    }
}

TEST(FindMoviesTest, FoldersWithoutReadOrSearchPermissionAreSkipped)
{
    const TreeScratch dir;
    const QByteArray root = dir.bytes("root");
    buildTree(root, {"open/a.swf", "closed/b.swf", "listonly/c.swf", "listonly/inner/d.swf", "enteronly/e.swf",
                     "z.swf"});
    ASSERT_EQ(::chmod(root + "/closed", 0), 0);
    ASSERT_EQ(::chmod(root + "/listonly", 0644), 0);   // names readable, nothing below reachable
    ASSERT_EQ(::chmod(root + "/enteronly", 0711), 0);  // reachable, not listable
    const std::vector<QByteArray> expected =
        below(root + '/', inEnumerationOrder(root, {"open/a.swf", "listonly/c.swf", "z.swf"}));
    const auto search = [&] {
        MovieRows rows;
        FindMovies(decodeFileName(root), rows);
        return rows;
    };
    if (::geteuid() == 0) {
        // Root reads every folder: the search runs as an ordinary user instead.
        ASSERT_EQ(::chmod(dir.bytes(), 0755), 0);
        EXPECT_EQ(searchInChild(search, true), expected);
    } else {
        EXPECT_EQ(pathsOf(search()), expected);
    }
}

TEST(FindMoviesTest, TheFileSystemRootGetsNoSecondDelimiter)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to search a small tree as \"/\" (chroot)";
    TempDir dir;
    const QByteArray root = encodeFileName(dir.file("root"));
    buildTree(root, {"a.swf", "d/b.swf"});
    const auto search = [] {
        MovieRows rows;
        FindMovies(QStringLiteral("/"), rows);
        return rows;
    };
    const std::vector<QByteArray> expected = below("/", inEnumerationOrder(root, {"a.swf", "d/b.swf"}));
    EXPECT_EQ(searchInChild(search, false, root), expected);
}

// A chain of folders "d" with a movie "m.swf" in each, made one level at a time
// relative to the last, since the deep end is beyond what a path can name.
void makeDeepTree(const QByteArray& root, int levels)
{
    int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < levels && fd >= 0; ++level) {
        ::close(::openat(fd, "m.swf", O_WRONLY | O_CREAT, 0644));
        ::mkdirat(fd, "d", 0755);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    if (fd >= 0)
        ::close(fd);
}

TEST(FindMoviesTest, DepthIsNotBoundByTheCallStack)
{
    const TreeScratch dir(true);
    const QByteArray root = dir.bytes();
    makeDeepTree(root, 5000);
    MovieRows rows;
    // A small stack: a search that recursed once per level would overflow it.
    std::unique_ptr<QThread> thread(QThread::create([&] { FindMovies(decodeFileName(root), rows); }));
    thread->setStackSize(128 * 1024);
    thread->start();
    ASSERT_TRUE(thread->wait(QDeadlineTimer(120000)));

    // One movie per level down to the longest path the system can open, none
    // deeper. Every folder holds the same two names, so the levels come either
    // all before or all after the folder below them.
    std::vector<QByteArray> paths = pathsOf(rows);
    ASSERT_GT(paths.size(), 1500u);
    EXPECT_LT(paths.size(), 5000u);
    const auto shallowFirst = [](const QByteArray& a, const QByteArray& b) { return a.size() < b.size(); };
    if (!std::is_sorted(paths.begin(), paths.end(), shallowFirst))
        std::reverse(paths.begin(), paths.end());
    QByteArray folder = root + '/';
    for (size_t level = 0; level < paths.size(); ++level) {
        ASSERT_EQ(paths[level], folder + "m.swf") << "level " << level;
        folder += "d/";
    }
    EXPECT_GE(folder.size(), PATH_MAX);  // the first folder not searched was beyond reach
    QFile middle;
    EXPECT_TRUE(openForReading(middle, decodeFileName(paths[1000])));
}

TEST(FindMoviesTest, AHundredThousandEntriesInOneFolder)
{
    const TreeScratch dir(true);
    const QByteArray root = dir.bytes();
    const int folder = ::open(root.constData(), O_RDONLY | O_DIRECTORY);
    std::set<QByteArray> expected;
    for (int i = 0; i < 100000; ++i) {
        const QByteArray name = QByteArray::number(i) + (i % 10 == 0 ? ".swf" : ".txt");
        ::close(::openat(folder, name.constData(), O_WRONLY | O_CREAT, 0644));
        if (i % 10 == 0)
            expected.insert(root + '/' + name);
    }
    ::close(folder);
    MovieRows rows;
    FindMovies(decodeFileName(root), rows);
    const std::vector<QByteArray> paths = pathsOf(rows);
    EXPECT_EQ(paths.size(), expected.size());
    EXPECT_EQ(std::set<QByteArray>(paths.begin(), paths.end()), expected);
}

} // namespace
