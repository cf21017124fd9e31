/*
 * Tests FindCachedMovies end to end on a temporary home folder of fixture-built cache entries,
 * along with the naming helpers behind its rescue copies. The Cache helper writes entries where
 * the search looks, runs the search into a rescue folder under a second temporary folder, and
 * builds expected copy paths. The tests check which entries become rows, what the copies hold, how
 * names collide and repeat across searches, and that bad or foreign files are skipped. Through
 * snapshot, they also check that the searched folders are left untouched in both bytes and times.
 */
#include "browsercache/Rescue.h"
#include "browsercache/Search.h"

#include "support/CacheFixture.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

using namespace brindlex;
using namespace brindlex::test;

namespace {

// Every file below a folder with its bytes and modification time.
std::map<QString, std::pair<QByteArray, QDateTime>> snapshot(const QString& folder)
{
    // Keyed by full path, so two snapshots are equal only if the same files exist with the same
    // bytes and modification times. Hidden and system files count too, so a leftover of any kind
    // shows up.
    std::map<QString, std::pair<QByteArray, QDateTime>> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[path] = {TempDir::read(path), QFileInfo(path).lastModified()};
    }
    return files;
}

// Sorting makes the comparison independent of the order in which the search reports rows. Every
// row must also have an empty title.
std::vector<QString> sortedPaths(const MovieRows& rows)
{
    std::vector<QString> paths;
    for (const MovieRow& row : rows) {
        EXPECT_TRUE(row.title.isEmpty());
        paths.push_back(row.path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Movies that differ only in the red of their background, so each value gives distinct content and
// 256 values give 256 distinct movies.
QByteArray movieWithColour(quint8 red)
{
    SwfMovie movie;
    movie.tags = {SwfTag::setBackgroundColor(red, 0, 0), SwfTag::showFrame(), SwfTag::end()};
    return makeSwf(movie);
}

// home is the folder the search scans, and data holds the rescue folder. rescue is initialised
// from data, which works only because data is declared first.
struct Cache {
    TempDir home;
    TempDir data;
    QString rescue = data.file(QStringLiteral("Rescued"));

    // Stores the entry under the file name derived from its key, in the default entries folder
    // unless another is given.
    void firefox(const FirefoxEntry& e, const QString& folder = kFirefoxEntries)
    {
        home.write(folder + QLatin1Char('/') + firefoxEntryName(firefoxKey(e)), makeFirefoxEntry(e));
    }
    void chromium(const ChromiumEntry& e, const QString& folder = kChromiumEntries)
    {
        home.write(folder + QLatin1Char('/') + chromiumEntryName(e.keyPrefix + e.url), makeChromiumEntry(e));
    }
    // Starts each search from an empty row list, so the result holds only what that search
    // reported.
    MovieRows search() const
    {
        MovieRows rows;
        FindCachedMovies(home.path(), rescue, rows);
        return rows;
    }
    QString copy(const QString& name) const { return rescue + QLatin1Char('/') + name; }
};

} // namespace

// Movies are recognised by decoded content, not by address. The HTML page and the script give no
// rows even though one names a .swf file and the other holds a movie signature. Meanwhile, the
// entry whose address lacks .swf still gives play.swf.
TEST(BrowserCacheSearch, FindsMoviesOfEveryBrowserAndProfileByContent)
{
    Cache cache;
    const QByteArray a = movieWithColour(1), b = compressCws(movieWithColour(2)), c = movieWithColour(3);
    const QByteArray d = compressZws(movieWithColour(4)), e = movieWithColour(5);

    FirefoxEntry gz;
    gz.body = gzipBytes(a);
    gz.contentEncoding = "gzip";
    gz.url = "http://127.0.0.1:8765/games/Super%20Movie.swf?v=3";
    cache.firefox(gz);
    FirefoxEntry doomed;
    doomed.body = b;
    doomed.url = "https://example.org/play?id=7"; // no .swf in the address
    // Placed outside kFirefoxEntries, so entries there must be found as well.
    cache.home.write(QStringLiteral("mozilla/firefox/abc.other/cache2/doomed/1234567"), makeFirefoxEntry(doomed));
    FirefoxEntry page;
    page.body = "<html><embed src=Super%20Movie.swf></html>";
    page.url = "http://127.0.0.1:8765/games/index.html";
    cache.firefox(page);

    ChromiumEntry cr;
    cr.body = brotliBytes(c);
    cr.contentEncoding = "br";
    cr.url = "http://127.0.0.1:8765/x/Intro.SWF";
    cache.chromium(cr);
    ChromiumEntry profile;
    profile.body = d;
    profile.url = "http://127.0.0.1:8765/%E5%8A%A8%E7%94%BB/a%2Fb%3Fc.swf";
    cache.chromium(profile, QStringLiteral("chromium/Profile 1/Cache/Cache_Data"));
    ChromiumEntry chrome;
    chrome.body = zstdBytes(e);
    chrome.contentEncoding = "zstd";
    chrome.url = "http://127.0.0.1:8765/games/Super%20Movie.swf?v=4"; // same name, other movie
    cache.chromium(chrome, QStringLiteral("google-chrome/Default/Cache/Cache_Data"));
    ChromiumEntry script;
    script.body = gzipBytes("var x = 'FWS';");
    script.contentEncoding = "gzip";
    script.url = "http://127.0.0.1:8765/app.js";
    cache.chromium(script);
    // Files that are no entries at all, in the same folders.
    cache.home.write(kChromiumEntries + QStringLiteral("/index"), QByteArray(24, '\0'));
    cache.home.write(kChromiumEntries + QStringLiteral("/loose.swf"), a);
    cache.home.write(kFirefoxEntries + QStringLiteral("/../index"), a);

    const auto before = snapshot(cache.home.path());
    const MovieRows rows = cache.search();
    const std::vector<QString> expected = [&] {
        // Expected names show the derivation: percent escapes decoded, the second Super Movie
        // numbered, a missing extension added, an upper-case extension lowered, and escaped slash
        // and question mark turned into underscores.
        std::vector<QString> names = {cache.copy(QStringLiteral("Super Movie.swf")),
                                      cache.copy(QStringLiteral("Super Movie (2).swf")),
                                      cache.copy(QStringLiteral("play.swf")),
                                      cache.copy(QStringLiteral("Intro.swf")),
                                      cache.copy(QStringLiteral("a_b_c.swf"))};
        std::sort(names.begin(), names.end());
        return names;
    }();
    ASSERT_EQ(sortedPaths(rows), expected);
    // The two "Super Movie" copies hold the two movies, whichever came first.
    const QByteArray first = TempDir::read(cache.copy(QStringLiteral("Super Movie.swf")));
    const QByteArray second = TempDir::read(cache.copy(QStringLiteral("Super Movie (2).swf")));
    EXPECT_TRUE((first == a && second == e) || (first == e && second == a));
    EXPECT_EQ(TempDir::read(cache.copy(QStringLiteral("play.swf"))), b);
    EXPECT_EQ(TempDir::read(cache.copy(QStringLiteral("Intro.swf"))), c);
    EXPECT_EQ(TempDir::read(cache.copy(QStringLiteral("a_b_c.swf"))), d);
    // Only the copies are in the folder: no staging file is left behind.
    EXPECT_EQ(QDir(cache.rescue).entryList(QDir::Files | QDir::Hidden).size(), 5);
    EXPECT_EQ(snapshot(cache.home.path()), before);
}

// The same decoded content appears under three keys and both layouts, once gzipped. Copies are
// shared by content, so exactly one copy and one row result.
TEST(BrowserCacheSearch, TheSameMovieTwiceGivesOneCopyAndOneRow)
{
    Cache cache;
    const QByteArray movie = movieWithColour(9);
    FirefoxEntry plain;
    plain.body = movie;
    cache.firefox(plain);
    FirefoxEntry gz = plain;
    gz.body = gzipBytes(movie);
    gz.contentEncoding = "gzip";
    gz.keyTags = "O^partitionKey=%28http%2Cother.example%29,"; // the same file seen from another site
    cache.firefox(gz);
    ChromiumEntry cr;
    cr.body = movie;
    cr.url = "http://elsewhere.example/copy.swf";
    cache.chromium(cr);

    const MovieRows rows = cache.search();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(TempDir::read(rows[0].path), movie);
    EXPECT_EQ(QDir(cache.rescue).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// snapshot includes modification times, so an equal snapshot after the second search shows the
// copy was not written again. Equal rows show it is found and reused under the same numbered name.
TEST(BrowserCacheSearch, ASecondSearchReusesTheCopiesWithoutRewritingThem)
{
    Cache cache;
    FirefoxEntry e;
    e.body = movieWithColour(1);
    cache.firefox(e);
    // A file of other content already has the name: it is kept, the copy gets a number.
    cache.data.write(QStringLiteral("Rescued/Super Movie.swf"), "someone else's file");

    const MovieRows first = cache.search();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].path, cache.copy(QStringLiteral("Super Movie (2).swf")));
    EXPECT_EQ(TempDir::read(cache.copy(QStringLiteral("Super Movie.swf"))), "someone else's file");
    const auto afterFirst = snapshot(cache.rescue);

    const MovieRows second = cache.search();
    EXPECT_EQ(second, first);
    EXPECT_EQ(snapshot(cache.rescue), afterFirst);
}

// Only the good entry yields a row. The truncated half, the body without metadata, the entry with
// overwritten last bytes, the gzip that does not inflate, the entry with one flipped byte, the
// empty file and the folder all give nothing. Neither folder keeps any leftover.
TEST(BrowserCacheSearch, BadEntriesAreSkippedAndNothingIsLeftBehind)
{
    Cache cache;
    const QByteArray movie = movieWithColour(7);
    FirefoxEntry good;
    good.body = gzipBytes(movie);
    good.contentEncoding = "gzip";
    const QByteArray whole = makeFirefoxEntry(good);
    cache.firefox(good);
    cache.home.write(kFirefoxEntries + QStringLiteral("/TRUNCATED"), whole.left(whole.size() / 2));
    cache.home.write(kFirefoxEntries + QStringLiteral("/BEING-WRITTEN"), good.body); // body only, no metadata yet
    QByteArray outside = whole;
    outside.replace(outside.size() - 4, 4, QByteArray("\x00\xFF\xFF\x00", 4));
    cache.home.write(kFirefoxEntries + QStringLiteral("/OUTSIDE"), outside);
    FirefoxEntry badGzip = good;
    badGzip.body = "\x1F\x8B\x08\x00garbage-garbage-garbage";
    badGzip.url = "http://127.0.0.1/bad.swf";
    cache.firefox(badGzip);
    FirefoxEntry flippedBody = good;
    flippedBody.body = movie;
    flippedBody.contentEncoding.clear();
    flippedBody.url = "http://127.0.0.1/flipped.swf";
    QByteArray flipped = makeFirefoxEntry(flippedBody);
    flipped[20] = char(flipped[20] ^ 1);
    cache.home.write(kFirefoxEntries + QStringLiteral("/FLIPPED"), flipped);
    cache.home.write(kFirefoxEntries + QStringLiteral("/EMPTY"), {});
    QDir().mkpath(cache.home.file(kFirefoxEntries + QStringLiteral("/a-folder")));

    const auto before = snapshot(cache.home.path());
    const MovieRows rows = cache.search();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(TempDir::read(rows[0].path), movie);
    // The only name is the one from the fixture's default address, so the bad entries produced no
    // copies, numbered or not.
    EXPECT_EQ(QDir(cache.rescue).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Super Movie.swf")});
    EXPECT_EQ(snapshot(cache.home.path()), before);
}

// A missing home folder leaves the prefilled row in place and does not create the rescue folder.
TEST(BrowserCacheSearch, NoCacheGivesNoRowsAndNoFolder)
{
    Cache cache;
    MovieRows rows = {{QStringLiteral("kept"), QStringLiteral("/x.swf")}};
    FindCachedMovies(cache.home.file(QStringLiteral("missing")), cache.rescue, rows);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(cache.rescue));
}

// Writes 50000 entry files with 40-digit hex names; every hundredth, at i = 0, 100, …, 49900, is a
// movie. Colours follow movies % 256, so the movie written at i = 25600 is movie 256 and repeats
// movie 0.
TEST(BrowserCacheSearch, FiftyThousandEntries)
{
    Cache cache;
    FirefoxEntry page;
    page.body = QByteArray(900, 'h');
    const QByteArray pageEntry = makeFirefoxEntry(page);
    QDir().mkpath(cache.home.file(kFirefoxEntries));
    int movies = 0;
    for (int i = 0; i < 50000; ++i) {
        const QString name = cache.home.file(kFirefoxEntries + QStringLiteral("/%1").arg(i, 40, 16, QLatin1Char('0')));
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (i % 100 == 0) {
            FirefoxEntry e;
            e.body = movieWithColour(quint8(movies % 256));
            e.url = "http://127.0.0.1/m" + QByteArray::number(movies++) + ".swf";
            f.write(makeFirefoxEntry(e));
        } else {
            f.write(pageEntry);
        }
    }
    // 500 movies, but only 256 distinct contents.
    EXPECT_EQ(cache.search().size(), 256u);
}

// Each case shows how RescueFileName turns an address into a file name. Escapes are decoded;
// separators, control and reserved characters become underscores; a ".." segment or an empty
// address falls back to movie.swf. A host is used when there is no path segment, trailing dots and
// spaces are trimmed, and .swf is ensured.
TEST(BrowserCacheSearch, RescueFileNames)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"http://h/games/Super%20Movie.swf?v=3", QStringLiteral("Super Movie.swf")},
        {"http://h/Intro.SWF", QStringLiteral("Intro.swf")},
        {"http://h/play", QStringLiteral("play.swf")},
        {"http://h/a%2F..%2F..%2Fetc%2Fpasswd", QStringLiteral("a_.._.._etc_passwd.swf")},
        {"http://h/..", QStringLiteral("movie.swf")},
        {"http://h/%2E%2E", QStringLiteral("movie.swf")},
        {"http://h/x%00y%0A.swf", QStringLiteral("x_y_.swf")},
        {"http://h/c:%5Cwin*%3F%22%3C%3E%7C.swf", QStringLiteral("c__win______.swf")},
        {"http://h/%E5%8A%A8%E7%94%BB.swf", QStringLiteral("动画.swf")},
        {"http://example.org:8080/", QStringLiteral("example.org.swf")},
        {"", QStringLiteral("movie.swf")},
        {"http://h/trailing.%20.", QStringLiteral("trailing.swf")},
    };
    for (const auto& [url, name] : cases)
        EXPECT_EQ(RescueFileName(url), name) << url.toStdString();
    // A 400-character segment must be shortened so that even with number 9999 the encoded name
    // fits in 255 bytes, while still ending in .swf.
    const QString longName = RescueFileName("http://h/" + QByteArray(400, 'a') + ".swf");
    EXPECT_LE(QFile::encodeName(NumberedFileName(longName, 9999)).size(), 255);
    EXPECT_TRUE(longName.endsWith(QLatin1String(".swf")));
    // Number 1 leaves the name as it is; higher numbers go in parentheses before the extension.
    EXPECT_EQ(NumberedFileName(QStringLiteral("a.swf"), 1), QStringLiteral("a.swf"));
    EXPECT_EQ(NumberedFileName(QStringLiteral("a.swf"), 3), QStringLiteral("a (3).swf"));
}

// An absolute XDG_DATA_HOME is used directly, and a relative one falls back to the home folder's
// .local/share. XDG_CACHE_HOME plays no part. The saved values are restored even after a failed
// EXPECT; null ones are unset rather than set empty.
TEST(BrowserCacheSearch, RescueFolderFollowsXdg)
{
    const QByteArray data = qgetenv("XDG_DATA_HOME"), cache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_DATA_HOME", "/data/home");
    qputenv("XDG_CACHE_HOME", "/cache/home");
    EXPECT_EQ(RescueFolder(), QStringLiteral("/data/home/Brindlex/Rescued/"));
    qputenv("XDG_DATA_HOME", "relative");
    qunsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(RescueFolder(), QDir::homePath() + QStringLiteral("/.local/share/Brindlex/Rescued/"));
    for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", data}, std::pair{"XDG_CACHE_HOME", cache}}) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}
