#include "platform/ShutdownSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace brindlex;

namespace {

// Runs the event loop until `done` holds, for at most five seconds.
template <typename Done>
bool runEventsUntil(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

bool handledByDefault(int signal)
{
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

TEST(ShutdownSignals, TermAndIntBecomeOneCallOnTheEventLoop)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        int calls = 0;
        {
            ShutdownSignals shutdown([&calls] { ++calls; });
            ASSERT_TRUE(shutdown.active());
            ASSERT_EQ(std::raise(signal), 0);
            ASSERT_EQ(std::raise(signal), 0);
            EXPECT_EQ(calls, 0) << "nothing runs inside the signal handler";
            EXPECT_TRUE(runEventsUntil([&calls] { return calls > 0; }));
            QCoreApplication::processEvents();
            EXPECT_EQ(calls, 1) << "signals that arrive together make one request";

            ASSERT_EQ(std::raise(signal), 0);
            EXPECT_TRUE(runEventsUntil([&calls] { return calls > 1; })) << "a later signal is another request";
        }
        EXPECT_TRUE(handledByDefault(signal)) << "the previous handling is back";
    }
}

TEST(ShutdownSignals, OnlyOneInstanceTakesTheSignals)
{
    int first = 0;
    int second = 0;
    ShutdownSignals one([&first] { ++first; });
    {
        ShutdownSignals two([&second] { ++second; });
        EXPECT_FALSE(two.active());
    }
    EXPECT_FALSE(handledByDefault(SIGTERM)) << "the second one leaves the first one's handlers alone";
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(runEventsUntil([&first] { return first > 0; }));
    EXPECT_EQ(second, 0);
}

// The event loop may be busy for long (work on the window's thread, a call
// that blocks): the signal still ends the program, without the loop.
void signalWhileTheLoopIsBusy()
{
    ShutdownSignals shutdown([] {});
    std::raise(SIGTERM);
    ::sleep(60); // the loop never runs
    std::exit(0);
}

// The loop takes the request, but the shutdown it starts does not end.
void signalWhileTheShutdownHangs()
{
    bool taken = false;
    ShutdownSignals shutdown([&taken] { taken = true; });
    std::raise(SIGTERM);
    runEventsUntil([&taken] { return taken; });
    ::sleep(60);
    std::exit(0);
}

TEST(ShutdownSignalsDeathTest, TheProgramEndsWhenTheLoopCannotEndIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(signalWhileTheLoopIsBusy(), ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EXIT(signalWhileTheShutdownHangs(), ::testing::ExitedWithCode(128 + SIGTERM), "");
}

} // namespace
