#include "support/ProgramProcess.h"
#include "support/TempDir.h"

#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using brindlex::test::TempDir;

namespace {

// Started as root without the engine's sandbox switched off (a file
// manager's launch, /usr/bin/brindlex), the program shows a movie's preview
// and stays up, with one line on stderr saying the sandbox is off.
TEST(PreviewAsRoot, ThePreviewStartsWithoutTheSandboxAndSaysSoOnce)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root is refused the engine's sandbox";
    TempDir config;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    environment.remove("QTWEBENGINE_DISABLE_SANDBOX");
    // The movie opens on its page, whose preview starts the engine's processes.
    brindlex::test::startOnMovieAndWaitForTheEngine(
        program, QStringLiteral(BRINDLEX_PROGRAM), environment, config.path(), QStringLiteral(BRINDLEX_NPM_MODULES "/soundmanager2/swf/soundmanager2.swf"), 2000);
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().constData();
    EXPECT_GE(brindlex::test::processTree(program.processId()).size(), 3) << "the engine started";

    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QByteArray said = program.readAllStandardError();
    EXPECT_EQ(said.count("without its sandbox"), 1) << said.constData();
    EXPECT_FALSE(said.contains("Sandboxing disabled")) << "the engine's own note is not said twice";
}

} // namespace
