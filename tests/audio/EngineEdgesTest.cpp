// The engine's edges: the suspended worker thread, the notification channel and the position exchange.

#include "audio/CAudioThread.h"
#include "audio/CNotifyChannel.h"
#include "audio/CPositionExchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace tesmira::audio
{
namespace
{
using namespace std::chrono_literals;

// Exercises three building blocks of the engine on their own: a worker thread created suspended, a
// channel that forwards posts to the attached target, and a play position written from two sides.
// The thread tests create, resume and await a worker, and read its results only once WaitForEnd
// has returned true. The channel tests change or withdraw the target between posts and look at
// what arrived. The position test replays the order of two writers step by step on one thread, so
// its outcome does not depend on timing.
int CurrentThreadNice()
{
    // On Linux the nice value belongs to the single thread, so the kernel's thread id is passed;
    // the caller reads its own value.
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

TEST(AudioThread, RunsOnlyOnceResumedAndItsEndCanBeAwaitedAfterwards)
{
    std::atomic<bool> ran{false};
    auto thread = CAudioThread::CreateSuspended(
        [&]
        {
            ran = true;
            return 200;
        },
        CAudioThread::Priority::Normal);
    ASSERT_NE(thread, nullptr);
    // Created suspended: not running until released.
    EXPECT_FALSE(thread->WaitForEnd(100ms));
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(thread->ExitCode(), -1);

    thread->Resume();
    ASSERT_TRUE(thread->WaitForEnd(5000ms));
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(thread->ExitCode(), 200);
    // The OS thread is gone; waiting again on the handle stays valid and answers at once (the pause
    // only gives the OS thread time to go; the thread has ended either way).
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(thread->WaitForEnd(0ms));
    EXPECT_TRUE(thread->HasEnded());
}

TEST(AudioThread, AboveNormalLowersTheNiceValueWhereAllowed)
{
    const int mainNice = CurrentThreadNice();
    std::atomic<int> workerNice{0};
    auto thread = CAudioThread::CreateSuspended(
        [&]
        {
            workerNice = CurrentThreadNice();
            return 0;
        },
        CAudioThread::Priority::AboveNormal);
    ASSERT_NE(thread, nullptr);
    thread->Resume();
    ASSERT_TRUE(thread->WaitForEnd(5000ms));
    if (thread->RunsAboveNormal())
        EXPECT_LT(workerNice.load(), mainNice);
    else // no permission: silently normal
        EXPECT_EQ(workerNice.load(), mainNice);
    // The creator's own priority is untouched.
    EXPECT_EQ(CurrentThreadNice(), mainNice);
}

TEST(AudioThread, ReleasesTheProcedureBeforeAnnouncingItsEnd)
{
    auto owned = std::make_shared<int>(7);
    // The only strong reference moves into the closure, so the weak pointer expires exactly when
    // the last copy of the procedure is destroyed.
    std::weak_ptr<int> watch = owned;
    auto thread = CAudioThread::CreateSuspended([kept = std::move(owned)] { return *kept; },
                                                CAudioThread::Priority::Normal);
    ASSERT_NE(thread, nullptr);
    thread->Resume();
    ASSERT_TRUE(thread->WaitForEnd(5000ms));
    EXPECT_EQ(thread->ExitCode(), 7);
    // Checked while the thread handle is still alive: the handle must not keep the procedure, or
    // what it captured, beyond the announced end.
    EXPECT_TRUE(watch.expired());
}

class RecordingNotify final : public IEngineNotify
{
public:
    void PostStopRequest() override { ++stops; }
    void PostBlockArrived(BlockArrivedNotice notice) override { blocks.push_back(std::move(notice)); }
    int stops = 0;
    std::vector<BlockArrivedNotice> blocks;
};

TEST(NotifyChannel, DeliversToTheAttachedTargetOnlyAndDropsWithoutOne)
{
    CNotifyChannel channel;
    RecordingNotify first;
    RecordingNotify second;
    channel.PostStopRequest(); // nobody listens: dropped, as a message to the desktop window
    channel.Attach(&first);
    channel.PostStopRequest();
    channel.PostBlockArrived(BlockArrivedNotice{{1, 2, 3, 4}, 0.5f});
    channel.Attach(&second);
    channel.PostStopRequest();
    channel.Attach(nullptr);
    channel.PostStopRequest();

    EXPECT_EQ(first.stops, 1);
    ASSERT_EQ(first.blocks.size(), 1u);
    EXPECT_EQ(first.blocks[0].ByteCount(), 4);
    EXPECT_FLOAT_EQ(first.blocks[0].elapsedSeconds, 0.5f);
    EXPECT_EQ(second.stops, 1);
}

TEST(NotifyChannel, NoPostReachesATargetOnceItIsWithdrawn)
{
    CNotifyChannel channel;
    std::atomic<bool> withdrawn{false};
    std::atomic<int> lateCalls{0};
    struct Target final : IEngineNotify
    {
        std::atomic<bool>* withdrawn;
        std::atomic<int>* late;
        void PostStopRequest() override
        {
            if (withdrawn->load())
                ++*late;
        }
        void PostBlockArrived(BlockArrivedNotice) override {}
    } target;
    target.withdrawn = &withdrawn;
    target.late = &lateCalls;

    channel.Attach(&target);
    std::atomic<bool> stop{false};
    std::thread poster(
        [&]
        {
            while (!stop.load())
                channel.PostStopRequest();
        });
    // The poster keeps posting through the detach: the pauses give it time to race the detach, they
    // gate no count (a late call, whenever it came, is counted).
    std::this_thread::sleep_for(20ms);
    channel.Attach(nullptr);
    withdrawn = true;
    std::this_thread::sleep_for(20ms);
    stop = true;
    poster.join();
    EXPECT_EQ(lateCalls.load(), 0);
}

TEST(PositionExchange, ThePlaybackThreadNeverOverwritesAMoveOfTheUser)
{
    struct Case
    {
        const char* what;
        std::int32_t seenByThread;
        std::int32_t movedByUserTo; // -1: the user did not touch the slider
        std::int32_t reached;
        bool published;
        std::int32_t after;
    };
    const Case cases[] = {
        {"untouched", 1024, -1, 2048, true, 2048},
        {"moved during the block", 1024, 32000, 2048, false, 32000},
        {"moved to where the thread was", 1024, 1024, 2048, true, 2048},
    };
    for (const Case& c : cases)
    {
        CPositionExchange position;
        position.Store(c.seenByThread);
        const std::int32_t seen = position.Load();
        if (c.movedByUserTo >= 0)
            position.Store(c.movedByUserTo);
        // Publish stores the reached position only if the value is still the one seen. With 1024
        // seen and 32000 stored by the user, publishing 2048 returns false and 32000 stays; a move
        // to 1024 itself cannot be told from no move, so 2048 goes in.
        EXPECT_EQ(position.Publish(seen, c.reached), c.published) << c.what;
        EXPECT_EQ(position.Load(), c.after) << c.what;
    }
}

} // namespace
} // namespace tesmira::audio
