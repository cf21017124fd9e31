// A published site played by a real browser: brindlex-cli writes the site of
// three real movies (or of loaders and the movies they load), Python's web server serves it from 127.0.0.1 (as the
// page tells its users to), and headless Chromium opens it. The test talks to
// Chromium over its DevTools pipe and looks at the player element's state.

#include "support/CliRunner.h"
#include "support/MovieCode.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using brindlex::test::CliOptions;
using brindlex::test::runCli;
using brindlex::test::TempDir;

namespace {

// Movies from an npm package (soundmanager2, BSD-3-Clause) that the build installs.
QString realMovie(const char* name)
{
    return QStringLiteral(BRINDLEX_NPM_MODULES "/soundmanager2/swf/") + QLatin1String(name);
}

// The length a movie's header declares: the player reports it as the
// movie's uncompressed length, which tells the three movies apart.
int declaredLength(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = file.read(8);
    return head.size() == 8 ? int(qFromLittleEndian<quint32>(head.constData() + 4)) : -1;
}

// A child process that is killed at the end of the test, whatever happens.
class Child {
public:
    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QProcess process;
};

// Chromium's DevTools protocol over the pipe it reads on fd 3 and writes on
// fd 4: one JSON message per command, each ended by a NUL byte.
class DevTools {
public:
    DevTools()
    {
        int toBrowser[2];
        int fromBrowser[2];
        if (::pipe2(toBrowser, O_CLOEXEC) != 0 || ::pipe2(fromBrowser, O_CLOEXEC) != 0)
            return;
        // Out of the way of 3 and 4, which the child is given.
        m_childRead = ::fcntl(toBrowser[0], F_DUPFD_CLOEXEC, 10);
        m_write = ::fcntl(toBrowser[1], F_DUPFD_CLOEXEC, 10);
        m_read = ::fcntl(fromBrowser[0], F_DUPFD_CLOEXEC, 10);
        m_childWrite = ::fcntl(fromBrowser[1], F_DUPFD_CLOEXEC, 10);
        for (int fd : {toBrowser[0], toBrowser[1], fromBrowser[0], fromBrowser[1]})
            ::close(fd);
    }
    ~DevTools()
    {
        for (int fd : {m_childRead, m_childWrite, m_read, m_write})
            if (fd >= 0)
                ::close(fd);
    }

    void start(Child& browser, const QString& program, const QStringList& arguments)
    {
        const int childRead = m_childRead;
        const int childWrite = m_childWrite;
        browser.process.setChildProcessModifier([childRead, childWrite] {
            ::dup2(childRead, 3);
            ::dup2(childWrite, 4);
        });
        browser.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        browser.process.setStandardOutputFile(QProcess::nullDevice());
        browser.process.start(program, arguments);
        // Only the child keeps these ends: the pipe ends when the browser does.
        ::close(std::exchange(m_childRead, -1));
        ::close(std::exchange(m_childWrite, -1));
    }

    // Sends a command and waits for its answer; an empty object when none came in time.
    QJsonObject call(const QString& method, const QJsonObject& params = {}, const QString& session = {}, int waitMs = 20000)
    {
        QJsonObject message{{"id", ++m_lastId}, {"method", method}, {"params", params}};
        if (!session.isEmpty())
            message.insert("sessionId", session);
        QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\0';
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t put = ::write(m_write, bytes.constData() + sent, size_t(bytes.size() - sent));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return {};
            sent += put;
        }
        const QDeadlineTimer deadline(waitMs);
        for (;;) {
            const qsizetype end = m_pending.indexOf('\0');
            if (end >= 0) {
                const QJsonObject answer = QJsonDocument::fromJson(m_pending.left(end)).object();
                m_pending.remove(0, end + 1);
                if (answer.value("id").toInt() == m_lastId)
                    return answer;
                continue; // an event, or the answer to a command that timed out
            }
            pollfd wait{m_read, POLLIN, 0};
            const int ready = ::poll(&wait, 1, int(deadline.remainingTime()));
            if (ready <= 0)
                return {};
            char chunk[65536];
            const ssize_t got = ::read(m_read, chunk, sizeof chunk);
            if (got <= 0)
                return {};
            m_pending.append(chunk, got);
        }
    }

