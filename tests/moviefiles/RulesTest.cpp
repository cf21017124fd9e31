/*
 * Checks the rules that turn a name a movie asks for into a file on disk. resolveMovieFile answers
 * each request with an outcome, a refusal reason and, when the file is found, its resolved path.
 * openMovieFile checks that answer again against the file as it stands when opened, and updates
 * the answer when it fails. The fixture builds one scratch tree with links, a FIFO, a folder and a
 * name that is not UTF-8, and the table-driven cases all go through check. The last two tests
 * cover MovieFileRequestLog, which lists each requested name once up to a cap, and the summary
 * text built from it through a message lookup.
 */
#include "moviefiles/RequestLog.h"
#include "moviefiles/Rules.h"

#include "platform/FileSystemName.h"
#include "support/TempDir.h"

#include <QDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace brindlex;
using brindlex::test::TempDir;

namespace {

using O = MovieFileOutcome;
using R = MovieFileRefusal;

// Gives each outcome a word, so a failing EXPECT_STREQ prints a readable name instead of an enum
// number; any value other than Found and Missing reads as refused.
const char* outcomeName(O o)
{
    return o == O::Found ? "found" : o == O::Missing ? "missing" : "refused";
}

// A movie folder with neighbours, a site dump and things a movie must not reach:
//   outside/secret.txt
//   site/loader.swf, child.swf, data/config.xml, "sp ace.swf", "\xff.swf" (not UTF-8)
//   site/out -> ../outside (a link out), site/in -> data (a link in), site/abs-in -> <abs>/site/data
//   site/zero.swf -> /dev/zero, site/pipe.swf (FIFO), site/dir.swf/ (a folder)
//   dump/games.example.org/arcade/start.swf, arcade/data/child.swf, top.swf
//   dump/games.example.org:8080/p.swf, dump/cdn.example.net/lib.swf
class MovieFileRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Written first, so the links below have a real target outside the movie's folder.
        dir.write("outside/secret.txt", "secret");
        // The requesting movie for the relative cases; its folder, site, is the boundary those
        // names must stay in.
        movie = dir.write("site/loader.swf", "FWS");
        dir.write("site/child.swf", "FWS child");
        dir.write("site/data/config.xml", "<x/>");
        dir.write("site/sp ace.swf", "FWS");
        // The site folder's path as bytes, so a name that is not UTF-8 can be joined on and handed
        // straight to the POSIX calls.
        const QByteArray site = encodeFileName(dir.file("site"));
        // The single byte 0xff is not valid UTF-8, so this file is written with open() on raw
        // bytes rather than through a QString path.
        writeBytes(site + "/\xff.swf", "FWS");
        // A relative link whose text climbs out of site; following site/out lands in outside/.
        ASSERT_EQ(::symlink("../outside", (site + "/out").constData()), 0);
        ASSERT_EQ(::symlink("data", (site + "/in").constData()), 0);
        // An absolute link that still ends inside site, so the rules must judge where a link ends,
        // not how its target is spelled.
        ASSERT_EQ(::symlink((site + "/data").constData(), (site + "/abs-in").constData()), 0);
        // Links to a device and to a system file; the cases expect both refused as LinkOutside,
        // whatever they would read.
        ASSERT_EQ(::symlink("/dev/zero", (site + "/zero.swf").constData()), 0);
        ASSERT_EQ(::symlink("/etc/passwd", (site + "/passwd.swf").constData()), 0);
        // A FIFO has no writer here, so opening it for reading could wait forever; the cases
        // expect it refused as NotRegularFile.
        ASSERT_EQ(::mkfifo((site + "/pipe.swf").constData(), 0600), 0);
        ASSERT_TRUE(QDir().mkpath(dir.file("site/dir.swf")));
        // The dump's movie: its folder sits below a folder named like a host, so its http
        // addresses are answered from dump/games.example.org.
        dumpMovie = dir.write("dump/games.example.org/arcade/start.swf", "FWS");
        dir.write("dump/games.example.org/arcade/data/child.swf", "FWS dump child");
        dir.write("dump/games.example.org/top.swf", "FWS");
        // A host folder whose name carries a port, for addresses that name that port.
        dir.write("dump/games.example.org:8080/p.swf", "FWS");
        // Lies beside the host folders, where no address may reach.
        dir.write("dump/secret.txt", "beside the host folder");
        dir.write("dump/cdn.example.net/lib.swf", "FWS");
        // From arcade the link climbs past the host folder to dump/secret.txt, so a path that
        // looks inside the host resolves outside it.
        ASSERT_EQ(::symlink("../../secret.txt", encodeFileName(dir.file("dump/games.example.org/arcade/up.swf")).constData()),
                  0);
    }

    void TearDown() override
    {
        // Qt cannot reach a name that is not UTF-8 to remove it.
        ::unlink((encodeFileName(dir.file("site")) + "/\xff.swf").constData());
    }

    // Writes raw bytes to a byte path; the ASSERT_* macros here return only from this helper.
    static void writeBytes(const QByteArray& path, const QByteArray& bytes)
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // A short write returns fewer bytes than asked, so comparing with the full size also
        // catches that case.
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    }

    TempDir dir;
    // The two requesting movies: movie in an ordinary folder, dumpMovie inside a host folder of
    // the dump.
    QString movie;
    QString dumpMovie;
};

