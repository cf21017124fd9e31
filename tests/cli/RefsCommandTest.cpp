/*
 * Tests the `refs` subcommand, which reads each given movie's code for the file names it loads and
 * reports each name as found, missing or refused. Text output is one tab-separated line per name
 * (movie, state, name, file or reason); with --json it is one object per movie. Most movies are
 * built on the spot by loaderMovie, which places one loadMovie action per name; others come from
 * the installed npm packages, the fuzz seeds and GameLayouts. The tests cover where names resolve,
 * bad inputs that must not stop the other movies, translated reasons, and the cap on listed names.
 */
#include "support/CliRunner.h"
#include "support/GameLayouts.h"
#include "support/MovieCode.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace brindlex::test;

namespace {

// Builds a one-frame movie whose only code is a tag of type 12 holding one loadMovie action per
// name, ended by a zero byte; with no names the movie names no files.
QByteArray loaderMovie(const std::vector<QByteArray>& names)
{
    QByteArray actions;
    for (const QByteArray& name : names)
        actions += code::loadMovie(name);
    SwfMovie movie;
    movie.tags = {{12, actions + QByteArray(1, '\0')}, SwfTag::showFrame(), SwfTag::end()};
    return makeSwf(movie);
}

} // namespace

TEST(RefsCommand, ListsEachNameAsFoundMissingOrRefused)
{
    const TempDir dir;
    // Compressed, so refs must read CWS movies too. The names cover each outcome: a file beside
    // the movie, one in a subfolder, one that does not exist, one outside its folder, and a class
    // name that the expected output does not list at all.
    const QString loader = dir.write("game/loader.swf", compressCws(loaderMovie({"child.swf", "data/config.xml", "gone.swf",
                                                                                 "../secret.txt", "flash.display.Loader"})));
    dir.write("game/child.swf", loaderMovie({}));
    dir.write("game/data/config.xml", "<c/>");
    // secret.txt exists, so ../secret.txt is refused for leaving the movie's folder, not reported
    // as missing.
    dir.write("secret.txt", "");
    // A movie in a dump laid out by host name: a full address on that host resolves to the file at
    // the same path below the host's folder.
    const QString start = dir.write("dump/games.example.org/arcade/start.swf",
                                    loaderMovie({"http://games.example.org/arcade/data/child.swf",
                                                 "http://games.example.org/other.swf"}));
    dir.write("dump/games.example.org/arcade/data/child.swf", loaderMovie({}));
    // Loads nothing, so it adds no text lines.
    const QString plain = dir.write("plain.swf", loaderMovie({}));

    const CliResult text = runCli({"refs", loader, start, plain});
    EXPECT_EQ(text.status, 0) << text.err.constData();
    EXPECT_EQ(text.err, "");
    // Lines follow the order of the movies and, within a movie, the order of names in its code; a
    // missing name ends with an empty field.
    EXPECT_EQ(QString::fromUtf8(text.out),
              loader + "\tfound\tchild.swf\t" + dir.file("game/child.swf") + "\n" +
              loader + "\tfound\tdata/config.xml\t" + dir.file("game/data/config.xml") + "\n" +
              loader + "\tmissing\tgone.swf\t\n" +
              loader + "\trefused\t../secret.txt\trefused: outside the movie's folder\n" +
              start + "\tfound\thttp://games.example.org/arcade/data/child.swf\t" + dir.file("dump/games.example.org/arcade/data/child.swf") + "\n" +
              start + "\tmissing\thttp://games.example.org/other.swf\t\n");

    // With --json each movie gets one line, even plain, whose references array is empty.
    const CliResult json = runCli({"refs", "--json", start, plain});
    ASSERT_EQ(json.status, 0);
    const QList<QByteArray> lines = json.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(first.value("path").toString(), start);
    const QJsonArray references = first.value("references").toArray();
    ASSERT_EQ(references.size(), 2);
    // A found full address has kind "address", the resolved file, and a null reason.
    EXPECT_EQ(references[0].toObject(), (QJsonObject{{"text", "http://games.example.org/arcade/data/child.swf"},
                                                     {"kind", "address"},
                                                     {"state", "found"},
                                                     {"file", dir.file("dump/games.example.org/arcade/data/child.swf")},
                                                     {"reason", QJsonValue()}}));
    EXPECT_EQ(references[1].toObject().value("state"), "missing");
    EXPECT_EQ(references[1].toObject().value("file"), QJsonValue());
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object().value("references").toArray(), QJsonArray());
}

