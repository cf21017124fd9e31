/*
 * Checks how KindOfFile sorts a path into Movie, Playlist or Other, and when IsListableFolder
 * accepts a path, using files and folders made in a TempDir. A .swf or .kvl ending, in any letter
 * case, decides the kind even for a missing file or for content that does not match. Without such
 * an ending, the first bytes decide. A folder is Other even when its name has a movie or playlist
 * ending.
 */
#include "collection/FileKind.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace brindlex;
using namespace brindlex::test;

TEST(FileKind, ByNameOrByContent)
{
    TempDir dir;
    const QByteArray movie = makeSwf({});
    dir.write("a.swf", "not a movie at all");
    dir.write("B.SWF", movie);
    dir.write("list.kvl", "[playlist]\r\n");
    dir.write("LIST.KVL", "garbage");
    dir.write("cache_0001", movie);
    // The first three bytes are swapped for another signature, and the rest of the movie stays as
    // it was.
    dir.write("cache_0002", "CWS" + movie.mid(3));
    dir.write("cache_0003", "ZWS" + movie.mid(3));
    // The movie sits behind a prefix, so the signature is not at the start and the file counts as
    // Other.
    dir.write("game.exe", "MZ\x90" + movie);
    dir.write("empty", "");
    // Only two bytes, fewer than the three-letter signatures used above, which gives Other.
    dir.write("FW", "FW");
    QDir().mkpath(dir.file("folder.swf"));
    QDir().mkpath(dir.file("folder.kvl"));
    const struct {
        const char* name;
        FileKind kind;
    } cases[] = {
        {"a.swf", FileKind::Movie},       {"B.SWF", FileKind::Movie},           {"gone.swf", FileKind::Movie},
        {"list.kvl", FileKind::Playlist}, {"LIST.KVL", FileKind::Playlist},     {"gone.kvl", FileKind::Playlist},
        {"cache_0001", FileKind::Movie},  {"cache_0002", FileKind::Movie},      {"cache_0003", FileKind::Movie},
        {"game.exe", FileKind::Other},    {"empty", FileKind::Other},           {"FW", FileKind::Other},
        {"gone", FileKind::Other},        {"folder.swf", FileKind::Other},      {"folder.kvl", FileKind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KindOfFile(dir.file(c.name)), c.kind);
    }
}

TEST(FileKind, ListableFolders)
{
    TempDir dir;
    QDir().mkpath(dir.file("open"));
    dir.write("file.swf", "x");
    EXPECT_TRUE(IsListableFolder(dir.file("open")));
    EXPECT_TRUE(IsListableFolder(dir.file("open/")));
    EXPECT_FALSE(IsListableFolder(dir.file("file.swf")));
    EXPECT_FALSE(IsListableFolder(dir.file("gone")));
    QDir().mkpath(dir.file("shut"));
    QFile::setPermissions(dir.file("shut"), QFileDevice::Permissions());
    // Root is not held back by permission bits, so only an ordinary user can check the refusal.
    if (geteuid() != 0)
        EXPECT_FALSE(IsListableFolder(dir.file("shut")));
    // Gives owner access back so the folder can be listed and removed again after the test.
    QFile::setPermissions(dir.file("shut"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
