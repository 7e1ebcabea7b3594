#include "app/installer_app.h"

#include "base/diagnostic_log.h"

namespace {

// Between attempts of a wait for the done event that failed as well.
constexpr std::uint32_t kRetryPauseMs = 100;

}  // namespace

std::int32_t CVelloxInstallerApp::WaitForWorker(std::span<Event* const> events, Splash* splash)
{
    constexpr std::size_t kInstallerShown = 0;
    constexpr std::size_t kWorkerDone = 1;
    Threads& threads = m_services.threads;
    auto splashOpen = [&] { return splash && splash->IsOpen(); };

    std::uint32_t failedWaitError = 0;
    bool waitFailed = false;
    std::int32_t lastDepth = 0;
    for (;;) {
        threads.DispatchPendingMessages();
        const std::int32_t depth = m_nPromptDepth;
        if (depth != lastDepth && splashOpen()) {
            // The splash must not cover the worker's prompt.
            if (depth == 0)
                splash->Show();
            else if (lastDepth == 0 && depth == 1)
                splash->Hide();
            lastDepth = depth;
        }
        m_nSplashPromptDepth = depth;  // the worker may go on
        std::uint32_t error = 0;
        const std::size_t woken = threads.WaitForEventsOrInput(events, error);
        if (woken == kWorkerDone)
            break;
        // A wait that fails would fail again at once: waiting on would spin.
        if (woken == Threads::kWaitFailed) {
            failedWaitError = error;
            waitFailed = true;
            break;
        }
        if (woken == kInstallerShown) {
            events[kInstallerShown]->Reset();
            if (splashOpen())
                splash->End();
            splash = nullptr;
        }
    }
    if (splashOpen())
        splash->End();
    if (!waitFailed)
        return Status::kOk;

    // The worker still runs and uses this object, the services and the log:
    // leaving now would pull them from under it. Without messages the splash
    // would only hang on the screen, so it is gone already; the prompt's wait
    // for this thread is bounded and goes on without it.
    // Nothing else tells that the worker is done (a flag it set after the
    // event would be written into an object that may be gone by then), so a
    // failing wait is tried again, without spinning.
    std::uint32_t error = 0;
    while (!threads.WaitForEvent(*events[kWorkerDone], error))
        threads.Pause(kRetryPauseMs);
    // Only now: the worker alone writes the log until it is done.
    LogMessage("WaitForWorker wait failed %ld, waited for the worker alone\n", failedWaitError);
    return Status::kOk;
}