    // The value of a script run in the page's session.
    QJsonValue evaluate(const QString& session, const QString& expression)
    {
        const QJsonObject answer = call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}}, session);
        return answer.value("result").toObject().value("result").toObject().value("value");
    }

private:
    int m_childRead = -1, m_childWrite = -1, m_read = -1, m_write = -1;
    int m_lastId = 0;
    QByteArray m_pending;
};

// What the page shows: the row marked as playing, and the player's state.
const char kPageState[] = R"(JSON.stringify((() => {
    const current = document.querySelector("#playlist a[aria-current]");
    const player = document.querySelector("#stage ruffle-player");
    const metadata = player && player.readyState === 2 ? player.ruffle().metadata : null;
    return {
        current: current ? current.getAttribute("href") : null,
        playerRow: player ? player.dataset.row : null,
        players: document.querySelectorAll("ruffle-player").length,
        readyState: player ? player.readyState : -1,
        length: metadata ? metadata.uncompressedLength : -1,
        frames: metadata ? metadata.numFrames : -1,
        note: !document.getElementById("note").hidden,
        violations: window.policyViolations || [],
    };
})()))";

// Reports every refusal of the page's security policy.
const char kWatchPolicy[] = R"(window.policyViolations = [];
document.addEventListener("securitypolicyviolation",
    (event) => window.policyViolations.push(event.violatedDirective + " " + event.blockedURI));)";

class PlaylistSiteBrowserTest : public ::testing::Test {
protected:
    TempDir dir;
    Child server;
    Child browser;
    DevTools devTools;
    QString origin;
    std::vector<int> lengths;