// One table row: the request as bytes, the expected outcome, the expected file below the scratch
// folder when found, and the expected refusal; rows that are not refused leave the last two at
// their defaults.
struct Case {
    const char* request;
    O outcome;
    const char* file = nullptr; // found: the file, below the scratch folder
    // Stays None for found and missing rows.
    R refusal = R::None;
};

// Resolves one request and compares every part of the answer. The expected path starts from the
// canonical scratch folder because found paths come back with links resolved: in/config.xml is
// expected as site/data/config.xml.
void check(const TempDir& dir, const QString& movie, const Case& c)
{
    SCOPED_TRACE(c.request);
    // The length is passed with the bytes, so the request is taken as raw bytes, including 0xff
    // and the empty request.
    const MovieFileAnswer answer = resolveMovieFile(movie, QByteArrayView(c.request, qsizetype(strlen(c.request))));
    EXPECT_STREQ(outcomeName(answer.outcome), outcomeName(c.outcome));
    EXPECT_EQ(int(answer.refusal), int(c.refusal));
    if (c.file)
        EXPECT_EQ(encodeFileName(answer.path), encodeFileName(QDir(dir.path()).canonicalPath()) + '/' + c.file);
    // A refused answer must carry no path, so nothing can open what was refused.
    if (c.outcome == O::Refused)
        EXPECT_TRUE(answer.path.isEmpty());
}

