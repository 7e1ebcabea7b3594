/*
 * Finds the processes in the installer's job that run a program from the run's folder, and polls
 * until none is left or the bound passes. ProcessesInside lists the job once per call and filters
 * the list with IsInsideFolder. WaitForFolderProcesses calls it first to decide whether to wait at
 * all, then again after each sleep. It stops early when a listing fails.
 */
#include "launch/wait_for_folder_processes.h"

#include "base/diagnostic_log.h"

#include <algorithm>

namespace {

// Folding makes "C:/Temp" and "c:\temp" compare equal; only ASCII A-Z is lowered, and every other
// character compares as it is.
wchar_t Folded(wchar_t c)
{
    if (c == L'/')
        return L'\\';
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// listed lets the caller tell a failed listing from a job with no process inside the folder, since
// both give an empty vector.
std::vector<JobProcess> ProcessesInside(InstallerJob& job, const std::wstring& folder, bool& listed)
{
    std::vector<JobProcess> all;
    std::uint32_t error = 0;
    listed = job.ListProcesses(all, error);
    if (!listed) {
        LogMessage("Installer job processes not listed (error %ld)\n", error);
        return {};
    }
    std::vector<JobProcess> inside;
    for (const auto& process : all) {
        if (IsInsideFolder(process.programPath, folder))
            inside.push_back(process);
    }
    return inside;
}

}  // namespace

bool IsInsideFolder(const std::wstring& programPath, const std::wstring& folder)
{
    std::wstring prefix = folder;
    if (prefix.empty())
        return false;
    // The separator keeps "C:\Tmp\ab" from matching programs in "C:\Tmp\abc\": the prefix becomes
    // "C:\Tmp\ab\", and "C:\Tmp\abc\x.exe" differs at its tenth character.
    if (Folded(prefix.back()) != L'\\')
        prefix.push_back(L'\\');
    // A path no longer than the prefix can at most name the folder itself, not a file in it; this
    // check also keeps std::equal within programPath.
    if (programPath.size() <= prefix.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), programPath.begin(),
                      [](wchar_t a, wchar_t b) { return Folded(a) == Folded(b); });
}

void WaitForFolderProcesses(InstallerJob& job, const std::wstring& folder, Clock& clock)
{
    constexpr std::uint32_t kPollMs = 100;
    bool listed = false;
    std::vector<JobProcess> running = ProcessesInside(job, folder, listed);
    if (running.empty())
        return;
    for (const auto& process : running)
        LogMessage("Waiting for '%s' (pid %ld), still running from the folder\n", process.programPath,
                   process.processId);
    const std::uint32_t start = clock.GetTickCount();
    for (;;) {
        // Unsigned subtraction keeps elapsed right even when the tick count wraps between start
        // and now.
        const std::uint32_t elapsed = clock.GetTickCount() - start;
        if (elapsed >= kFolderProcessesWaitMs)
            break;
        // The last sleep is cut short so the wait does not pass the bound: with 29,950 ms elapsed
        // it sleeps 50 ms.
        clock.Sleep(std::min(kPollMs, kFolderProcessesWaitMs - elapsed));
        running = ProcessesInside(job, folder, listed);
        // A failed listing ends the wait at once, without the closing "still running" lines.
        if (!listed)
            return;
        if (running.empty()) {
            LogMessage("Programs started from the folder ended after %ld ms\n", clock.GetTickCount() - start);
            return;
        }
    }
    for (const auto& process : running)
        LogMessage("Still running after %ld ms: '%s' (pid %ld)\n", kFolderProcessesWaitMs, process.programPath,
                   process.processId);
}