TEST(RefsCommand, BadInputIsNamedAndTheOthersStillRun)
{
    const TempDir dir;
    const QString text = dir.write("text.swf", "not a movie");
    const QString good = dir.write("good.swf", loaderMovie({"x.swf"}));
    const QByteArray whole = loaderMovie({"first.swf", "second.swf"});
    // Cut 12 bytes short: the name before the cut is still listed, along with a report that the
    // data is damaged.
    const QString cut = dir.write("cut.swf", whole.left(whole.size() - 12));
    // Named like movies: a pipe no one writes to, a device without end, a folder.
    const QString pipe = dir.file("pipe.swf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QString zero = dir.file("z.swf");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString folder = dir.file("folder.swf");
    ASSERT_TRUE(QDir().mkdir(folder));
    // Every bad input is named on stderr while good and cut are still listed; any such error makes
    // the status 1.
    const CliResult result = runCli({"refs", text, dir.file("none.swf"), pipe, zero, folder, good, cut});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.contains("good.swf\tmissing\tx.swf\t\n"));
    EXPECT_TRUE(result.out.contains("cut.swf\tmissing\tfirst.swf\t\n"));
    EXPECT_TRUE(result.err.contains("text.swf")) << result.err.constData();
    EXPECT_TRUE(result.err.contains("Cannot open file " + dir.file("none.swf").toUtf8()));
    EXPECT_TRUE(result.err.contains(pipe.toUtf8() + " is a pipe (FIFO), not an ordinary file"));
    EXPECT_TRUE(result.err.contains(zero.toUtf8() + " is a device, not an ordinary file"));
    EXPECT_TRUE(result.err.contains(folder.toUtf8() + " is a folder, not an ordinary file"));
    EXPECT_TRUE(result.err.contains("cut.swf: the movie's data is damaged or cut short"));
    // With no movie at all, refs is a usage error with status 2.
    EXPECT_EQ(runCli({"refs"}).status, 2);
}