TEST_F(MovieFileRulesTest, RelativeNamesStayInTheMoviesFolder)
{
    // Backslashes count as separators, a query or fragment is cut off and percent escapes are
    // decoded before the folder check. So "%2e%2e/outside/secret.txt" is refused like
    // "../outside/secret.txt", while "100%.swf" and "%zz.swf" are BadName because % is not
    // followed by two hex digits. "data/../../outside/secret.txt" goes into data, back to site and
    // then out, so it is refused even though the file exists. "child.swf/x" is missing because a
    // file cannot be passed through as a folder.
    const Case cases[] = {
        {"child.swf", O::Found, "site/child.swf"},
        {"./child.swf", O::Found, "site/child.swf"},
        {"data/config.xml", O::Found, "site/data/config.xml"},
        {"data\\config.xml", O::Found, "site/data/config.xml"},
        {"data//./config.xml", O::Found, "site/data/config.xml"},
        {"data/../child.swf", O::Found, "site/child.swf"},
        {"child.swf?v=2", O::Found, "site/child.swf"},
        {"child.swf#frame", O::Found, "site/child.swf"},
        {"sp%20ace.swf", O::Found, "site/sp ace.swf"},
        {"sp ace.swf", O::Found, "site/sp ace.swf"},
        {"%63hild.swf", O::Found, "site/child.swf"},
        {"\xff.swf", O::Found, "site/\xff.swf"},
        {"%FF.swf", O::Found, "site/\xff.swf"},
        {"%ff.swf", O::Found, "site/\xff.swf"},
        {"in/config.xml", O::Found, "site/data/config.xml"},
        {"abs-in/config.xml", O::Found, "site/data/config.xml"},
        {"level2.swf", O::Missing},
        {"data/nothing/deeper.swf", O::Missing},
        {"child.swf/x", O::Missing},
        {"100%.swf", O::Refused, nullptr, R::BadName},
        {"%zz.swf", O::Refused, nullptr, R::BadName},
        {"../outside/secret.txt", O::Refused, nullptr, R::OutsideFolder},
        {"../../etc/passwd", O::Refused, nullptr, R::OutsideFolder},
        {"data/../../outside/secret.txt", O::Refused, nullptr, R::OutsideFolder},
        {"%2e%2e/outside/secret.txt", O::Refused, nullptr, R::OutsideFolder},
        {"%2E%2E%2Foutside%2Fsecret.txt", O::Refused, nullptr, R::OutsideFolder},
        {"..\\outside\\secret.txt", O::Refused, nullptr, R::OutsideFolder},
        {"/etc/passwd", O::Refused, nullptr, R::OutsideFolder},
        {"%2fetc/passwd", O::Refused, nullptr, R::OutsideFolder},
        {"\\etc\\passwd", O::Refused, nullptr, R::OutsideFolder},
        {"out/secret.txt", O::Refused, nullptr, R::LinkOutside},
        {"passwd.swf", O::Refused, nullptr, R::LinkOutside},
        {"zero.swf", O::Refused, nullptr, R::LinkOutside},
        {"pipe.swf", O::Refused, nullptr, R::NotRegularFile},
        {"dir.swf", O::Refused, nullptr, R::NotRegularFile},
        {"data/", O::Refused, nullptr, R::NotRegularFile},
        {".", O::Refused, nullptr, R::NotRegularFile},
        {"child.swf%00.txt", O::Refused, nullptr, R::BadName},
        {"", O::Refused, nullptr, R::BadName},
        {"?only=query", O::Refused, nullptr, R::BadName},
        {"file:///etc/passwd", O::Refused, nullptr, R::OtherScheme},
        {"file:child.swf", O::Refused, nullptr, R::OtherScheme},
        {"C:\\games\\child.swf", O::Refused, nullptr, R::OtherScheme},
        {"javascript:alert(1)", O::Refused, nullptr, R::OtherScheme},
        {"data:application/x-shockwave-flash;base64,RldT", O::Refused, nullptr, R::OtherScheme},
        {"http://games.example.org/arcade/data/child.swf", O::Refused, nullptr, R::NetworkAddress},
        {"//games.example.org/child.swf", O::Refused, nullptr, R::NetworkAddress},
    };
    // Every row runs, even after one fails, since check only uses EXPECT for the answer.
    for (const Case& c : cases)
        check(dir, movie, c);
}