    void SetUp() override
    {
        const QString chromium = QStandardPaths::findExecutable("chromium");
        const QString python = QStandardPaths::findExecutable("python3");
        if (chromium.isEmpty() || python.isEmpty())
            GTEST_SKIP() << "needs chromium and python3 (scripts/setup.sh installs them)";

        const QStringList movies = moviesToPublish();
        for (const QString& movie : movies)
            lengths.push_back(declaredLength(movie));
        CliOptions here;
        here.workingDirectory = dir.path();
        ASSERT_EQ(runCli(QStringList{"playlist", "make", "list.kvl"} + movies, here).status, 0);
        const auto written = runCli({"playlist", "site", "list.kvl", "site"}, here);
        ASSERT_EQ(written.status, 0) << written.err.constData();

        server.process.setWorkingDirectory(dir.file("site"));
        // The server's log says which files the players fetched, and how it answered.
        server.process.setStandardErrorFile(dir.file("server.log"));
        server.process.start(python, {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1"});
        const QDeadlineTimer serving(20000);
        QByteArray said;
        while (!said.contains('\n') && !serving.hasExpired() && server.process.waitForReadyRead(int(serving.remainingTime())))
            said += server.process.readAllStandardOutput();
        // "Serving HTTP on 127.0.0.1 port 41234 (http://127.0.0.1:41234/) ..."
        const qsizetype at = said.indexOf("(http://127.0.0.1:");
        ASSERT_GE(at, 0) << said.constData();
        origin = QString::fromLatin1(said.mid(at + 1, said.indexOf(')', at) - at - 1));

        devTools.start(browser, chromium,
                       {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                        "--disable-component-update", "--disable-sync", "--mute-audio", "--remote-debugging-pipe",
                        "--user-data-dir=" + dir.file("profile"), "--window-size=1024,900", "about:blank"});
        ASSERT_TRUE(browser.process.waitForStarted(20000));
    }

    // Three real movies; a test of other movies lays its own out in `dir`.
    virtual QStringList moviesToPublish()
    {
        const QStringList movies{realMovie("soundmanager2.swf"), realMovie("soundmanager2_flash9.swf"),
                                 realMovie("soundmanager2_debug.swf")};
        EXPECT_NE(declaredLength(movies[0]), declaredLength(movies[1]));
        EXPECT_NE(declaredLength(movies[1]), declaredLength(movies[2]));
        return movies;
    }

    // Whether the server answered a request for `path` with `status`, within two minutes.
    bool served(const QString& path, int status = 200)
    {
        // The page's own address may end in "//": match the path's end.
        const QByteArray line = path.toUtf8() + " HTTP/1.1\" " + QByteArray::number(status);
        const QDeadlineTimer deadline(120000);
        do {
            if (TempDir::read(dir.file("server.log")).contains(line))
                return true;
            ::usleep(200 * 1000);
        } while (!deadline.hasExpired());
        return false;
    }

    void TearDown() override
    {
        // Closed, not killed: its helper processes would still write into the
        // profile while the scratch folder is removed.
        if (browser.process.state() == QProcess::Running) {
            devTools.call("Browser.close", {}, {}, 10000);
            browser.process.waitForFinished(15000);
        }
    }

    // Opens `address` in a new tab in place of the last one, watching its
    // policy from the start; returns the tab's session.
    QString open(const QString& address)
    {
        if (!m_tab.isEmpty())
            devTools.call("Target.closeTarget", {{"targetId", m_tab}});
        const QString target = devTools.call("Target.createTarget", {{"url", "about:blank"}}, {}, 60000)
                                   .value("result").toObject().value("targetId").toString();
        m_tab = target;
        const QString session = devTools.call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})
                                    .value("result").toObject().value("sessionId").toString();
        devTools.call("Page.enable", {}, session);
        devTools.call("Page.addScriptToEvaluateOnNewDocument", {{"source", kWatchPolicy}}, session);
        devTools.call("Page.navigate", {{"url", address}}, session);
        return session;
    }

    // The page's state once `ready` holds for it, or as it stands after two
    // minutes (the player's wasm takes a while to compile on a busy machine).
    QJsonObject stateWhen(const QString& session, const std::function<bool(const QJsonObject&)>& ready)
    {
        QJsonObject state;
        const QDeadlineTimer deadline(120000);
        do {
            state = QJsonDocument::fromJson(devTools.evaluate(session, kPageState).toString().toUtf8()).object();
            if (ready(state))
                break;
            ::usleep(200 * 1000);
        } while (!deadline.hasExpired());
        return state;
    }
    // Once the player of `row` holds its movie.
    QJsonObject playingState(const QString& session, int row)
    {
        return stateWhen(session, [row](const QJsonObject& state) {
            return state.value("playerRow").toString() == QString::number(row) && state.value("length").toInt() > 0;
        });
    }

    void expectPlaying(const QJsonObject& state, int row)
    {
        SCOPED_TRACE(QJsonDocument(state).toJson().toStdString());
        EXPECT_EQ(state.value("current").toString(), QStringLiteral("#%1").arg(row));
        EXPECT_EQ(state.value("playerRow").toString(), QString::number(row));
        EXPECT_EQ(state.value("players").toInt(), 1);
        EXPECT_EQ(state.value("readyState").toInt(), 2);
        EXPECT_EQ(state.value("length").toInt(), lengths[std::size_t(row - 1)]);
        EXPECT_GT(state.value("frames").toInt(), 0);
        EXPECT_FALSE(state.value("note").toBool());
        EXPECT_EQ(state.value("violations").toArray(), QJsonArray());
    }

private:
    QString m_tab;
};

} // namespace

