/*
 * Tests publishing a playlist as a static web site. SiteMovieNames turns file names into names
 * that are safe in addresses and unique. PlanPlaylistSite turns rows into a SitePlan of files to
 * copy, page rows and rows left out, following the files a movie loads or, on request, whole
 * folders. SitePageBytes renders the page, and WritePlaylistSite copies the player and the planned
 * files into the folder and returns the private ones. Most write checks compare every file below a
 * folder before and after.
 */
#include "playlist/PlaylistSite.h"
#include "playlist/SiteMovieFiles.h"

#include "platform/FileSystemName.h"
#include "support/ErrorOf.h"
#include "support/GameLayouts.h"
#include "support/MovieTree.h"
#include "support/MovieCode.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"
#include "support/WriteLimit.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace brindlex;
using brindlex::test::errorOf;
using brindlex::test::TempDir;

namespace {

ino_t inodeOf(const QString& path)
{
    struct stat info {};
    // The inode number tells whether a copy is the very file made by an earlier run; a failed stat
    // gives 0.
    return ::stat(encodeFileName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Everything below `root` but the player's files, which every site shares.
std::map<QString, QByteArray> siteFiles(const QString& root)
{
    auto files = TempDir::filesBelow(root);
    // Every site holds the player's files under ruffle/, so leaving them out keeps counts and
    // contents to what the plan put there.
    std::erase_if(files, [](const auto& entry) { return entry.first.startsWith(QLatin1String("ruffle/")); });
    return files;
}

// Movies to publish and a stand-in for the player's folder.
class PlaylistSiteTest : public ::testing::Test {
protected:
    TempDir dir;
    QString player;
    QString site;

    void SetUp() override
    {
        // Tests check that the script, the wasm file and the licence reach the site and that
        // placed.stamp does not.
        dir.write("player/ruffle.js", "player script");
        dir.write("player/core.ruffle.1.js", "core script");
        dir.write("player/1.wasm", "wasm");
        dir.write("player/LICENSE_MIT", "licence");
        dir.write("player/placed.stamp", "");
        player = dir.file("player");
        site = dir.file("www/site");
        // Only www is made; the site folder itself is left for WritePlaylistSite to create.
        QDir().mkpath(dir.file("www"));
    }
    // Writes a movie file below the test folder and returns its full path.
    QString movie(const QString& name, const QByteArray& bytes) const { return dir.write(name, bytes); }
    // The names in the site's parent folder: a failed run leaves no scratch folder behind.
    QStringList besideSite() const { return QDir(dir.file("www")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
};

} // namespace

TEST(SiteMovieNames, SafeForUrlsAndUnique)
{
    struct Case {
        const char* what;
        std::vector<QString> fileNames;
        std::vector<QString> names;
    };
    // Each run of characters other than letters, digits, '-', '_' and '.' becomes one '_'. Leading
    // dots and dashes go, and an empty stem becomes movie. Clashes ignore case: A.SWF becomes
    // A-2.swf, so the later a-2.swf, now taken, becomes a-2-2.swf. Stems are cut to 80 UTF-16
    // units, dropping a character that the cut would split in two.
    const Case cases[] = {
        {"plain", {"a.swf"}, {"a.swf"}},
        {"blanks and brackets", {"My Movie (final).SWF"}, {"My_Movie_final_.swf"}},
        {"letters of any script stay", {"动画 1.swf"}, {"动画_1.swf"}},
        {"markup and URL characters", {"a<b>&\"'%20#?.swf"}, {"a_b_20_.swf"}},
        {"no hidden file, no option", {"..hidden.swf", "-rf.swf"}, {"hidden.swf", "rf.swf"}},
        {"nothing left of the stem", {"<>.swf", ".swf", "?"}, {"movie.swf", "swf", "movie"}},
        {"bytes that are not UTF-8", {decodeFileName(QByteArray("\xff\xfe.swf"))}, {"movie.swf"}},
        {"one form of each letter", {QStringLiteral("e\u0301.swf")}, {QStringLiteral("\u00e9.swf")}},
        {"clashes, letter case ignored", {"a.swf", "A.SWF", "a.swf", "a-2.swf"}, {"a.swf", "A-2.swf", "a-3.swf", "a-2-2.swf"}},
        {"long names are cut", {QString(300, QLatin1Char('x')) + ".swf"}, {QString(80, QLatin1Char('x')) + ".swf"}},
        {"a cut never splits a character", {QString(79, QLatin1Char('x')) + QStringLiteral("𠀀𠀀.swf")},
         {QString(79, QLatin1Char('x')) + ".swf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SiteMovieNames(c.fileNames), c.names);
    }
}

// File systems count a name's bytes, not its characters: a name of 255 bytes
// in any script, numbered on a clash, stays well within them.
TEST(SiteMovieNames, LongNamesStayWithinTheFileSystemsBytes)
{
    for (const QString& letter : {QStringLiteral("x"), QStringLiteral("é"), QStringLiteral("动"), QStringLiteral("𠀀")}) {
        SCOPED_TRACE(letter.toStdString());
        QString stem;
        // Grows the stem to the most whole characters whose UTF-8 takes at most 251 bytes, so with
        // .swf the name is at most 255 bytes.
        while ((stem + letter).toUtf8().size() <= 251)
            stem += letter;
        const QString longest = stem + QStringLiteral(".swf");
        ASSERT_LE(longest.toUtf8().size(), 255);
        // A 4-byte letter is a surrogate pair in QString, so one QChar of it is no letter; y is
        // used in that case.
        const QString extension = QStringLiteral("x.") + QString(20, letter.at(0).isSurrogate() ? QChar(u'y') : letter.at(0));
        // The longest name twice and once upper-cased forces numbering on top of the cut, and the
        // last name has a long extension.
        const std::vector<QString> names = SiteMovieNames({longest, longest, longest.toUpper(), extension});
        for (const QString& name : names)
            EXPECT_LE(name.toUtf8().size(), 200) << name.toStdString();
        EXPECT_TRUE(names[1].endsWith(QStringLiteral("-2.swf")));
        EXPECT_NE(names[0], names[1]);
    }
}

// Names from a fuzzer's find: long runs of characters of 3 and 4 bytes, and
// bytes that are not UTF-8. Each copy name keeps to the rules.
TEST(SiteMovieNames, AFuzzersFindKeepsToTheRules)
{
    QFile find(QStringLiteral(BRINDLEX_FUZZ_FINDS "/site_page_fuzz/site-page-copy-names.bin"));
    ASSERT_TRUE(find.open(QIODevice::ReadOnly));
    std::vector<QString> fileNames;
    for (const QByteArray& line : find.readAll().split('\n'))
        fileNames.push_back(decodeFileName(line));
    const std::vector<QString> names = SiteMovieNames(fileNames);
    ASSERT_EQ(names.size(), fileNames.size());
    QSet<QString> folded;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-')));
        EXPECT_LE(name.toUtf8().size(), 200);
        for (const char32_t code : name.toUcs4())
            EXPECT_TRUE(QChar::isLetterOrNumber(code) || code == U'-' || code == U'_' || code == U'.') << int(code);
        // Case folding makes names that differ only in letter case count as clashes.
        EXPECT_FALSE(folded.contains(name.toCaseFolded()));
        folded.insert(name.toCaseFolded());
    }
}

TEST(SitePage, RowsLinkToTheirNumberAndEveryTextIsEscaped)
{
    // Titles carry markup, quotes, non-ASCII letters and %1-style placeholders, to show each is
    // escaped or kept literally rather than substituted.
    const QString page = QString::fromUtf8(SitePageBytes({{QStringLiteral("<b>Tom & \"Jerry\"</b>"), "a.swf"},
                                                          {QStringLiteral("动画"), QStringLiteral("动画.swf")},
                                                          {QStringLiteral("%1 %2"), "c.swf"}}));
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>\n"));
    EXPECT_TRUE(page.contains("<meta charset=\"utf-8\">"));
    EXPECT_TRUE(page.contains("<span class=\"para\">3</span> flash movie(s) in playlist."));
    // Links are numbered from 1, and the movie address is percent-encoded UTF-8, while the label
    // shows the title HTML-escaped.
    EXPECT_TRUE(page.contains("<li><a href=\"#1\" data-movie=\"movies/a.swf\">&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;</a></li>\n"
                              "<li><a href=\"#2\" data-movie=\"movies/%E5%8A%A8%E7%94%BB.swf\">动画</a></li>\n"
                              "<li><a href=\"#3\" data-movie=\"movies/c.swf\">%1 %2</a></li>\n</ol>"))
        << qPrintable(page);
    // Scripts and styles come from the folder itself, and the policy says so.
    EXPECT_TRUE(page.contains("<script src=\"site.js\" defer></script>\n<script src=\"ruffle/ruffle.js\" defer></script>"));
    EXPECT_TRUE(page.contains("Content-Security-Policy\" content=\"default-src 'self'; script-src 'self' 'wasm-unsafe-eval';"));
    EXPECT_FALSE(page.contains("<script>"));
    // Nothing is fetched from outside the folder: the icon is empty (no request
    // at all), and the one address is the note's, for a page opened from the disk.
    QStringList addresses;
    // Collects every src or href whose value starts with a scheme, which is every absolute address
    // on the page.
    for (const auto& match : QRegularExpression(R"((src|href)="[a-z]+:[^"]*")").globalMatch(page))
        addresses << match.captured();
    EXPECT_EQ(addresses, QStringList({R"(href="data:,")", R"(href="http://localhost:8000/")"}));
}

TEST_F(PlaylistSiteTest, PlanLeavesOutWhatCannotBeReadAndCopiesEachFileOnce)
{
    const QString a = movie("one/a.swf", "A");
    const QString otherA = movie("two/a.swf", "other A");
    // The name holds a byte that is not UTF-8, so the file is created with open() on the raw
    // bytes.
    const QString odd = dir.file(decodeFileName(QByteArray("odd\xff.swf")));
    ::close(::open(encodeFileName(odd).constData(), O_WRONLY | O_CREAT, 0644));
    QDir().mkpath(dir.file("folder.swf"));
    QFile::link(a, dir.file("link.swf"));
    // Rows mix a good file, a missing one, another file of the same name, a folder, the first file
    // by another path and by a link, the odd name, and an empty path.
    const MovieRows rows{{"", a},
                         {"", dir.file("missing.swf")},
                         {"Second A", otherA},
                         {"", dir.file("folder.swf")},
                         {"Again", dir.file("one/../one/a.swf")},
                         {"", dir.file("link.swf")},
                         {"", odd},
                         {"", ""}};
    const SitePlan plan = PlanPlaylistSite(rows);
    ::unlink(encodeFileName(odd).constData()); // Qt could not remove it with the folder

    // The same file reached by three paths is copied once, so only three files are planned; the
    // second a.swf takes a-2.swf.
    ASSERT_EQ(plan.movies.size(), 3u);
    EXPECT_EQ(plan.movies[0].source, a);
    EXPECT_EQ(plan.movies[0].name, "a.swf");
    EXPECT_EQ(plan.movies[1].source, otherA);
    EXPECT_EQ(plan.movies[1].name, "a-2.swf");
    EXPECT_EQ(plan.movies[2].name, "odd_.swf");
    // An empty title falls back to the name in the path as given, so the link row reads link.swf
    // while it copies a.swf. The odd byte shows as U+FFFD in the label.
    const std::vector<SiteRow> expected{{"a.swf", "a.swf"},
                                        {"Second A", "a-2.swf"},
                                        {"Again", "a.swf"},
                                        {"link.swf", "a.swf"},
                                        {QStringLiteral("odd\ufffd.swf"), "odd_.swf"}};
    ASSERT_EQ(plan.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan.rows[i].label, expected[i].label);
        EXPECT_EQ(plan.rows[i].movieName, expected[i].movieName);
    }
    // The missing file, the folder and the empty path are left out in row order; the empty path
    // counts as no such file.
    ASSERT_EQ(plan.leftOut.size(), 3u);
    EXPECT_EQ(plan.leftOut[0].row.path, dir.file("missing.swf"));
    EXPECT_EQ(plan.leftOut[0].reason, "no such file");
    EXPECT_EQ(plan.leftOut[1].reason, "not a file");
    EXPECT_EQ(plan.leftOut[2].reason, "no such file");
}

TEST_F(PlaylistSiteTest, WritesTheSiteAndBringsItUpToDate)
{
    const QString a = movie("a.swf", "movie A");
    const QString b = movie("sub/b.swf", "movie B");
    const QString c = movie("c.swf", "movie C");
    // Three movies, one of them in a subfolder; all copies go directly under movies/.
    SitePlan plan = PlanPlaylistSite({{"", a}, {"Bee", b}, {"", c}});
    (void)WritePlaylistSite(plan, site, player);

    auto files = TempDir::filesBelow(site);
    EXPECT_EQ(files["index.html"], SitePageBytes(plan.rows));
    EXPECT_TRUE(files["site.js"].contains("RufflePlayer"));
    EXPECT_TRUE(files["site.css"].contains("#ff9900"));
    EXPECT_TRUE(files[".brindlex-site"].startsWith("This folder is a playlist site"));
    EXPECT_EQ(files["movies/a.swf"], "movie A");
    EXPECT_EQ(files["movies/b.swf"], "movie B");
    EXPECT_EQ(files["ruffle/ruffle.js"], "player script");
    EXPECT_EQ(files["ruffle/1.wasm"], "wasm");
    EXPECT_EQ(files["ruffle/LICENSE_MIT"], "licence");
    EXPECT_FALSE(files.contains("ruffle/placed.stamp"));
    // The copy keeps its source's modification time; the second run below changes the content and
    // that time but not the size.
    EXPECT_EQ(QFileInfo(site + "/movies/a.swf").lastModified(), QFileInfo(a).lastModified());
    EXPECT_EQ(besideSite(), QStringList{"site"});

    // The user's own file stays; a movie no longer listed goes; an unchanged
    // copy is the same file, a changed movie is copied anew.
    dir.write("www/site/notes.txt", "mine");
    dir.write("www/site/drafts/next.txt", "my draft");
    // A run cut short left its full-size scratch folder beside the site.
    dir.write("www/.site.new-cut/movies/big.swf", QByteArray(64 * 1024, 'b'));
    const ino_t copyOfA = inodeOf(site + "/movies/a.swf");
    // The same size, so size alone cannot show that the movie changed.
    dir.write("sub/b.swf", "movie b"); // same size
    QFile(b).setFileTime(QFileInfo(b).lastModified().addSecs(5), QFileDevice::FileModificationTime);
    plan = PlanPlaylistSite({{"", b}, {"", a}});
    (void)WritePlaylistSite(plan, site, player);

    files = TempDir::filesBelow(site);
    EXPECT_EQ(files["index.html"], SitePageBytes(plan.rows));
    EXPECT_EQ(files["notes.txt"], "mine");
    EXPECT_EQ(files["drafts/next.txt"], "my draft");
    EXPECT_EQ(files["movies/b.swf"], "movie b");
    EXPECT_FALSE(files.contains("movies/c.swf"));
    EXPECT_EQ(inodeOf(site + "/movies/a.swf"), copyOfA);
    // The scratch folder left by the cut run is gone as well, leaving only the site.
    EXPECT_EQ(besideSite(), QStringList{"site"});
}

TEST_F(PlaylistSiteTest, OddFolderNamesAndAnEmptyFolderAreFine)
{
    const SitePlan plan = PlanPlaylistSite({{"", movie("a.swf", "A")}});
    // A site folder whose name holds a byte that is not UTF-8 and a blank.
    const QString odd = dir.file("www/") + decodeFileName(QByteArray("s\xff te"));
    (void)WritePlaylistSite(plan, odd, player);
    // Checked with access() on the raw bytes, as the name does not decode cleanly.
    EXPECT_EQ(::access(encodeFileName(odd + "/movies/a.swf").constData(), R_OK), 0);
    ::rename(encodeFileName(odd).constData(), QFile::encodeName(dir.file("www/odd")).constData()); // for Qt to remove
    // Written again through a link to it: the folder it points to is the site.
    QFile::link(dir.file("www/empty"), dir.file("www/link"));
    QDir().mkpath(dir.file("www/empty"));
    (void)WritePlaylistSite(plan, dir.file("www/link"), player);
    // The link stays a link: the site is written into the folder it points to, not in its place.
    EXPECT_TRUE(QFileInfo(dir.file("www/link")).isSymLink());
    EXPECT_TRUE(QFile::exists(dir.file("www/empty/index.html")));
}

TEST_F(PlaylistSiteTest, RefusalsLeaveEverythingAsItWas)
{
    const QString a = movie("a.swf", "movie A");
    const SitePlan plan = PlanPlaylistSite({{"", a}});
    (void)WritePlaylistSite(plan, site, player);
    const auto before = TempDir::filesBelow(dir.path());
    const QString file = dir.write("www/file", "a file");
    const QString foreign = dir.write("www/foreign/keep.txt", "keep");
    const auto beforeAll = TempDir::filesBelow(dir.path());

    struct Case {
        const char* what;
        QString folder;
        QString player;
        QString error;
    };
    // Four refusals: the target is a file, or a folder with files but no site, or the player
    // folder does not exist, or the site's parent is missing.
    const Case cases[] = {
        {"a file", file, player, file + " is not a folder"},
        {"a folder of other files", dir.file("www/foreign"), player,
         dir.file("www/foreign") + " holds files but no playlist site; give a new or empty folder"},
        {"no player", site, dir.file("noplayer"), "The player's files are missing from " + dir.file("noplayer")},
        {"a missing parent", dir.file("www/none/site"), player, "Unable to write to " + dir.file("www/none/site")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf([&] { (void)WritePlaylistSite(plan, c.folder, c.player); }), c.error);
        // Each refusal comes before anything is written, so the whole test tree matches the
        // snapshot taken before.
        EXPECT_EQ(TempDir::filesBelow(dir.path()), beforeAll);
    }
    // The two obstacles are removed so the earlier snapshot applies again.
    QFile::remove(file);
    QDir(dir.file("www/foreign")).removeRecursively();
    EXPECT_EQ(besideSite(), QStringList{"site"});

    // Without its owner's write bit the site, or the folder around it, refuses.
    for (const QString& readOnly : {site, dir.file("www")}) {
        SCOPED_TRACE(readOnly.toStdString());
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(errorOf([&] { (void)WritePlaylistSite(plan, site, player); }), "Unable to write to " + site);
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // With the bit given back, the tree must equal the snapshot taken before the obstacles:
        // nothing was written or left behind.
        EXPECT_EQ(TempDir::filesBelow(dir.path()), before);
    }
}

TEST_F(PlaylistSiteTest, AFullDiskLeavesTheOldSite)
{
    const SitePlan small = PlanPlaylistSite({{"", movie("a.swf", "movie A")}});
    (void)WritePlaylistSite(small, site, player);
    const auto before = TempDir::filesBelow(site);

    // The new plan needs a 64 KiB copy, beyond the 16 KiB write limit set below, so the write
    // fails at big.swf.
    const SitePlan big = PlanPlaylistSite({{"", movie("a.swf", "movie A")}, {"", movie("big.swf", QByteArray(64 * 1024, 'b'))}});
    {
        const test::WriteLimit limit(16 * 1024);
        EXPECT_TRUE(errorOf([&] { (void)WritePlaylistSite(big, site, player); }).startsWith("Unable to write to " + site + "/movies/big.swf: "));
    }
    EXPECT_EQ(TempDir::filesBelow(site), before);
    EXPECT_EQ(besideSite(), QStringList{"site"});
    // The five files left are index.html, site.js, site.css, the marker file and movies/a.swf.
    EXPECT_EQ(siteFiles(site).size(), 5u);
}

namespace {

// A movie whose first frame loads `names` (by loadMovieNum, so the names
// are pushed strings followed by GetURL2).
QByteArray loaderMovie(const std::vector<QByteArray>& names)
{
    // One load is added for each name, in order, making the action bytes of the movie's first
    // frame.
    QByteArray actions;
    for (const QByteArray& name : names)
        actions += brindlex::test::code::loadMovie(name);
    brindlex::test::SwfMovie movie;
    movie.tags = {{12, actions + QByteArray(1, '\0')}, brindlex::test::SwfTag::showFrame(), brindlex::test::SwfTag::end()};
    return brindlex::test::makeSwf(movie);
}

std::map<QString, QString> namesBySource(const SitePlan& plan)
{
    // Maps each planned file's source path to its name in the site, so whole plans compare at
    // once.
    std::map<QString, QString> names;
    for (const SiteMovie& movie : plan.movies)
        names[movie.source] = movie.name;
    return names;
}

} // namespace

TEST_F(PlaylistSiteTest, AMovieGoesWithTheFilesItLoadsInTheirLayout)
{
    const QString child = movie("game/level2.swf", loaderMovie({"data/level3.swf"}));
    // The loader names a movie that loads a further file, a data file, a missing file, a path out
    // of the game's folder, and a name with a query.
    const QString loader = movie("game/loader.swf", loaderMovie({"level2.swf", "data/config.xml", "missing.swf",
                                                                 "../secret.txt", "music/song.mp3?v=2"}));
    movie("game/data/config.xml", "<config/>");
    movie("game/data/level3.swf", "FWS level 3");
    movie("game/music/song.mp3", "ID3");
    movie("secret.txt", "outside the game's folder");
    movie("game/unused.png", "not named by any code");
    const QString single = movie("other/single.swf", loaderMovie({}));
    // A second movie of the same folder shares its folder in the site.
    const QString second = movie("game/second.swf", loaderMovie({"data/config.xml"}));

    const SitePlan plan = PlanPlaylistSite({{"", loader}, {"", single}, {"", child}, {"", second}});
    // Files keep their place relative to the first movie's folder, named game in the site. The
    // query is dropped from the song's name. The missing file, the file outside and the unnamed
    // png are not planned.
    const std::map<QString, QString> expected{
        {loader, "game/loader.swf"},
        {single, "single.swf"},
        {child, "game/level2.swf"},
        {second, "game/second.swf"},
        {dir.file("game/data/config.xml"), "game/data/config.xml"},
        {dir.file("game/data/level3.swf"), "game/data/level3.swf"}, // loaded by the loaded movie
        {dir.file("game/music/song.mp3"), "game/music/song.mp3"},
    };
    EXPECT_EQ(namesBySource(plan), expected);
    EXPECT_EQ(plan.movies.size(), expected.size()); // each file once
    ASSERT_EQ(plan.rows.size(), 4u);
    EXPECT_EQ(plan.rows[0].movieName, "game/loader.swf");
    EXPECT_EQ(plan.rows[0].movieFolder, "game");
    // No address named a host, so the row has no host list.
    EXPECT_TRUE(plan.rows[0].hosts.isEmpty());
    EXPECT_EQ(plan.rows[1].movieName, "single.swf");
    EXPECT_EQ(plan.rows[1].movieFolder, "");

    (void)WritePlaylistSite(plan, site, player);
    const auto files = siteFiles(site);
    EXPECT_EQ(files.at("movies/game/data/config.xml"), "<config/>");
    EXPECT_EQ(files.at("movies/game/music/song.mp3"), "ID3");
    EXPECT_EQ(files.count("movies/game/missing.swf") + files.count("movies/secret.txt") + files.count("movies/game/unused.png"), 0u);
    const QString page = QString::fromUtf8(files.at("index.html"));
    // A movie in a folder gets data-base pointing at that folder, so its relative loads resolve; a
    // movie at the top gets none.
    EXPECT_TRUE(page.contains(R"(<a href="#1" data-movie="movies/game/loader.swf" data-base="movies/game/">)")) << qPrintable(page);
    EXPECT_TRUE(page.contains(R"(<a href="#2" data-movie="movies/single.swf">)"));
}

TEST_F(PlaylistSiteTest, AMovieOfASiteDumpTakesTheDumpWithItsHostFolders)
{
    // The movie sits in a folder named like a host inside a dump folder. It asks for absolute
    // addresses on that host and on others, one that climbs out of the host by '..', and a
    // relative name.
    const QString start = movie("dump/games.example.org/arcade/start.swf",
                                loaderMovie({"http://games.example.org/arcade/data/child.swf",
                                             "http://games.example.org/shared/lib.swf", "http://games.example.org/../x.swf",
                                             "http://cdn.example.org/pics/a.png", "http://elsewhere.example.org/b.swf",
                                             "local.xml"}));
    movie("dump/games.example.org/arcade/data/child.swf", "FWS child");
    movie("dump/games.example.org/shared/lib.swf", "FWS lib");
    movie("dump/games.example.org/arcade/local.xml", "<local/>");
    movie("dump/cdn.example.org/pics/a.png", "png");
    movie("dump/x.swf", "outside the host");
    movie("dump/elsewhere.example.org/b.swf", "a host the movie never names whole");

    const SitePlan plan = PlanPlaylistSite({{"Start", start}});
    const std::map<QString, QString> expected{
        {start, "dump/games.example.org/arcade/start.swf"},
        {dir.file("dump/games.example.org/arcade/data/child.swf"), "dump/games.example.org/arcade/data/child.swf"},
        {dir.file("dump/games.example.org/shared/lib.swf"), "dump/games.example.org/shared/lib.swf"},
        {dir.file("dump/games.example.org/arcade/local.xml"), "dump/games.example.org/arcade/local.xml"},
        {dir.file("dump/cdn.example.org/pics/a.png"), "dump/cdn.example.org/pics/a.png"},
        {dir.file("dump/elsewhere.example.org/b.swf"), "dump/elsewhere.example.org/b.swf"},
    };
    // Each absolute address maps to the matching host folder in the dump; the one that climbs out
    // of its host is not planned.
    EXPECT_EQ(namesBySource(plan), expected);
    ASSERT_EQ(plan.rows.size(), 1u);
    EXPECT_EQ(plan.rows[0].movieFolder, "dump/games.example.org/arcade");
    // Hosts are listed in the order the movie names them, and the folder that holds the host
    // folders becomes the mirror.
    EXPECT_EQ(plan.rows[0].hosts, QStringList({"games.example.org", "cdn.example.org", "elsewhere.example.org"}));
    EXPECT_EQ(plan.rows[0].mirrorFolder, "dump");

    const QString page = QString::fromUtf8(SitePageBytes(plan.rows));
    EXPECT_TRUE(page.contains(R"(data-movie="movies/dump/games.example.org/arcade/start.swf" )"
                              R"(data-base="movies/dump/games.example.org/arcade/" data-mirror="movies/dump/" )"
                              R"(data-hosts="games.example.org cdn.example.org elsewhere.example.org">Start</a>)"))
        << qPrintable(page);
}

TEST_F(PlaylistSiteTest, FolderNamesInTheSiteAreSafeAndUniqueButNamesInsideThemAreKept)
{
    // Two folders of one name, a folder name that needs escaping, and a
    // loaded file whose name must stay as the movie asks for it.
    const QString a = movie("x/game/a.swf", loaderMovie({"My Song.mp3"}));
    const QString b = movie("y/game/b.swf", loaderMovie({"b.xml"}));
    const QString c = movie("z/<odd> name/c.swf", loaderMovie({"c.xml"}));
    // A file named game at the top takes the name game first, so the two game folders become
    // game-2 and game-3 in row order.
    const QString game = movie("game", "a movie file with no extension");
    movie("x/game/My Song.mp3", "song");
    movie("y/game/b.xml", "b");
    movie("z/<odd> name/c.xml", "c");
    const SitePlan plan = PlanPlaylistSite({{"", game}, {"", a}, {"", b}, {"", c}});
    const std::map<QString, QString> names = namesBySource(plan);
    EXPECT_EQ(names.at(game), "game");
    EXPECT_EQ(names.at(a), "game-2/a.swf");
    // The loaded file keeps its blank, since the movie asks for it by that exact name.
    EXPECT_EQ(names.at(dir.file("x/game/My Song.mp3")), "game-2/My Song.mp3");
    EXPECT_EQ(names.at(b), "game-3/b.swf");
    // In the folder's name the markup characters and blank collapse into runs of '_'.
    EXPECT_EQ(names.at(c), "_odd_name/c.swf");
    const QString page = QString::fromUtf8(SitePageBytes(plan.rows));
    EXPECT_TRUE(page.contains(R"(data-movie="movies/game-2/a.swf" data-base="movies/game-2/")"));

    (void)WritePlaylistSite(plan, site, player);
    EXPECT_EQ(TempDir::read(site + "/movies/game-2/My Song.mp3"), "song");
}

TEST_F(PlaylistSiteTest, WholeFoldersCopyEveryRegularFileInsideAndRefuseAHugeOne)
{
    const QString a = movie("game/a.swf", loaderMovie({}));
    movie("game/levels/built-at-run-time-1.swf", "FWS 1");
    movie("game/.hidden/h.txt", "h");
    movie("game/.htaccess", "a web server's settings");
    movie("outside/secret.txt", "secret");
    QFile::link(dir.file("outside"), dir.file("game/outside-link"));
    QFile::link(dir.file("outside/secret.txt"), dir.file("game/secret-link.txt"));
    QFile::link(dir.file("game/levels/built-at-run-time-1.swf"), dir.file("game/inside-link.swf"));
    ::mkfifo(encodeFileName(dir.file("game/pipe.swf")).constData(), 0600);

    // Without the option, nothing named: the movie goes alone.
    EXPECT_EQ(PlanPlaylistSite({{"", a}}).movies.size(), 1u);

    // With whole folders the plan takes every regular file below the movie's folder, including one
    // reached by a link that stays inside. Hidden entries, links leading out and the pipe are left
    // out.
    const SitePlan plan = PlanPlaylistSite({{"", a}}, true);
    const std::map<QString, QString> expected{
        {a, "game/a.swf"},
        {dir.file("game/levels/built-at-run-time-1.swf"), "game/levels/built-at-run-time-1.swf"},
        {dir.file("game/inside-link.swf"), "game/inside-link.swf"},
    };
    EXPECT_EQ(namesBySource(plan), expected);

    // A folder over the cap is a clear error before anything is written.
    QDir().mkpath(dir.file("big"));
    // One file more than the cap, plus the movie itself, puts the folder over the cap.
    for (int i = 0; i <= kMaxWholeFolderFiles; ++i)
        ::close(::open(encodeFileName(dir.file("big/f" + QString::number(i))).constData(), O_WRONLY | O_CREAT, 0644));
    const QString big = movie("big/movie.swf", loaderMovie({}));
    EXPECT_EQ(errorOf([&] { (void)PlanPlaylistSite({{"", big}}, true); }),
              dir.file("big") + " holds more than 20000 files or 2 GiB, too much to copy whole; publish it without "
                                "--whole-folders");
}

// Every layout published at once, named files and whole folders: the site
// holds each file the rules find for a movie, and none of the user's own.
TEST_F(PlaylistSiteTest, TheLayoutsPublishWhatTheRulesFindAndNothingOfTheUsers)
{
    const brindlex::test::GameLayouts layouts;
    MovieRows rows;
    for (const QString& movie : layouts.movies())
        rows.push_back({"", movie});
    // Both modes publish into the same site, the second run updating what the first wrote.
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole folders" : "named files");
        const SitePlan plan = PlanPlaylistSite(rows, whole, site);
        (void)WritePlaylistSite(plan, site, player);
        QSet<QByteArray> published;
        for (const auto& [name, bytes] : siteFiles(site))
            published.insert(bytes);
        // The check is by contents, so a private file published under any name is caught.
        for (const QByteArray& file : brindlex::test::GameLayouts::privateFiles())
            EXPECT_FALSE(published.contains(file)) << file.constData();
        for (const brindlex::test::LayoutRequest& c : brindlex::test::GameLayouts::requests()) {
            // Only requests naming a file with an extension and not starting with // are expected
            // to be found by the rules.
            if (c.file && QByteArray(c.request).contains('.') && !QByteArray(c.request).startsWith("//"))
                EXPECT_TRUE(published.contains(c.file)) << c.movie << " asks for " << c.request;
        }
        // Nothing hidden is published except the site's marker file.
        for (const auto& [name, bytes] : siteFiles(site))
            EXPECT_FALSE(name.contains(QLatin1String("/.")) && !name.endsWith(QLatin1String(kSiteMarkerName)))
                << qPrintable(name);
    }
}

// The plan names a file; what lies there when the copy is made may be
// another file, or a link to one: then nothing is published.
TEST_F(PlaylistSiteTest, AFileSwappedBetweenPlanAndCopyIsNotPublished)
{
    const QString loader = movie("game/loader.swf", loaderMovie({"level2.swf", "data/level3.swf"}));
    movie("game/level2.swf", "FWS level 2");
    movie("game/data/level3.swf", "FWS level 3");
    movie("private/level2.swf", "private");
    movie("private/data/level3.swf", "private");
    // Raw file-system names, used with rename and symlink below.
    const QByteArray game = encodeFileName(dir.file("game"));
    const QByteArray privateFolder = encodeFileName(dir.file("private"));

    SitePlan plan = PlanPlaylistSite({{"", loader}});
    ASSERT_EQ(plan.movies.size(), 3u);
    // The private file is moved over the planned level2.swf after planning, so that path no longer
    // holds the file that was planned.
    ASSERT_EQ(::rename((privateFolder + "/level2.swf").constData(), (game + "/level2.swf").constData()), 0);
    EXPECT_EQ(errorOf([&] { (void)WritePlaylistSite(plan, site, player); }),
              dir.file("game/level2.swf") + " is no longer the file found when the site was planned (replaced, moved or "
                                            "linked elsewhere); nothing was published");
    // Nothing is left beside the site, not even a scratch folder, and no site was made.
    EXPECT_TRUE(besideSite().isEmpty());

    movie("game/level2.swf", "FWS level 2");
    plan = PlanPlaylistSite({{"", loader}});
    ASSERT_EQ(::rename((game + "/data").constData(), (game + "/data.old").constData()), 0);
    // The data folder is now a link to the private folder, so the planned level3.swf path leads
    // somewhere else.
    ASSERT_EQ(::symlink("../private/data", (game + "/data").constData()), 0);
    EXPECT_TRUE(errorOf([&] { (void)WritePlaylistSite(plan, site, player); }).contains("nothing was published"));
    EXPECT_TRUE(besideSite().isEmpty());
}

TEST_F(PlaylistSiteTest, ACopyIsNoMoreReadableThanItsFileAndThePrivateOnesAreNamed)
{
    const QString loader = movie("game/loader.swf", loaderMovie({"save.xml", "level2.swf"}));
    const QString save = movie("game/save.xml", "<private/>");
    movie("game/level2.swf", "FWS");
    ASSERT_EQ(::chmod(encodeFileName(save).constData(), 0600), 0);
    ASSERT_EQ(::chmod(encodeFileName(loader).constData(), 0640), 0);
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        return ::stat(encodeFileName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0u;
    };
    // A umask of 022 would make new files 0644; the copies must still be no wider than their
    // sources.
    const mode_t old = ::umask(022);
    // Twice: the second run links the first run's copies, and they must be no wider either.
    for (int run = 0; run < 2; ++run) {
        const QStringList privateFiles = WritePlaylistSite(PlanPlaylistSite({{"", loader}}), site, player);
        // The loader and the save file lack read for others and are returned as private;
        // level2.swf, at 0644, is not.
        EXPECT_EQ(privateFiles, QStringList({loader, save}));
        EXPECT_EQ(modeOf(site + "/movies/game/save.xml"), 0600u);
        EXPECT_EQ(modeOf(site + "/movies/game/loader.swf"), run == 0 ? 0640u : 0600u);
        EXPECT_EQ(modeOf(site + "/movies/game/level2.swf"), 0644u);
        // The loader is narrowed to 0600 between runs, to check that the copy reused from the
        // first run is narrowed too.
        ASSERT_EQ(::chmod(encodeFileName(loader).constData(), 0600), 0);
    }
    ::umask(old);
}

// A chain of folders each holding two links to the next, a published site and
// the site being written inside the game's folder, a link to a hidden folder:
// the walk takes each real folder once and none of these.
TEST_F(PlaylistSiteTest, WholeFoldersWalkEachRealFolderOnceAndLeaveOutSitesAndLinks)
{
    std::vector<QByteArray> lines = {"game/a.swf", "game/b.swf", "game/levels/1.swf", "game/.git/config",
                                     "game/visible_git -> .git", "game/old-site/.brindlex-site", "game/old-site/movies/x.swf"};
    // Each folder's two links lead to the next, so a walk that followed them would meet d24 2^24
    // times; end.txt is expected once, under its own path.
    for (int depth = 0; depth < 24; ++depth) {
        const QByteArray here = "game/chain/d" + QByteArray::number(depth);
        const QByteArray next = "../d" + QByteArray::number(depth + 1);
        lines.push_back(here + "/a -> " + next);
        lines.push_back(here + "/b -> " + next);
    }
    lines.push_back("game/chain/d24/end.txt");
    brindlex::test::buildTree(encodeFileName(dir.path()), lines);
    const QString a = dir.file("game/a.swf");
    const QString b = dir.file("game/b.swf");
    dir.write("game/a.swf", loaderMovie({}));
    dir.write("game/b.swf", loaderMovie({}));
    // The site goes inside the game folder being copied, so a walk that took it would copy each
    // run's site into the next.
    const QString inGame = dir.file("game/www");

    qint64 firstSize = -1;
    for (int run = 0; run < 3; ++run) {
        const SitePlan plan = PlanPlaylistSite({{"", a}, {"", b}}, true, inGame);
        std::set<QString> names;
        for (const SiteMovie& file : plan.movies)
            names.insert(file.name);
        // The hidden .git, the link to it, and old-site, which holds a site marker, are not
        // planned.
        EXPECT_EQ(names, (std::set<QString>{"game/a.swf", "game/b.swf", "game/levels/1.swf", "game/chain/d24/end.txt"}));
        (void)WritePlaylistSite(plan, inGame, player);
        qint64 size = 0;
        for (const auto& [name, bytes] : TempDir::filesBelow(inGame))
            size += bytes.size();
        if (firstSize < 0)
            firstSize = size;
        // The site's size stays the same over three runs, so no run copied the site into itself.
        EXPECT_EQ(size, firstSize) << "run " << run;
    }
}
