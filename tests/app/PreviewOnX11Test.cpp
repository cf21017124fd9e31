#include "support/ProgramProcess.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <unistd.h>
#include <gtest/gtest.h>

using brindlex::test::TempDir;

namespace {

// An X server of the test's own, on a display number it picks itself.
class OwnXServer {
public:
    OwnXServer()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            return;
        m_server.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp")});
        QElapsedTimer clock;
        clock.start();
        while (!m_server.canReadLine() && m_server.state() != QProcess::NotRunning && clock.elapsed() < 20000)
            m_server.waitForReadyRead(200);
        const QByteArray number = m_server.readLine().trimmed();
        if (!number.isEmpty())
            m_display = QStringLiteral(":") + QString::fromLatin1(number);
    }
    ~OwnXServer()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    [[nodiscard]] QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

QByteArray readProc(qint64 pid, const char* what)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(what)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// On an X11 desktop the preview draws in software: with the movie playing,
// the program holds none of the system's OpenGL stack, which would cost the
// window a tenth of a second when the first preview starts, and the programs
// it started carry no trace of how it kept it out.
TEST(PreviewOnX11, PlaysWithoutLoadingOpenGLAndLeavesTheEnvironmentAsItWas)
{
    const OwnXServer x;
    if (x.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to run an X11 desktop";
    TempDir config;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", x.display());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    for (const char* chosen : {"QT_XCB_GL_INTEGRATION", "QT_QUICK_BACKEND", "QTWEBENGINE_CHROMIUM_FLAGS"})
        environment.remove(chosen);
    brindlex::test::startOnMovieAndWaitForTheEngine(
        program, QStringLiteral(BRINDLEX_PROGRAM), environment, config.path(), QStringLiteral(BRINDLEX_NPM_MODULES "/soundmanager2/swf/soundmanager2.swf"), 3000);
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().constData();
    const QList<qint64> tree = brindlex::test::processTree(program.processId());
    EXPECT_GE(tree.size(), 3) << "the engine started";

    const QByteArray maps = readProc(program.processId(), "maps");
    ASSERT_FALSE(maps.isEmpty());
    EXPECT_TRUE(maps.contains("libQt6WebEngineCore")) << "the preview's engine is loaded";
    for (const char* gl : {"libGLX_mesa", "swrast_dri", "libLLVM"})
        EXPECT_FALSE(maps.contains(gl)) << gl;
    for (const qint64 pid : tree.mid(1))
        EXPECT_FALSE(readProc(pid, "environ").contains("QT_XCB_GL_INTEGRATION=")) << pid;

    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