TEST_F(PlaylistSiteBrowserTest, PlaysTheFirstMovieThenTheChosenOne)
{
    const QString session = open(origin + "/");
    expectPlaying(playingState(session, 1), 1);

    // Choosing a row is following its "#2" link.
    devTools.evaluate(session, R"(document.querySelector('#playlist a[href="#2"]').click())");
    expectPlaying(playingState(session, 2), 2);
    EXPECT_EQ(devTools.evaluate(session, "location.hash").toString(), "#2");

    // A row the list does not have is no row: the first plays.
    devTools.evaluate(session, R"(location.hash = "#9")");
    expectPlaying(playingState(session, 1), 1);
}

TEST_F(PlaylistSiteBrowserTest, AnAddressWithARowPlaysThatRow)
{
    expectPlaying(playingState(open(origin + "/index.html#3"), 3), 3);
}

TEST_F(PlaylistSiteBrowserTest, FromTheDiskThePageSaysHowToServeIt)
{
    const QString session = open("file://" + dir.file("site/index.html"));
    const QJsonObject state = stateWhen(session, [](const QJsonObject& state) { return state.value("note").toBool(); });
    EXPECT_TRUE(state.value("note").toBool());
    EXPECT_EQ(state.value("players").toInt(), 0);
    EXPECT_TRUE(devTools.evaluate(session, "document.getElementById('note').textContent").toString().contains("python3 -m http.server"));
}

namespace {

// Loaders as games are made: one that loads a movie beside it by name, one in
// a site dump that loads a movie by its full address on the site it came from.
class LoaderSiteBrowserTest : public PlaylistSiteBrowserTest {
protected:
    static QByteArray loader(const QByteArray& url)
    {
        using namespace brindlex::test;
        SwfMovie movie;
        movie.version = 8;
        movie.tags = {SwfTag::setBackgroundColor(0x20, 0x40, 0x60),
                      {12, code::loadMovie(url) + code::action(0x07) + QByteArray(1, '\0')}, // then stop
                      SwfTag::showFrame(), SwfTag::end()};
        return makeSwf(movie);
    }
    static QByteArray child(int frames)
    {
        using namespace brindlex::test;
        SwfMovie movie;
        movie.version = 8;
        movie.frameCount = quint16(frames);
        movie.tags = {SwfTag::setBackgroundColor(0xFF, 0x80, 0x00)};
        for (int i = 0; i < frames; ++i)
            movie.tags.push_back(SwfTag::showFrame());
        movie.tags.push_back(SwfTag::end());
        return makeSwf(movie);
    }

    QStringList moviesToPublish() override
    {
        dir.write("game/child.swf", child(2));
        dir.write("dump/games.example.org/arcade/data/child.swf", child(3));
        return {dir.write("game/loader.swf", loader("child.swf")),
                dir.write("dump/games.example.org/arcade/start.swf",
                          loader("http://games.example.org/arcade/data/child.swf"))};
    }
};

} // namespace

TEST_F(LoaderSiteBrowserTest, ALoaderGetsTheMovieBesideItAndOneByFullAddressFromTheDump)
{
    const QString session = open(origin + "/");
    expectPlaying(playingState(session, 1), 1);
    EXPECT_TRUE(served("/movies/game/child.swf")) << TempDir::read(dir.file("server.log")).constData();

    devTools.evaluate(session, R"(document.querySelector('#playlist a[href="#2"]').click())");
    expectPlaying(playingState(session, 2), 2);
    EXPECT_TRUE(served("/movies/dump/games.example.org/arcade/data/child.swf"))
        << TempDir::read(dir.file("server.log")).constData();
    // Nothing the loaders asked for left the site, and nothing was refused.
    const QJsonObject state = QJsonDocument::fromJson(devTools.evaluate(session, kPageState).toString().toUtf8()).object();
    EXPECT_EQ(state.value("violations").toArray(), QJsonArray());
    EXPECT_FALSE(TempDir::read(dir.file("server.log")).contains("\" 404"));
}
