/*
 * Decides which platform errors may clear by themselves and retries a step against a shared time
 * budget. RetryWhileHeld makes one try, and only a transient failure with budget left enters the
 * loop of sleeps that double up to a cap. RetryBudget measures time from its construction on the
 * given clock, so every step handed the same budget waits no longer, in total, than it allows.
 */
#include "base/retry_while_held.h"

#include "base/diagnostic_log.h"

#include <algorithm>

bool IsTransientError(std::uint32_t error, bool isFolder)
{
    switch (error) {
    case PlatformError::kAccessDenied:
    case PlatformError::kSharingViolation:
    case PlatformError::kLockViolation:
        return true;
    case PlatformError::kDirNotEmpty:
        return isFolder;
    default:
        return false;
    }
}

RetryBudget::RetryBudget(Clock& clock, std::uint32_t budgetMs)
    : m_clock(clock), m_start(clock.GetTickCount()), m_budgetMs(budgetMs)
{
}

std::uint32_t RetryBudget::Elapsed() const
{
    // Unsigned subtraction stays right across the tick count's wrap.
    return m_clock.GetTickCount() - m_start;
}

std::uint32_t RetryBudget::Remaining() const
{
    const std::uint32_t elapsed = Elapsed();
    // Clamped at zero so that an overrun does not wrap to a huge unsigned remainder.
    return elapsed >= m_budgetMs ? 0 : m_budgetMs - elapsed;
}

bool RetryWhileHeld(RetryBudget& budget, std::wstring_view what, bool isFolder,
                    const std::function<bool(std::uint32_t& error)>& attempt, std::uint32_t& error)
{
    constexpr std::uint32_t kFirstDelayMs = 100;
    constexpr std::uint32_t kLongestDelayMs = 1000;
    error = 0;
    if (attempt(error))
        return true;
    if (!IsTransientError(error, isFolder) || budget.Remaining() == 0)
        return false;

    LogMessage("Retrying '%s', held by another process (error %ld)\n", what, error);
    // Taken here so that the logged times count only the retrying, not the first try.
    const std::uint32_t started = budget.Elapsed();
    std::uint32_t delay = kFirstDelayMs;
    for (;;) {
        const std::uint32_t remaining = budget.Remaining();
        if (remaining == 0) {
            LogMessage("Retrying '%s' gave up after %ld ms (error %ld)\n", what, budget.Elapsed() - started, error);
            return false;
        }
        // With a 5000 ms budget and 4700 ms gone, the 800 ms wait is cut to 300 ms; a further
        // transient failure then finds Remaining at 0 and gives up.
        budget.GetClock().Sleep(std::min(delay, remaining));
        delay = std::min(delay * 2, kLongestDelayMs);
        if (attempt(error)) {
            LogMessage("Retrying '%s' succeeded after %ld ms\n", what, budget.Elapsed() - started);
            return true;
        }
        if (!IsTransientError(error, isFolder)) {
            LogMessage("Retrying '%s' failed (error %ld)\n", what, error);
            return false;
        }
    }
}
