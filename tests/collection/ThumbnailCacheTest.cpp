/*
 * Tests how file paths become thumbnail-cache locations and how the cache stores and sizes
 * pictures. fileUri turns a path into a percent-encoded URI. ThumbnailCache names a picture by a
 * digest of that URI, inside a size folder or a failure folder. user() picks the cache root from
 * XDG_CACHE_HOME, store writes whole files into private folders, and pictureShape fits a stage
 * into a requested size along with its background colour.
 */
#include "collection/ThumbnailCache.h"
#include "platform/FileSystemName.h"
#include "platform/FileUrls.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace brindlex;
using namespace brindlex::test;

// A file manager finds a picture by the digest of the URI it writes itself:
// the URI must be GLib's to the byte (as `gio info` prints it).
TEST(ThumbnailCache, NamesPicturesByTheUriFileManagersWrite)
{
    struct Case {
        QString path;
        QByteArray uri;
    } const cases[] = {
        {"/tmp/i26/u/x/!$&'()*+,;=:@~ #%?[]{}^`\"<>|.swf",
         "file:///tmp/i26/u/x/!$&'()*+,%3B=:@~%20%23%25%3F%5B%5D%7B%7D%5E%60%22%3C%3E%7C.swf"},
        {decodeFileName(QByteArray("/tmp/i26/u/\xB6\xAF.swf")), "file:///tmp/i26/u/%B6%AF.swf"},
        {QString::fromUtf8("/m/中文.swf"), "file:///m/%E4%B8%AD%E6%96%87.swf"},
    };
    // Each case pins the exact bytes: some punctuation stays as it is and other characters become
    // %XX. A raw file-name byte is encoded as itself, and non-ASCII text is encoded by its UTF-8
    // bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri.constData());
        EXPECT_EQ(fileUri(c.path), c.uri);
    }
    const ThumbnailCache cache("/c/thumbnails");
    const QByteArray uri = "file:///tmp/x/a%20b%23c.swf";
    // Sizes up to 128, such as 100 and 128, share the normal folder; 129 moves to the large folder
    // under the same digest name.
    EXPECT_EQ(cache.picturePath(uri, 128), "/c/thumbnails/normal/e20a1b949eba1d2343bfd91554aaa904.png");
    EXPECT_EQ(cache.picturePath(uri, 100), "/c/thumbnails/normal/e20a1b949eba1d2343bfd91554aaa904.png");
    EXPECT_EQ(cache.picturePath(uri, 129), "/c/thumbnails/large/e20a1b949eba1d2343bfd91554aaa904.png");
    // Failure records sit in a folder of this program's own below fail, not beside the pictures.
    EXPECT_EQ(cache.failurePath(uri), "/c/thumbnails/fail/brindlex/e20a1b949eba1d2343bfd91554aaa904.png");
}

TEST(ThumbnailCache, TheUserCacheFollowsXdgCacheHome)
{
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", "/somewhere/cache");
    EXPECT_EQ(ThumbnailCache::user().root(), "/somewhere/cache/thumbnails");
    // A relative value is not used, so the root falls back to .cache/thumbnails in the home
    // folder.
    qputenv("XDG_CACHE_HOME", "relative/is/ignored");
    EXPECT_EQ(ThumbnailCache::user().root(), QDir::homePath() + "/.cache/thumbnails");
    qputenv("XDG_CACHE_HOME", saved);
}

TEST(ThumbnailCache, StoresWholeInPrivateFoldersOrNotAtAll)
{
    TempDir dir;
    const ThumbnailCache cache(dir.file("cache/thumbnails"));
    // Only the parent of the cache root exists, so store must make thumbnails and the folders
    // below it.
    QDir().mkpath(dir.file("cache"));
    const QString path = cache.failurePath("file:///a.swf");
    ASSERT_TRUE(cache.store(path, "first"));
    // A second store over an existing picture replaces its contents.
    ASSERT_TRUE(cache.store(path, "second"));
    QFile stored(path);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), "second");
    for (const QString folder : {"cache/thumbnails", "cache/thumbnails/fail", "cache/thumbnails/fail/brindlex"}) {
        struct stat info {};
        ASSERT_EQ(::stat(dir.file(folder).toUtf8().constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder.toStdString();
    }
    struct stat kept {};
    ASSERT_EQ(::stat(path.toUtf8().constData(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 0777, 0600u) << "the user's alone, as its folders are";
    EXPECT_EQ(QDir(dir.file("cache/thumbnails/fail/brindlex")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1)
        << "no temporary file is left";

    // An older picture made readable by all, in a folder made wider: the new
    // picture is private whatever the old one was, and so is its folder.
    ASSERT_EQ(::chmod(path.toUtf8().constData(), 0644), 0);
    ASSERT_EQ(::chmod(dir.file("cache/thumbnails/fail/brindlex").toUtf8().constData(), 0755), 0);
    ASSERT_TRUE(cache.store(path, "third"));
    ASSERT_EQ(::stat(path.toUtf8().constData(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 0777, 0600u);
    struct stat folder {};
    ASSERT_EQ(::stat(dir.file("cache/thumbnails/fail/brindlex").toUtf8().constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // A cache that cannot be written: a refusal, and nothing outside it is made.
    if (geteuid() != 0) {
        ::chmod(dir.file("cache/thumbnails").toUtf8().constData(), 0500);
        EXPECT_FALSE(cache.store(cache.picturePath("file:///a.swf", 128), "x"));
        ::chmod(dir.file("cache/thumbnails").toUtf8().constData(), 0700);
    }
    // A plain file stands where the cache root's parent folder should be, so store cannot make its
    // folders.
    dir.write("blocked", "a file where the cache's folder would be");
    const ThumbnailCache blocked(dir.file("blocked/thumbnails"));
    EXPECT_FALSE(blocked.store(blocked.picturePath("file:///a.swf", 128), "x"));
    const ThumbnailCache rootless(dir.file("missing/thumbnails"));
    EXPECT_FALSE(rootless.store(rootless.picturePath("file:///a.swf", 128), "x"))
        << "the folder that holds the cache is not made";
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing")));
}

// Traced: 550 by 400 at size 256 gives 256 wide and 400*256/550 = 186 high. 400 by 550 at 128
// gives 93 by 128. 16000 by 4 keeps at least 1 pixel of height, and 0 by 0 gives a square.
// 0xCC6633 becomes #3366cc, so the low byte is red, and no colour gives an empty string.
TEST(ThumbnailCache, PicturesKeepTheStageProportionsAndColour)
{
    struct Case {
        quint32 width, height;
        std::optional<quint32> colour;
        int size;
        PictureShape shape;
    } const cases[] = {
        {550, 400, 0xCC6633, 256, {256, 186, "#3366cc"}},
        {400, 550, std::nullopt, 128, {93, 128, ""}},
        {16000, 4, 0x000000, 256, {256, 1, "#000000"}},
        {0, 0, 0xFFFFFF, 128, {128, 128, "#ffffff"}},
    };
    for (const Case& c : cases) {
        MovieProperties movie;
        movie.width = c.width;
        movie.height = c.height;
        movie.backgroundColour = c.colour;
        const PictureShape shape = pictureShape(movie, c.size);
        EXPECT_EQ(shape.width, c.shape.width);
        EXPECT_EQ(shape.height, c.shape.height);
        EXPECT_EQ(shape.colour, c.shape.colour);
    }
}