// Real movies: players and uploaders that load nothing of their own by name,
// and a loader that fetches the player's updater by full address.
TEST(RefsCommand, RealMoviesListOnlyWhatTheyLoad)
{
    // Every movie the npm packages install plus three fuzz seeds; none loads a file by name, so
    // refs prints nothing.
    QStringList quiet;
    for (QDirIterator it(QStringLiteral(BRINDLEX_NPM_MODULES), {"*.swf"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        quiet << it.next();
    for (const char* name : {"ZeroClipboard.swf", "video-js.swf", "soundmanager2.swf"})
        quiet << QStringLiteral(BRINDLEX_FUZZ_SEEDS "/movie_references_fuzz/") + name;
    // Three seeds plus at least one npm movie.
    ASSERT_GE(quiet.size(), 4);
    const CliResult none = runCli(QStringList{"refs"} + quiet);
    EXPECT_EQ(none.status, 0) << none.err.constData();
    EXPECT_EQ(none.out, "");

    const CliResult loader = runCli({"refs", BRINDLEX_FUZZ_SEEDS "/movie_references_fuzz/swfobject-expressInstall.swf"});
    EXPECT_EQ(loader.status, 0);
    // The updater's address is kept whole, its trailing "?" included, and reported missing because
    // no dump holds it.
    EXPECT_TRUE(loader.out.endsWith(
        "\tmissing\thttp://fpdownload.macromedia.com/pub/flashplayer/update/current/swf/autoUpdater.swf?\t\n"))
        << loader.out.constData();
}

// Every layout's requests as `refs` lists them: the state and the reason the
// rules give, for each name the movie's code holds.
TEST(RefsCommand, ListsTheLayoutsAsTheRulesAnswerThem)
{
    const GameLayouts layouts;
    // Maps a layout request to the state refs should show: a refusal for a network address appears
    // as "missing", and any other refusal as "refused".
    const auto stateOf = [](const LayoutRequest& c) {
        if (c.outcome == brindlex::MovieFileOutcome::Found)
            return "found";
        return c.outcome == brindlex::MovieFileOutcome::Missing || c.refusal == brindlex::MovieFileRefusal::NetworkAddress
                   ? "missing"
                   : "refused";
    };
    QStringList movies;
    for (const QString& movie : layouts.movies())
        movies << movie;
    movies << layouts.path("home/john.example.com/Downloads/via/start.swf");
    // HOME points into the layouts, so the rules about the home folder see the layouts' own home.
    const CliResult result = runCli(QStringList{"refs", "--json"} + movies,
                                    {.extraEnvironment = {"HOME=" + QString::fromUtf8(layouts.root()) + "/home/john.example.com"}});
    ASSERT_EQ(result.status, 0) << result.err.constData();
    int checked = 0;
    for (const QByteArray& line : result.out.trimmed().split('\n')) {
        const QJsonObject movie = QJsonDocument::fromJson(line).object();
        for (const QJsonValue& value : movie.value("references").toArray()) {
            const QJsonObject reference = value.toObject();
            // Pairs each listed reference with the layout request for the same movie path and name
            // text, and counts the pairs.
            for (const LayoutRequest& c : GameLayouts::requests()) {
                if (layouts.path(c.movie) != movie.value("path").toString() || reference.value("text").toString() != c.request)
                    continue;
                SCOPED_TRACE(std::string(c.movie) + " asks for " + c.request);
                EXPECT_EQ(reference.value("state").toString(), stateOf(c));
                if (c.file)
                    EXPECT_EQ(reference.value("file").toString(), layouts.path(c.file));
                ++checked;
            }
        }
    }
    // The names without a known ending ("//host/name") are not listed.
    EXPECT_GE(checked, int(GameLayouts::requests().size()) - 4);
    // In JSON the reason is the short rule name.
    EXPECT_TRUE(result.out.contains("\"reason\":\"hidden\""));
    EXPECT_TRUE(result.out.contains("\"reason\":\"movie in the home folder\""));

    // With a Chinese locale, the reason column is given as translated text.
    const CliResult shown = runCli({"refs", layouts.path("home/john.example.com/x.swf")},
                                   {.locale = "zh_CN.UTF-8",
                                    .extraEnvironment = {"HOME=" + QString::fromUtf8(layouts.root()) + "/home/john.example.com"}});
    EXPECT_TRUE(shown.out.contains("\trefused\tDocuments/private.txt\t拒绝：动画位于您的主文件夹或其上层")) << shown.out.constData();
}

TEST(RefsCommand, ListsAtMostTenThousandNamesAndCountsTheRest)
{
    const TempDir dir;
    // Each name twice: a name is counted once, listed or not.
    SwfMovie movie;
    movie.tags.clear();
    // Two rounds push the same 10005 names at 1000 per tag (ten full tags and one of five), so
    // every name appears twice.
    for (int round = 0; round < 2; ++round) {
        for (int first = 0; first < 10005; first += 1000) {
            std::vector<QByteArray> names;
            for (int i = first; i < std::min(first + 1000, 10005); ++i)
                names.push_back("level" + QByteArray::number(i) + ".swf");
            movie.tags.push_back(SwfTag::doAction(code::push(names)));
        }
    }
    movie.tags.push_back(SwfTag::showFrame());
    movie.tags.push_back(SwfTag::end());
    const QString path = dir.write("many.swf", makeSwf(movie));
    const CliResult result = runCli({"refs", path});
    EXPECT_EQ(result.status, 0);
    // Of 10005 distinct names, the first 10000 are listed and the other 5 are only counted, each
    // once despite the duplicates.
    EXPECT_EQ(result.out.count('\n'), 10000);
    EXPECT_EQ(result.err, "brindlex-cli: " + path.toUtf8() + ": its code names 5 more files; only the first 10000 are listed\n");
    const CliResult json = runCli({"refs", "--json", path});
    // JSON reports the same 5 as "unlisted".
    EXPECT_EQ(QJsonDocument::fromJson(json.out).object().value("unlisted").toInt(), 5);
}
