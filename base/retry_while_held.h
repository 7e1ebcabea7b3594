// Trying a file operation again while another process (an anti-malware
// scanner, an indexer) holds the file for a moment after it was written.
#pragma once

#include "base/clock.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace PlatformError {
inline constexpr std::uint32_t kAccessDenied = 5;        // ERROR_ACCESS_DENIED
inline constexpr std::uint32_t kSharingViolation = 32;   // ERROR_SHARING_VIOLATION
inline constexpr std::uint32_t kLockViolation = 33;      // ERROR_LOCK_VIOLATION
inline constexpr std::uint32_t kDirNotEmpty = 145;       // ERROR_DIR_NOT_EMPTY
}  // namespace PlatformError

// How long the start of the installer and the removal of the run's folder
// may wait, in total, for their files to be let go.
inline constexpr std::uint32_t kStartRetryBudgetMs = 5000;
inline constexpr std::uint32_t kRemovalRetryBudgetMs = 10000;

// Whether the error can go away by itself because someone else holds the
// entry: sharing and lock violations and access denied; for a folder also
// not empty, while the files in it are still being let go. Everything else
// (not found, a virus verdict, a bad name) is permanent.
bool IsTransientError(std::uint32_t error, bool isFolder);

// A time budget shared by every try of one step, measured on the clock from
// its construction.
class RetryBudget {
public:
    RetryBudget(Clock& clock, std::uint32_t budgetMs);
    Clock& GetClock() const { return m_clock; }
    std::uint32_t Elapsed() const;
    std::uint32_t Remaining() const;

private:
    Clock& m_clock;
    std::uint32_t m_start;
    std::uint32_t m_budgetMs;
};

// Runs attempt (true on success, else false with the platform's error).
// While it fails with a transient error and the budget has time left, waits
// 100, 200, 400, 800, then 1000 ms between tries (the last wait cut to what
// is left) and tries again. Logs "Retrying '<what>' ..." when the first
// transient failure is met and one line with the outcome; a first try that
// succeeds or fails for good logs nothing. True when a try succeeded; else
// error holds the last try's error.
bool RetryWhileHeld(RetryBudget& budget, std::wstring_view what, bool isFolder,
                    const std::function<bool(std::uint32_t& error)>& attempt, std::uint32_t& error);
