/*
 * Tests RetryWhileHeld, which repeats an operation while its error shows the path held by another
 * process. It sleeps on a fake clock, with waits that double from 100 ms up to 1000 ms and a last
 * wait trimmed to fit the RetryBudget. A budget is spent across every call that shares it. The
 * fixture routes the global log to fake files so each test can compare the logged lines.
 */
#include "base/diagnostic_log.h"
#include "base/retry_while_held.h"
#include "fakes/fake_code_page.h"
#include "fakes/fake_log_files.h"
#include "fakes/fake_platform.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

class RetryWhileHeldTest : public ::testing::Test {
protected:
    // The log is attached to this fixture's fakes, and the destructor detaches it so no later test
    // writes through fakes that no longer exist.
    RetryWhileHeldTest()
    {
        g_log.Reset();
        g_log.Attach(&codePage, &logFiles);
    }
    ~RetryWhileHeldTest() override
    {
        g_log.Reset();
        g_log.Attach(nullptr, nullptr);
    }

    // Fails with the errors in turn, then succeeds.
    bool Run(RetryBudget& budget, std::vector<std::uint32_t> errors, bool isFolder = false)
    {
        attempts = 0;
        return RetryWhileHeld(
            budget, L"C:\\T\\{G}\\setup.exe", isFolder,
            [&](std::uint32_t& error) {
                // Each call counts an attempt, and attempts past the error list succeed, so a list
                // of n errors means success on attempt n + 1.
                const std::size_t at = attempts++;
                if (at >= errors.size())
                    return true;
                error = errors[at];
                return false;
            },
            lastError);
    }

    FakeCodePage codePage;
    FakeLogFiles logFiles;
    FakeClock clock;
    std::size_t attempts = 0;
    std::uint32_t lastError = 0;
};

TEST_F(RetryWhileHeldTest, OnlyErrorsOfAHolderAreTriedAgain)
{
    const struct {
        std::uint32_t error;
        bool forFile;
        bool forFolder;
    } cases[] = {
        {5, true, true},     // access denied
        {32, true, true},    // sharing violation
        {33, true, true},    // lock violation
        {145, false, true},  // folder not empty: its files are still being let go
        {2, false, false},   // file not found
        {3, false, false},   // path not found
        {225, false, false}, // virus verdict
        {123, false, false}, // bad name
        {0, false, false},
    };
    // Errors 5, 32 and 33 are retried for files and folders, and 145 only for folders. A retried
    // path held twice takes three attempts with waits of 100 and 200 ms. Any other error ends at
    // the first attempt, with no wait and nothing logged.
    for (const auto& c : cases) {
        EXPECT_EQ(IsTransientError(c.error, false), c.forFile) << c.error;
        EXPECT_EQ(IsTransientError(c.error, true), c.forFolder) << c.error;
        for (const bool isFolder : {false, true}) {
            g_log.Reset();
            clock.sleeps.clear();
            RetryBudget budget(clock, kStartRetryBudgetMs);
            const bool transient = isFolder ? c.forFolder : c.forFile;
            // Held for two tries, then let go.
            EXPECT_EQ(Run(budget, {c.error, c.error}, isFolder), transient) << c.error;
            EXPECT_EQ(attempts, transient ? 3u : 1u) << c.error;
            const std::vector<std::uint32_t> sleeps = transient ? std::vector<std::uint32_t>{100, 200}
                                                                : std::vector<std::uint32_t>{};
            EXPECT_EQ(clock.sleeps, sleeps) << c.error;
            if (!transient) {
                EXPECT_EQ(lastError, c.error);
                EXPECT_EQ(g_log.GetPendingText(), L"") << c.error;
            }
        }
    }
}

