// brindlex-thumbnailer run as a file manager runs it: a separate program with
// no display, judged by its exit status and the file it leaves.
#include "platform/FileSystemName.h"
#include "platform/FileUrls.h"
#include "thumbnailer/ServiceName.h"
#include "support/SwfFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <cstdio>
#include <gtest/gtest.h>
#include <csignal>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using namespace brindlex;
using namespace brindlex::test;

namespace {

struct Outcome {
    int status = -1;
    QByteArray err;
};

// Runs the thumbnailer; with no `session` folder, as in a sandbox, it has no
// picture service and draws by itself. The event loop runs meanwhile.
Outcome thumbnail(const QStringList& arguments, const QString& scratch, const QString& session = {},
                  const std::vector<std::pair<QString, QString>>& extraEnvironment = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("XDG_RUNTIME_DIR");
    if (!session.isEmpty())
        env.insert("XDG_RUNTIME_DIR", session);
    env.insert("XDG_CACHE_HOME", scratch + "/cache");
    env.insert("XDG_CONFIG_HOME", scratch + "/config");
    env.insert("HOME", scratch + "/home");
    env.insert("LC_ALL", "en_US.UTF-8");
    // As root the program starts the engine without its sandbox by itself and
    // says so on stderr; set here, stderr holds only the program's answer.
    if (geteuid() == 0)
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    for (const auto& [name, value] : extraEnvironment)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    process.start(BRINDLEX_THUMBNAILER_PATH, arguments);
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(20) && process.state() != QProcess::NotRunning && clock.elapsed() < 120000)
        QCoreApplication::processEvents();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardError()};
}

// A stage of `width` x `height` pixels in one colour with a red box at its top left.
QByteArray movie(quint8 red, quint8 green, quint8 blue, quint32 width = 550, quint32 height = 400)
{
    SwfMovie m;
    m.xmax = width * 20;
    m.ymax = height * 20;
    m.tags = {SwfTag::setBackgroundColor(red, green, blue), SwfTag::solidRectangle(1, 0, 0, 1000, 1000, 0xFF, 0, 0),
              SwfTag::placeObject(1, 1), SwfTag::showFrame(), SwfTag::end()};
    return makeSwf(m);
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    FILE* file = std::fopen(encodeFileName(path).constData(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
    std::fclose(file);
}

// The picture services this test's runs started (a program with --serve and
// the session folder given).
QList<qint64> servicesOf(const QString& session)
{
    QList<qint64> found;
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        const QString folder = processes.next();
        QFile command(folder + "/cmdline");
        QFile environment(folder + "/environ");
        if (!command.open(QIODevice::ReadOnly) || !environment.open(QIODevice::ReadOnly))
            continue;
        if (command.readAll() == QByteArray(BRINDLEX_THUMBNAILER_PATH) + '\0' + "--serve" + '\0'
            && environment.readAll().split('\0').contains("XDG_RUNTIME_DIR=" + session.toUtf8()))
            found << processes.fileName().toLongLong();
    }
    return found;
}

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2
           && std::abs(qBlue(a) - qBlue(b)) <= 2;
}

} // namespace

