// Jobs on helper threads, results back in the order added, a bounded window.

#include "platform/OrderedWork.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace brindlex;

namespace {

// Later jobs finish first now and then: job i sleeps longer when i % 7 == 0.
int slowly(int i)
{
    std::this_thread::sleep_for(std::chrono::microseconds(i % 7 == 0 ? 3000 : 50));
    return i;
}

TEST(OrderedWorkTest, ResultsComeBackInOrderAndTheWindowHolds)
{
    for (const int threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        constexpr int kWindow = 5;
        std::atomic<int> started{0};
        std::vector<int> taken;
        int mostOut = 0;
        {
            OrderedWork<int> work(
                [&](int&& i) {
                    mostOut = std::max(mostOut, started.load() - int(taken.size()));
                    taken.push_back(i);
                },
                threads, kWindow);
            for (int i = 0; i < 100; ++i)
                work.add([i, &started] {
                    ++started;
                    return slowly(i);
                });
            work.finish();
        }
        ASSERT_EQ(taken.size(), 100u);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(taken[size_t(i)], i);
        EXPECT_LE(mostOut, kWindow);
    }
}

TEST(OrderedWorkTest, OneThreadRunsEachJobAtOnceOnTheCaller)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int> taken;
    OrderedWork<int> work([&](int&& i) { taken.push_back(i); }, 1);
    work.add([&] {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        return 7;
    });
    EXPECT_EQ(taken, std::vector<int>{7}); // taken inside add()
}

TEST(OrderedWorkTest, AJobsExceptionComesOutWhereItsResultWouldHave)
{
    std::vector<int> taken;
    OrderedWork<int> work([&](int&& i) { taken.push_back(i); }, 2, 4);
    // With a window of 4 it comes out of a later add() or out of finish().
    const auto addAll = [&] {
        for (int i = 0; i < 10; ++i)
            work.add([i] {
                if (i == 3)
                    throw std::runtime_error("job 3");
                return slowly(i);
            });
        work.finish();
    };
    EXPECT_THROW(addAll(), std::runtime_error);
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2}));
    // The destructor stops the helpers with jobs still waiting.
}

} // namespace