TEST_F(RetryWhileHeldTest, LogsTheStartAndTheOutcomeOnly)
{
    RetryBudget budget(clock, kStartRetryBudgetMs);
    // Three failures, then success: waits of 100, 200 and 400 ms give the 700 ms logged. Only the
    // first error appears in the start line.
    EXPECT_TRUE(Run(budget, {32, 32, 5}));
    EXPECT_EQ(g_log.GetPendingText(),
              L"Retrying 'C:\\T\\{G}\\setup.exe', held by another process (error 32)\n"
              L"Retrying 'C:\\T\\{G}\\setup.exe' succeeded after 700 ms\n");

    g_log.Reset();
    RetryBudget other(clock, kStartRetryBudgetMs);
    // A non-retried error after a held one ends the retries and is reported as the failure.
    EXPECT_FALSE(Run(other, {32, 2}));
    EXPECT_EQ(lastError, 2u);
    EXPECT_EQ(g_log.GetPendingText(),
              L"Retrying 'C:\\T\\{G}\\setup.exe', held by another process (error 32)\n"
              L"Retrying 'C:\\T\\{G}\\setup.exe' failed (error 2)\n");

    // Succeeding at once logs nothing.
    g_log.Reset();
    RetryBudget third(clock, kStartRetryBudgetMs);
    EXPECT_TRUE(Run(third, {}));
    EXPECT_EQ(g_log.GetPendingText(), L"");
}

TEST_F(RetryWhileHeldTest, HolderThatNeverLetsGoIsWaitedForUntilTheBudgetEnds)
{
    const struct {
        std::uint32_t budgetMs;
        std::vector<std::uint32_t> sleeps;
    } cases[] = {
        {kStartRetryBudgetMs, {100, 200, 400, 800, 1000, 1000, 1000, 500}},
        {kRemovalRetryBudgetMs, {100, 200, 400, 800, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 500}},
    };
    // Waits double up to 1000 ms, and the last one is cut to what remains. For the start budget,
    // 100 + 200 + 400 + 800 + 3 x 1000 + 500 = 5000. For removal, eight waits of 1000 give 10000.
    // Each wait follows one failed attempt.
    for (const auto& c : cases) {
        g_log.Reset();
        clock.sleeps.clear();
        RetryBudget budget(clock, c.budgetMs);
        EXPECT_FALSE(Run(budget, std::vector<std::uint32_t>(100, 32)));
        EXPECT_EQ(clock.sleeps, c.sleeps);
        EXPECT_EQ(std::accumulate(clock.sleeps.begin(), clock.sleeps.end(), 0u), c.budgetMs);
        EXPECT_EQ(attempts, c.sleeps.size() + 1);
        EXPECT_EQ(lastError, 32u);
        const auto text = g_log.GetPendingText();
        EXPECT_NE(text.find(L"gave up after " + std::to_wstring(c.budgetMs) + L" ms (error 32)\n"), std::wstring::npos)
            << std::string(text.begin(), text.end());
    }
}

// The first path uses up the whole removal budget, so the second path gets none of it.
TEST_F(RetryWhileHeldTest, OneBudgetIsSharedByEveryEntryOfAStep)
{
    RetryBudget budget(clock, kRemovalRetryBudgetMs);
    EXPECT_FALSE(Run(budget, std::vector<std::uint32_t>(100, 32)));
    clock.sleeps.clear();
    g_log.Reset();
    // The next held entry is tried once, as without retries, and says nothing.
    EXPECT_FALSE(Run(budget, {32}));
    EXPECT_EQ(attempts, 1u);
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(g_log.GetPendingText(), L"");
}

TEST_F(RetryWhileHeldTest, BudgetSurvivesTheTickCountWrapping)
{
    // The fake tick count starts 256 ms before its 32-bit wrap, and the waits must still add up to
    // the whole budget even though the count passes zero.
    clock.ticks = 0xFFFFFF00u;
    RetryBudget budget(clock, kStartRetryBudgetMs);
    EXPECT_FALSE(Run(budget, std::vector<std::uint32_t>(100, 33)));
    EXPECT_EQ(std::accumulate(clock.sleeps.begin(), clock.sleeps.end(), 0u), kStartRetryBudgetMs);
}

}  // namespace
