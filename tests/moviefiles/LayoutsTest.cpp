// The rules over the layouts a movie meets on a user's disk, over random
// trees, and against files swapped after they were resolved.

#include "moviefiles/Rules.h"
#include "platform/FileSystemName.h"
#include "platform/UserFile.h"
#include "support/GameLayouts.h"
#include "support/MovieTree.h"

#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

TEST(MovieFileLayouts, EachRequestComesToWhatTheTableSays)
{
    const GameLayouts layouts;
    for (const LayoutRequest& c : GameLayouts::requests()) {
        SCOPED_TRACE(std::string(c.movie) + " asks for " + c.request);
        const MovieFileRules rules(layouts.path(c.movie));
        const MovieFileAnswer answer = rules.resolve(c.request);
        EXPECT_EQ(int(answer.outcome), int(c.outcome));
        EXPECT_EQ(int(answer.refusal), int(c.refusal));
        if (c.file) {
            EXPECT_EQ(encodeFileName(answer.path), layouts.root() + '/' + c.file);
            MovieFileAnswer opened = answer;
            const int fd = openMovieFile(opened);
            EXPECT_GE(fd, 0);
            ::close(fd);
        }
        // Whatever the request, the movie itself is always there.
        EXPECT_TRUE(rules.itself().found());
    }
}

TEST(MovieFileLayouts, HostNamesAreTheListsAndAddresses)
{
    const struct {
        const char* name;
        bool host;
    } cases[] = {
        {"games.example.org", true}, {"example.org", true},      {"a.b.co.uk", true},    {"10.0.0.1", true},
        {"10.0.0.1:8080", true},     {"example.org:65535", true}, {"first.last", false},  {"tax.2023", false},
        {"other.user", false},       {"x.local", false},          {"co.uk", false},       {"org", false},
        {"localhost", false},        {"example.org:", false},     {"example.org:65536", false},
        {"example.org:8o", false},   {"10.0.0", false},           {"a..example.org", false},
        {".example.org", false},     {"exa mple.org", false},     {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isHostName(c.name), c.host) << c.name;
    // A NUL ends no name here, as it would for the system's address parser.
    EXPECT_FALSE(isHostName(QByteArrayView("10.0.0.1\0:80", 12)));
    EXPECT_FALSE(isHostName(QByteArrayView("10.0.0.1\0", 9)));
}

// A file swapped after it was resolved, at its own level or a folder above
// it, is not the file opened.
TEST(MovieFileLayouts, AFileSwappedAfterItWasResolvedIsNotOpened)
{
    TreeScratch scratch;
    buildTree(scratch.bytes(), {"game/m.swf", "game/data/level.swf", "game/other.swf", "private/level.swf",
                                "private/data/level.swf"});
    const MovieFileRules rules(decodeFileName(scratch.bytes("game/m.swf")));

    MovieFileAnswer replaced = rules.resolve("data/level.swf");
    ASSERT_TRUE(replaced.found());
    ASSERT_EQ(::rename(scratch.bytes("game/other.swf").constData(), scratch.bytes("game/data/level.swf").constData()), 0);
    EXPECT_EQ(openMovieFile(replaced), -1);
    EXPECT_EQ(replaced.refusal, MovieFileRefusal::Replaced);

    MovieFileAnswer folderSwapped = rules.resolve("data/level.swf");
    ASSERT_TRUE(folderSwapped.found());
    ASSERT_EQ(::rename(scratch.bytes("game/data").constData(), scratch.bytes("game/data.old").constData()), 0);
    ASSERT_EQ(::symlink("../private/data", scratch.bytes("game/data").constData()), 0);
    EXPECT_EQ(openMovieFile(folderSwapped), -1);
    EXPECT_EQ(folderSwapped.refusal, MovieFileRefusal::LinkOutside);

    // The open beneath the folder refuses the link whether or not links are followed.
    const MovieFileRootRef root = MovieFileRoot::open(scratch.bytes("game"));
    ASSERT_TRUE(root);
    EXPECT_EQ(openUserFileBeneath(root->fd(), "data/level.swf", {.folderRealPath = root->realPath()}).refusal.error, EXDEV);
    EXPECT_EQ(openUserFileBeneath(root->fd(), "data/level.swf", {.followLinks = false, .folderRealPath = {}}).refusal.error, ELOOP);
    EXPECT_EQ(openUserFileBeneath(root->fd(), "../private/level.swf", {}).refusal.error, EXDEV);
}

// Random trees of folders, files, hidden names and links (in, out, absolute,
// looping) and random requests: every file answered lies below the movie's
// folder or a host folder, by its real path, with no hidden segment there.
TEST(MovieFileLayouts, RandomTreesAnswerNothingOutsideOrHidden)
{
    const char* const names[] = {"a", "b", ".h", "games.example.org", "cdn.example.net", "x.swf", ".x.swf", "first.last"};
    int answered = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
        TreeScratch scratch;
        const QByteArray top = scratch.bytes();
        std::vector<QByteArray> folders = {"dump/games.example.org/game"};
        std::vector<QByteArray> lines = {"dump/games.example.org/game/m.swf", "outside/secret.txt"};
        for (int i = 0; i < 30; ++i) {
            const QByteArray folder = folders[pick(folders.size())];
            const QByteArray name = folder + '/' + names[pick(std::size(names))] + QByteArray::number(i % 3);
            switch (pick(4)) {
            case 0: folders.push_back(name); lines.push_back(name + '/'); break;
            case 1: lines.push_back(name); break;
            case 2: lines.push_back(name + " -> " + QByteArray("../").repeated(int(pick(5))) + names[pick(std::size(names))]); break;
            default: lines.push_back(name + " -> " + top + '/' + folders[pick(folders.size())]); break;
            }
        }
        try {
            buildTree(top, lines);
        } catch (const std::exception&) {
            continue; // two lines named the same thing
        }
        const MovieFileRules rules(decodeFileName(top + "/dump/games.example.org/game/m.swf"));
        char realTop[PATH_MAX];
        ASSERT_TRUE(::realpath(top.constData(), realTop));
        const QByteArray dump = QByteArray(realTop) + "/dump/";
        for (int i = 0; i < 200; ++i) {
            QByteArray request = pick(3) == 0 ? "http://" + QByteArray(names[pick(std::size(names))]) + '/' : QByteArray();
            for (std::size_t n = 1 + pick(5); n > 0; --n)
                request += QByteArray(pick(4) == 0 ? ".." : names[pick(std::size(names))]) + QByteArray::number(pick(3)) + '/';
            request.chop(1);
            const MovieFileAnswer answer = rules.resolve(request);
            if (!answer.found())
                continue;
            ++answered;
            char real[PATH_MAX];
            ASSERT_TRUE(::realpath(encodeFileName(answer.path).constData(), real)) << request.constData();
            const QByteArray file(real);
            ASSERT_TRUE(file.startsWith(dump + "games.example.org/") || file.startsWith(dump + "cdn.example.net/"))
                << request.constData() << " -> " << real;
            const QByteArray below = file.mid(file.indexOf('/', dump.size()) + 1);
            EXPECT_FALSE(below.startsWith('.') || below.contains("/.")) << request.constData() << " -> " << real;
        }
    }
    EXPECT_GT(answered, 0); // the trees are not all empty of files
}

} // namespace