TEST(Thumbnailer, DrawsTheStageInItsColoursAndProportions)
{
    TempDir dir;
    ASSERT_EQ(::mkdir((dir.path().toUtf8() + "/\xB6\xAF").constData(), 0700), 0);
    const QString foreign = decodeFileName(dir.path().toUtf8() + "/\xB6\xAF/\xC3\xFB.swf");
    writeBytes(foreign, compressCws(movie(0xCC, 0x33, 0x00)));
    const QString fws = dir.write("m/fws.swf", movie(0x33, 0x66, 0xCC));
    const QString cws = dir.write("m/cws.swf", compressCws(movie(0x00, 0xAA, 0x44, 400, 800)));
    struct Case {
        const char* name;
        QStringList arguments; // output added
        QSize size;
        QRgb colour;
    } const cases[] = {
        {"FWS, default size", {fws}, {256, 186}, qRgb(0x33, 0x66, 0xCC)},
        {"CWS, tall, as a URI", {"-s", "128", QString::fromLatin1(fileUri(cws))}, {64, 128}, qRgb(0x00, 0xAA, 0x44)},
        {"a folder whose name is not UTF-8", {QString::fromLatin1(fileUri(foreign))}, {256, 186},
         qRgb(0xCC, 0x33, 0x00)},
        {"a smaller size", {"--size", "100", fws}, {100, 73}, qRgb(0x33, 0x66, 0xCC)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = dir.file(QString("out%1.png").arg(n++));
        const Outcome run = thumbnail(c.arguments + QStringList{output}, dir.path());
        ASSERT_EQ(run.status, 0) << run.err.constData();
        const QImage picture(output);
        EXPECT_EQ(picture.size(), c.size);
        EXPECT_TRUE(near(picture.pixel(picture.width() - 2, picture.height() - 2), c.colour))
            << std::hex << picture.pixel(picture.width() - 2, picture.height() - 2);
        EXPECT_TRUE(near(picture.pixel(1, 1), qRgb(0xFF, 0, 0))) << "the movie's own drawing is there";
    }
    // A real movie that plays sound: still silent, and no sound server's client writes into the home.
    const Outcome sound = thumbnail({BRINDLEX_FUZZ_SEEDS "/swf_reader_fuzz/soundmanager2.swf", dir.file("sound.png")}, dir.path());
    EXPECT_EQ(sound.status, 0) << sound.err.constData();
    EXPECT_FALSE(QFileInfo::exists(dir.file("cache"))) << "nothing but OUTPUT is written";
    EXPECT_FALSE(QFileInfo::exists(dir.file("config")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("home")));
    // Qt cannot remove a name that is not UTF-8.
    ::unlink(encodeFileName(foreign).constData());
    ::rmdir((dir.path().toUtf8() + "/\xB6\xAF").constData());
}

TEST(Thumbnailer, RefusesWhatIsNoMovieAndWritesNothing)
{
    TempDir dir;
    const QString broken = dir.write("broken.swf", movie(1, 2, 3).left(15));
    const QString notFlash = dir.write("text.swf", "just some text, long enough to be read as a header");
    const QString pipe = dir.file("pipe.swf");
    ASSERT_EQ(::mkfifo(pipe.toUtf8().constData(), 0600), 0);
    const QString kept = dir.write("kept.png", "an earlier picture");
    // 2 MiB of zeros after the header, claiming 4 GiB: the player would unpack it whole.
    QByteArray claimsAll = movie(1, 2, 3);
    claimsAll.insert(claimsAll.size() - 2, QByteArray(2 << 20, '\0'));
    const QString bomb = dir.write("bomb.swf", compressCws(withDeclaredLength(claimsAll, 0xFFFFFFFF)));
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
    } const cases[] = {
        {"a broken movie", {broken, dir.file("a.png")}, 1},
        {"a movie that claims 4 GiB unpacked", {bomb, dir.file("a.png")}, 1},
        {"not a movie", {notFlash, dir.file("a.png")}, 1},
        {"a pipe", {pipe, dir.file("a.png")}, 1},
        {"a file that is not there", {dir.file("none.swf"), dir.file("a.png")}, 1},
        {"a folder", {dir.path(), dir.file("a.png")}, 1},
        {"another host's file", {"file://elsewhere.example/m.swf", dir.file("a.png")}, 2},
        {"output left as it was", {broken, kept}, 1},
        {"no output", {broken}, 2},
        {"a size that is no size", {"-s", "0", broken, dir.file("a.png")}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = thumbnail(c.arguments, dir.path());
        EXPECT_EQ(run.status, c.status) << run.err.constData();
        EXPECT_TRUE(run.err.contains("brindlex-thumbnailer: ")) << run.err.constData();
        EXPECT_FALSE(QFileInfo::exists(dir.file("a.png")));
    }
    EXPECT_EQ(TempDir::read(kept), "an earlier picture");
    EXPECT_TRUE(thumbnail({bomb, dir.file("a.png")}, dir.path()).err.contains("unpacks to more than 256 MiB, too large to draw"))
        << "refused before the player unpacks it";

    // A movie over the player's cap is named as too large, not as no movie.
    const QString big = dir.write("big.swf", movie(1, 2, 3));
    ASSERT_EQ(::truncate(encodeFileName(big).constData(), (qint64(256) << 20) + 1), 0);
    const Outcome tooLarge = thumbnail({big, dir.file("a.png")}, dir.path());
    EXPECT_EQ(tooLarge.status, 1);
    EXPECT_TRUE(tooLarge.err.contains("big.swf is larger than 256 MiB, too large to draw")) << tooLarge.err.constData();
}

// The first run of a session starts the picture service; the runs after it
// are drawn by the warm service, each its own movie, with the statuses of a
// run on its own.
TEST(Thumbnailer, LaterRunsAreDrawnByTheSessionsService)
{
    TempDir dir;
    const QString session = dir.file("session");
    ASSERT_TRUE(QDir().mkpath(session));
    struct Case {
        const char* name;
        QByteArray movie;
        QRgb colour;
    } const cases[] = {
        {"the run that starts it", movie(0x33, 0x66, 0xCC), qRgb(0x33, 0x66, 0xCC)},
        {"a later run", compressCws(movie(0x00, 0xAA, 0x44)), qRgb(0x00, 0xAA, 0x44)},
        {"another", movie(0xCC, 0x33, 0x00), qRgb(0xCC, 0x33, 0x00)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(QString("m/%1.swf").arg(n), c.movie);
        const QString output = dir.file(QString("out%1.png").arg(n++));
        const Outcome run = thumbnail({path, output}, dir.path(), session);
        ASSERT_EQ(run.status, 0) << run.err.constData();
        const QImage picture(output);
        EXPECT_EQ(picture.size(), QSize(256, 186));
        EXPECT_TRUE(near(picture.pixel(250, 180), c.colour)) << std::hex << picture.pixel(250, 180);
        EXPECT_EQ(picture.text("Thumb::URI"), QString::fromLatin1(fileUri(path)));
        EXPECT_EQ(servicesOf(session).size(), 1) << "one service, kept warm";
    }
    const QString broken = dir.write("broken.swf", movie(1, 2, 3).left(15));
    EXPECT_EQ(thumbnail({broken, dir.file("b.png")}, dir.path(), session).status, 1);
    EXPECT_FALSE(QFileInfo::exists(dir.file("b.png")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("cache")));
    for (const qint64 pid : servicesOf(session))
        ::kill(pid_t(pid), SIGTERM);
}

// A service that ends without an answer, or says nothing at all, costs a run
// its picture neither way: the run draws by itself, within its time limit.
TEST(Thumbnailer, AServiceThatEndsOrHangsLeavesTheRunToDrawByItself)
{
    TempDir dir;
    const QString session = dir.file("session");
    ASSERT_TRUE(QDir().mkpath(session));
    const QString path = dir.write("m.swf", movie(0x33, 0x66, 0xCC));
    QLocalServer fake;
    fake.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    ASSERT_TRUE(fake.listen(pictureServiceName(session, QStringLiteral(BRINDLEX_THUMBNAILER_PATH))));
    for (const bool hangs : {false, true}) {
        SCOPED_TRACE(hangs ? "hangs" : "ends");
        QList<QLocalSocket*> held;
        const QMetaObject::Connection answering = QObject::connect(&fake, &QLocalServer::newConnection, [&] {
            while (QLocalSocket* socket = fake.nextPendingConnection()) {
                if (hangs)
                    held << socket; // read, never answered
                else
                    socket->abort();
            }
        });
        const QString output = dir.file(hangs ? "hangs.png" : "ends.png");
        QElapsedTimer clock;
        clock.start();
        const Outcome run = thumbnail({path, output}, dir.path(), session);
        QObject::disconnect(answering);
        ASSERT_EQ(run.status, 0) << run.err.constData();
        EXPECT_LT(clock.elapsed(), 60000) << "the run's own time limit";
        EXPECT_TRUE(near(QImage(output).pixel(250, 180), qRgb(0x33, 0x66, 0xCC)));
        EXPECT_TRUE(servicesOf(session).isEmpty()) << "a service was there: none started";
        qDeleteAll(held);
    }
}

// An engine that cannot start is the engine's fault, said as such: the
// picture is not drawn, nothing is written, and the program does not crash.
TEST(Thumbnailer, AnEngineThatCannotStartIsSaidAndWritesNothing)
{
    TempDir dir;
    const QString good = dir.write("good.swf", movie(10, 20, 30));
    const Outcome run = thumbnail({good, dir.file("a.png")}, dir.path(), {},
                                  {{"QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess"}});
    EXPECT_EQ(run.status, 1) << run.err.constData();
    EXPECT_TRUE(run.err.contains("brindlex-thumbnailer: ") && run.err.contains("/nonexistent/QtWebEngineProcess"))
        << run.err.constData();
    EXPECT_FALSE(run.err.contains(good.toUtf8())) << "the movie is not blamed";
    EXPECT_FALSE(QFileInfo::exists(dir.file("a.png")));
}