// For the dump's movie, scheme and host are matched without case, a trailing dot, user info and
// port 80 are dropped, and a backslash form is accepted. Another host is answered only when its
// own folder exists beside this one, as cdn.example.net does. Each host folder is a boundary of
// its own: climbing from cdn.example.net into games.example.org is refused as OutsideFolder.
TEST_F(MovieFileRulesTest, AddressesAreAnsweredFromTheHostsFolderOnly)
{
    const Case cases[] = {
        {"http://games.example.org/arcade/data/child.swf", O::Found, "dump/games.example.org/arcade/data/child.swf"},
        {"https://games.example.org/arcade/data/child.swf", O::Found, "dump/games.example.org/arcade/data/child.swf"},
        {"HTTP://Games.Example.ORG/arcade/data/child.swf", O::Found, "dump/games.example.org/arcade/data/child.swf"},
        {"http://games.example.org./top.swf", O::Found, "dump/games.example.org/top.swf"},
        {"http://user:pw@games.example.org:80/top.swf?x=1#y", O::Found, "dump/games.example.org/top.swf"},
        {"http:\\\\games.example.org\\top.swf", O::Found, "dump/games.example.org/top.swf"},
        {"//games.example.org/top.swf", O::Found, "dump/games.example.org/top.swf"},
        {"http://games.example.org:8080/p.swf", O::Found, "dump/games.example.org:8080/p.swf"},
        {"http://games.example.org/arcade/%64ata/child.swf", O::Found, "dump/games.example.org/arcade/data/child.swf"},
        // Relative names still stay in the movie's own folder.
        {"data/child.swf", O::Found, "dump/games.example.org/arcade/data/child.swf"},
        {"../top.swf", O::Refused, nullptr, R::OutsideFolder},
        {"http://games.example.org/arcade/level9.swf", O::Missing},
        {"http://games.example.org/", O::Refused, nullptr, R::NotRegularFile},
        {"http://games.example.org", O::Refused, nullptr, R::NotRegularFile},
        {"http://games.example.org/../secret.txt", O::Refused, nullptr, R::OutsideFolder},
        {"http://games.example.org/%2e%2e/secret.txt", O::Refused, nullptr, R::OutsideFolder},
        {"http://games.example.org/arcade/up.swf", O::Refused, nullptr, R::LinkOutside},
        {"http://games.example.org/top.swf%00.txt", O::Refused, nullptr, R::BadName},
        {"http://other.example.org/arcade/data/child.swf", O::Refused, nullptr, R::NetworkAddress},
        {"http://example.org/arcade/data/child.swf", O::Refused, nullptr, R::NetworkAddress},
        {"http://games.example.org%2f../x.swf", O::Refused, nullptr, R::NetworkAddress},
        {"http:games.example.org/top.swf", O::Refused, nullptr, R::NetworkAddress},
        // Only folders named like a host are host folders: never "http://home/...".
        {"http://arcade/data/child.swf", O::Refused, nullptr, R::NetworkAddress},
        {"http://dump/secret.txt", O::Refused, nullptr, R::NetworkAddress},
        {"http://[::1]/top.swf", O::Refused, nullptr, R::NetworkAddress},
        // Another host of the same mirror lies beside this one.
        {"http://cdn.example.net/lib.swf", O::Found, "dump/cdn.example.net/lib.swf"},
        {"http://cdn.example.net/../games.example.org/top.swf", O::Refused, nullptr, R::OutsideFolder},
        {"ftp://games.example.org/top.swf", O::Refused, nullptr, R::OtherScheme},
    };
    for (const Case& c : cases)
        check(dir, dumpMovie, c);
}

// A movie in the host:8080 folder is answered both for addresses with that port and for the plain
// host, whose folder lies beside it.
TEST_F(MovieFileRulesTest, AMovieInAPortsFolderGetsThatPortsAddresses)
{
    const QString portMovie = dir.file("dump/games.example.org:8080/p.swf");
    check(dir, portMovie, {"http://games.example.org:8080/p.swf", O::Found, "dump/games.example.org:8080/p.swf"});
    check(dir, portMovie, {"http://games.example.org/top.swf", O::Found, "dump/games.example.org/top.swf"});
}

