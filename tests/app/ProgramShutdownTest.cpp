#include "platform/SettingsStore.h"
#include "support/ProgramProcess.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace brindlex;
using brindlex::test::TempDir;

namespace {

// Whether the process has its own handler for `signal` (the "SigCgt" mask of /proc).
bool catchesSignal(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// A session logout (SIGTERM) or Ctrl+C (SIGINT) ends the program the way
// closing its window does: the language choice is written on the way out.
TEST(ProgramShutdown, TermAndIntCloseTheWindowAndTheChoiceIsRemembered)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        TempDir config;
        const SettingsStore store(config.file("Brindlex/registry.ini"));
        // Remembered in another letter case: the program writes back the file it found.
        store.writeString("Software\\Brindlex", "SelLng", "BRINDLEX-ENG.LNG");

        QProcess program;
        test::startOffscreen(program, QStringLiteral(BRINDLEX_PROGRAM), config.path());
        ASSERT_TRUE(program.waitForStarted(10000));

        // Give the program the time to take the signal over; without a handler
        // of its own the signal simply ends it.
        QElapsedTimer clock;
        clock.start();
        while (!catchesSignal(program.processId(), signal) && clock.elapsed() < 10000)
            QThread::msleep(20);
        QThread::msleep(200);
        ASSERT_EQ(::kill(pid_t(program.processId()), signal), 0);

        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by the signal, without its shutdown";
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(store.readString("Software\\Brindlex", "SelLng"), std::optional<QString>("Brindlex-eng.lng"));
    }
}

} // namespace
