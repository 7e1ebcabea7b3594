#include "app_fixture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

class WaitForWorkerTest : public AppFixture {
protected:
    WaitForWorkerTest()
    {
        std::uint32_t error = 0;
        shown = threads.CreateManualResetEvent(error);
        done = threads.CreateManualResetEvent(error);
        MakeApp({});
    }

    std::int32_t Wait(std::vector<std::function<std::size_t()>> script)
    {
        threads.waitScript = std::move(script);
        splash = dialogs.CreateSplash();
        dialogs.journal.clear();
        Event* const events[] = {shown.get(), done.get()};
        return app->WaitForWorker(events, splash.get());
    }

    std::function<std::size_t()> Depth(int depth)
    {
        return [this, depth] {
            app->m_nPromptDepth = depth;
            return std::size_t{2};  // new input
        };
    }

    std::unique_ptr<Event> shown;
    std::unique_ptr<Event> done;
    std::unique_ptr<Splash> splash;
};

constexpr std::size_t kShown = 0;
constexpr std::size_t kDone = 1;

TEST_F(WaitForWorkerTest, InstallerWindowEndsTheSplashAndResetsTheEvent)
{
    shown->Set();
    Wait({[] { return kShown; }, [] { return std::size_t{7}; }, [] { return kDone; }});
    EXPECT_EQ(dialogs.journal, std::vector<std::wstring>{L"splash ended"});
    EXPECT_FALSE(static_cast<FakeEvent*>(shown.get())->signalled);
    EXPECT_EQ(threads.dispatches, 3);  // messages are pumped before every wait
}

TEST_F(WaitForWorkerTest, WorkerDoneEndsAnOpenSplash)
{
    EXPECT_EQ(Wait({[] { return kDone; }}), 0);
    EXPECT_EQ(dialogs.journal, std::vector<std::wstring>{L"splash ended"});
}

TEST_F(WaitForWorkerTest, PromptHidesTheSplashAndItsEndShowsItAgain)
{
    Wait({Depth(1), Depth(2), Depth(1), Depth(0), [] { return kDone; }});
    EXPECT_EQ(dialogs.journal,
              (std::vector<std::wstring>{L"splash hidden", L"splash shown", L"splash ended"}));
}

TEST_F(WaitForWorkerTest, PromptAfterTheSplashEndedChangesNothing)
{
    Wait({[] { return kShown; }, Depth(1), Depth(0), [] { return kDone; }});
    EXPECT_EQ(dialogs.journal, std::vector<std::wstring>{L"splash ended"});
}

TEST_F(WaitForWorkerTest, FailedWaitEndsTheSplashAndWaitsForTheWorkerAloneThenLogsTheError)
{
    // The worker is done by the time the main thread waits for it alone.
    done->Set();
    threads.error = 6;
    // Were the failure waited again with messages, the next step would
    // report the done event and hide the fault.
    EXPECT_EQ(Wait({[] { return Threads::kWaitFailed; }, [] { return kDone; }}), 0);
    EXPECT_EQ(threads.waits, 1u);
    EXPECT_EQ(threads.eventWaits, 1);
    EXPECT_EQ(threads.dispatches, 1);  // no messages after the failure
    EXPECT_EQ(dialogs.journal, std::vector<std::wstring>{L"splash ended"});
    EXPECT_EQ(g_log.GetPendingText(), L"WaitForWorker wait failed 6, waited for the worker alone\n");
}

TEST_F(WaitForWorkerTest, WaitForTheWorkerAloneIsTriedAgainAfterAPauseWhenItFailsToo)
{
    done->Set();
    SeamCalls calls;
    calls.failAt = 1;  // the first wait for the done event alone
    threads.seamCalls = &calls;
    EXPECT_EQ(Wait({[] { return Threads::kWaitFailed; }}), 0);
    threads.seamCalls = nullptr;
    EXPECT_EQ(threads.eventWaits, 2);
    EXPECT_EQ(threads.pauses, 1);
}

TEST_F(WaitForWorkerTest, FakeWaitFollowsThePlatformsOrderOfWakeUps)
{
    // The lowest signalled event wins over a higher one and over input;
    // input wakes only when no event is signalled, and a pump empties it.
    std::uint32_t error = 0;
    Event* const events[] = {shown.get(), done.get()};
    threads.WakeMainThread();
    shown->Set();
    done->Set();
    EXPECT_EQ(threads.WaitForEventsOrInput(events, error), kShown);
    shown->Reset();
    EXPECT_EQ(threads.WaitForEventsOrInput(events, error), kDone);
    done->Reset();
    EXPECT_EQ(threads.WaitForEventsOrInput(events, error), 2u);
    threads.WakeMainThread();
    threads.DispatchPendingMessages();
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        EXPECT_EQ(threads.WaitForEventsOrInput(events, error), Threads::kWaitFailed);
    }
    // Nothing could wake it: the test it is part of fails.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).failed());
}

}  // namespace