// A relative movie path is taken from the current directory, so the dump is found from
// dump/games.example.org.
TEST_F(MovieFileRulesTest, ARelativeMoviePathFindsItsDump)
{
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.file("dump/games.example.org")));
    check(dir, QStringLiteral("arcade/start.swf"),
          {"http://games.example.org/arcade/data/child.swf", O::Found, "dump/games.example.org/arcade/data/child.swf"});
    check(dir, QStringLiteral("arcade/start.swf"), {"data/child.swf", O::Found, "dump/games.example.org/arcade/data/child.swf"});
    // Put back so later tests see the same working directory; the checks above use EXPECT only, so
    // this line is always reached once the ASSERT passes.
    QDir::setCurrent(before);
}

TEST_F(MovieFileRulesTest, OpeningChecksTheFileAgainAndNeverBlocks)
{
    // child.swf holds "FWS child", 9 bytes, so reading 16 returns 9.
    MovieFileAnswer child = resolveMovieFile(movie, "child.swf");
    ASSERT_TRUE(child.found());
    const int fd = openMovieFile(child);
    ASSERT_GE(fd, 0);
    char bytes[16] = {};
    EXPECT_EQ(::read(fd, bytes, sizeof bytes), 9);
    ::close(fd);

    // Found, then swapped for a FIFO: opening refuses it without waiting for a writer.
    MovieFileAnswer swapped = resolveMovieFile(movie, "sp ace.swf");
    ASSERT_TRUE(swapped.found());
    const QByteArray path = encodeFileName(swapped.path);
    ASSERT_EQ(::unlink(path.constData()), 0);
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    // Opening takes the answer by reference and writes the new refusal into it, as the next line
    // checks.
    EXPECT_EQ(openMovieFile(swapped), -1);
    EXPECT_EQ(swapped.refusal, R::NotRegularFile);

    // Found, then replaced by a link to outside: refused.
    MovieFileAnswer linked = resolveMovieFile(movie, "data/config.xml");
    ASSERT_TRUE(linked.found());
    const QByteArray linkedPath = encodeFileName(linked.path);
    ASSERT_EQ(::unlink(linkedPath.constData()), 0);
    ASSERT_EQ(::symlink("/etc/passwd", linkedPath.constData()), 0);
    // The path now leads outside through a link, so opening refuses it even though resolving found
    // it.
    EXPECT_EQ(openMovieFile(linked), -1);
    EXPECT_EQ(linked.outcome, O::Refused);

    // Found, then gone: missing.
    MovieFileAnswer gone = resolveMovieFile(movie, "child.swf");
    // Removed between resolving and opening, so the answer turns to Missing when opened.
    ASSERT_TRUE(QFile::remove(gone.path));
    EXPECT_EQ(openMovieFile(gone), -1);
    EXPECT_EQ(gone.outcome, O::Missing);
}

TEST_F(MovieFileRulesTest, AFileOverTheCapIsRefused)
{
    const QString big = dir.file("site/big.swf");
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(kMaxMovieFileBytes + 1)); // sparse: takes no room
    file.close();
    // One byte over kMaxMovieFileBytes is refused as TooLarge.
    check(dir, movie, {"big.swf", O::Refused, nullptr, R::TooLarge});
    // At exactly kMaxMovieFileBytes the file is found, so the cap itself is still allowed.
    ASSERT_TRUE(QFile::resize(big, kMaxMovieFileBytes));
    check(dir, movie, {"big.swf", O::Found, "site/big.swf"});
}

} // namespace

namespace {

TEST(MovieFileRequestLogTest, ANameIsListedOnceAndALoopFillsNoMoreThanTheCap)
{
    MovieFileRequestLog log;
    // The fields in order are outcome, refusal, path and one more number; this test only compares
    // rows and counts.
    MovieFileAnswer found{MovieFileOutcome::Found, MovieFileRefusal::None, QStringLiteral("/m/a.swf"), 3};
    MovieFileAnswer missing{MovieFileOutcome::Missing, MovieFileRefusal::None, QStringLiteral("/m/b.swf"), 0};
    log.record(QStringLiteral("a.swf"), found);
    log.record(QStringLiteral("b.swf"), missing);
    log.record(QStringLiteral("a.swf"), found);
    // Two records of a.swf share one row, so there are two rows and that row's times is 2.
    ASSERT_EQ(log.listed().size(), 2);
    EXPECT_EQ(log.listed()[0].times, 2);
    // count counts rows, not records: a.swf was recorded found twice but counts once.
    EXPECT_EQ(log.count(MovieFileOutcome::Found), 1);
    EXPECT_EQ(log.count(MovieFileOutcome::Missing), 1);

    // A file that appears since: the row takes the latest answer.
    log.record(QStringLiteral("b.swf"), found);
    // Both rows are now found, so the earlier missing answer for b.swf no longer counts.
    EXPECT_EQ(log.count(MovieFileOutcome::Found), 2);

    // Two rows are already held, so only kMaxListed - 2 of these names get rows and the other
    // 10000 - (kMaxListed - 2) are only counted as unlisted.
    for (int i = 0; i < 10000; ++i)
        log.record(QStringLiteral("level%1.swf").arg(i), missing);
    EXPECT_EQ(log.listed().size(), MovieFileRequestLog::kMaxListed);
    EXPECT_EQ(log.unlisted(), 10000 - (MovieFileRequestLog::kMaxListed - 2));
    log.clear();
    EXPECT_TRUE(log.isEmpty());
}

} // namespace

namespace {

TEST(MovieFileRequestLogTest, TheSummaryCountsEachOutcomeAndLeavesOutTheEmptyOnes)
{
    // Unknown keys come back as the key itself, so any text not in the table shows up as its key.
    const MessageLookup english = [](const QString& key) {
        static const QHash<QString, QString> texts = {
            {"MovieFilesAsked", "Asked for %s files: "}, {"MovieFilesAskedOne", "Asked for 1 file: "},
            {"MovieFilesFound", "%s found"},             {"MovieFilesMissing", "%s missing"},
            {"MovieFilesRefused", "%s refused"},         {"MovieFilesSeparator", ", "},
            {"MovieFileRefusedLinkOutside", "refused: a link out"},
        };
        return texts.value(key, key);
    };
    MovieFileRequestLog log;
    // An empty log gives no summary at all, not a line with zero counts.
    EXPECT_EQ(movieFilesSummary(log, english), QString());
    const MovieFileAnswer found{MovieFileOutcome::Found, MovieFileRefusal::None, {}, 0};
    const MovieFileAnswer missing{MovieFileOutcome::Missing, MovieFileRefusal::None, {}, 0};
    const MovieFileAnswer linkOut{MovieFileOutcome::Refused, MovieFileRefusal::LinkOutside, {}, 0};
    log.record(QStringLiteral("a.swf"), found);
    // With one file the singular heading is chosen, and outcomes with zero files are left out.
    EXPECT_EQ(movieFilesSummary(log, english), QStringLiteral("Asked for 1 file: 1 found"));
    log.record(QStringLiteral("b.swf"), found);
    log.record(QStringLiteral("c.swf"), missing);
    EXPECT_EQ(movieFilesSummary(log, english), QStringLiteral("Asked for 3 files: 2 found, 1 missing"));
    log.record(QStringLiteral("d.swf"), linkOut);
    EXPECT_EQ(movieFilesSummary(log, english), QStringLiteral("Asked for 4 files: 2 found, 1 missing, 1 refused"));
    // A single refused answer is described by a text of its own for that refusal.
    EXPECT_EQ(movieFileResult(linkOut, english), QStringLiteral("refused: a link out"));
    for (int i = 0; i < 2000; ++i)
        log.record(QStringLiteral("x%1").arg(i), missing);
    // Once more names are asked than the log lists, the heading shows the count as 1000+ rather
    // than the exact number.
    EXPECT_TRUE(movieFilesSummary(log, english).startsWith(QStringLiteral("Asked for 1000+ files: ")));
}

} // namespace
