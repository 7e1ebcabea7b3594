// Fakes of the WOW64 entry points, the window list and process creation.
#pragma once

#include "fakes/seam_calls.h"
#include "launch/process_launcher.h"
#include "launch/processor_mode.h"
#include "launch/window_iterator.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Each entry point first notes itself, then fails if seamCalls picks it or a scripted field says
// so. The two redirection calls note themselves only when they go through, so calls ends up
// listing just the Disable and Revert calls that took effect.
class FakeWow64Api final : public Wow64Api {
public:
    bool kernel32Loads = true;
    std::set<Entry> missing;
    bool wow = false;
    int kernel32Loads_count = 0;
    // Counts every LookUp of an entry, failed ones included.
    std::map<Entry, int> lookups;
    std::vector<std::string> calls;
    SeamCalls* seamCalls = nullptr;  // counts every call; fails the chosen one

    bool LoadKernel32() override
    {
        ++kernel32Loads_count;
        return !Injected(seamCalls, "Wow64Api", "LoadKernel32") && kernel32Loads;
    }
    // The entry's numeric value stands in as the path, so a SeamCalls failure can target a single
    // entry.
    bool LookUp(Entry entry) override
    {
        ++lookups[entry];
        return !Injected(seamCalls, "Wow64Api", "LookUp", std::to_wstring(static_cast<int>(entry))) &&
               !missing.count(entry);
    }
    // A failed call leaves the flag as it was initialised: FALSE.
    bool CallIsWow64Process() override
    {
        calls.push_back("IsWow64Process");
        // An injected failure returns false even when wow is true, so both cases read as not
        // WOW64.
        return !Injected(seamCalls, "Wow64Api", "CallIsWow64Process") && wow;
    }
    bool CallDisableRedirection() override
    {
        if (Injected(seamCalls, "Wow64Api", "CallDisableRedirection"))
            return false;
        calls.push_back("Disable");
        return true;
    }
    void CallRevertRedirection() override
    {
        if (!Injected(seamCalls, "Wow64Api", "CallRevertRedirection"))
            calls.push_back("Revert");
    }
};

// One window in the fake list. Its processId is what GetOwnerProcessId reports, and its style is
// what GetStyle reports.
struct FakeWindow {
    WindowHandle handle;
    std::uint32_t processId;
    std::uint32_t style;
};

class FakeWindowSystem final : public WindowSystem {
public:
    std::vector<FakeWindow> windows;
    int enumerations = 0;
    bool mayHandOnForeground = true;
    std::vector<std::wstring>* journal = nullptr;  // where calls that order matters for are noted
    SeamCalls* seamCalls = nullptr;  // counts every call; fails the chosen one

    // The enumeration is counted even when it is injected to fail. A failed enumeration visits no
    // window at all, and a visitor that returns false stops the walk early.
    void EnumerateTopLevelWindows(const std::function<bool(WindowHandle)>& visit) override
    {
        ++enumerations;
        if (Injected(seamCalls, "WindowSystem", "EnumerateTopLevelWindows"))
            return;
        for (const auto& window : windows) {
            if (!visit(window.handle))
                break;
        }
    }
    std::uint32_t GetStyle(WindowHandle handle) override
    {
        // An unknown handle gets Find's all-zero window, so it reads as style 0, the same as an
        // injected failure.
        return Injected(seamCalls, "WindowSystem", "GetStyle") ? 0 : Find(handle).style;
    }
    std::uint32_t GetOwnerProcessId(WindowHandle handle) override
    {
        return Injected(seamCalls, "WindowSystem", "GetOwnerProcessId") ? 0 : Find(handle).processId;
    }
    // Like the platform's, refused with ERROR_ACCESS_DENIED when this process
    // may not hand the foreground on.
    bool AllowSetForeground(std::uint32_t processId, std::uint32_t& error) override
    {
        // The note is made before the refusal check, so a journal shows the attempt even when it
        // was refused.
        if (journal)
            journal->push_back(L"allow foreground " + std::to_wstring(processId));
        if (Injected(seamCalls, "WindowSystem", "AllowSetForeground") || !mayHandOnForeground) {
            error = 5;
            return false;
        }
        return true;
    }

private:
    const FakeWindow& Find(WindowHandle handle) const
    {
        for (const auto& window : windows) {
            if (window.handle == handle)
                return window;
        }
        // A static object, because it is returned by reference and must outlive the call. It has
        // handle 0, process 0 and style 0.
        static const FakeWindow none{0, 0, 0};
        return none;
    }
};

// A process that ends after a number of polls and can show a window (in the
// fake window list) after another number of polls. Until it has ended its
// exit code reads as STILL_ACTIVE, as the platform's does.
class FakeProcessLauncher final : public ProcessLauncher {
public:
    // The window a process shows is given this owner, so an owner lookup on it matches the started
    // process.
    static constexpr std::uint32_t kProcessId = 4242;
    static constexpr std::uint32_t kStillActive = 259;

    bool startFails = false;
    // For example, with 3: polls 1 and 2 time out and poll 3 returns kEnded. From poll 3 on,
    // GetExitCode reports exitCode instead of kStillActive.
    int endsAfterPolls = 3;       // WaitForExit(100) reports the end on this poll
    // The window is added inside WaitForExit on that poll, before its outcome is decided. Any
    // enumeration after that wait sees it, and this happens only when windows is set.
    int windowAfterPolls = -1;    // the window gets WS_VISIBLE before this poll; -1: never
    std::uint32_t exitCode = 0;
    bool exitCodeFails = false;
    std::uint32_t exitCodeError = 6;  // ERROR_INVALID_HANDLE
    // Counted like every poll, so a failing poll still moves polls on towards endsAfterPolls.
    int pollFailsAt = 0;              // this poll's wait fails; 0: none
    std::uint32_t waitError = 6;      // ERROR_INVALID_HANDLE

    FakeWindowSystem* windows = nullptr;
    std::vector<std::wstring> journal;
    std::wstring startedCommandLine;
    // This process's environment, and what the started one got (absent:
    // inherited).
    std::optional<std::vector<std::wstring>> environment = std::vector<std::wstring>{L"=C:=C:\\w", L"PATH=C:\\bin"};
    std::optional<std::vector<std::wstring>> startedEnvironment;
    bool resumeFails = false;
    bool resumed = false;
    std::optional<std::uint32_t> terminatedWith;
    // Counts Process objects alive. It goes back to 0 once every ChildProcess has been destroyed,
    // and each destruction journals "handles closed".
    int openProcesses = 0;
    int polls = 0;
    SeamCalls* seamCalls = nullptr;  // counts every call; fails the chosen one

    void ChangeDirectory(const std::wstring& folder) override
    {
        if (!Injected(seamCalls, "ProcessLauncher", "ChangeDirectory", folder))
            journal.push_back(L"chdir " + folder);
    }
    std::optional<std::vector<std::wstring>> GetEnvironment() override
    {
        if (Injected(seamCalls, "ProcessLauncher", "GetEnvironment"))
            return std::nullopt;
        return environment;
    }
    std::unique_ptr<ChildProcess> StartSuspended(const std::wstring& commandLine,
                                                 const std::vector<std::wstring>* environment) override
    {
        // Journals "start" before the failure check, so a refused start still shows in the order
        // of calls.
        journal.push_back(L"start");
        if (Injected(seamCalls, "ProcessLauncher", "Start", commandLine) || startFails)
            return nullptr;
        startedCommandLine = commandLine;
        // Copied only when a block is passed; a null pointer leaves startedEnvironment as it was.
        if (environment)
            startedEnvironment = *environment;
        return std::make_unique<Process>(*this);
    }

private:
    class Process final : public ChildProcess {
    public:
        explicit Process(FakeProcessLauncher& owner) : m_owner(owner) { ++m_owner.openProcesses; }
        ~Process() override
        {
            --m_owner.openProcesses;
            m_owner.journal.push_back(L"handles closed");
        }
        std::uint32_t GetProcessId() const override { return kProcessId; }
        bool Resume(std::uint32_t& error) override
        {
            m_owner.journal.push_back(L"resume");
            if (Injected(m_owner.seamCalls, "ChildProcess", "Resume") || m_owner.resumeFails) {
                error = 5;
                return false;
            }
            m_owner.resumed = true;
            return true;
        }
        void Terminate(std::uint32_t exitCode) override
        {
            m_owner.journal.push_back(L"terminate");
            m_owner.terminatedWith = exitCode;
        }
        WaitOutcome WaitForExit(std::uint32_t milliseconds, std::uint32_t& error) override
        {
            m_owner.journal.push_back(L"wait " + std::to_wstring(milliseconds));
            // The poll count lives on the launcher rather than on the process, so GetExitCode
            // reads the same count that decides when the process ends.
            const int poll = ++m_owner.polls;
            if (m_owner.windows && poll == m_owner.windowAfterPolls)
                m_owner.windows->windows.push_back({0x77, kProcessId, WindowSystem::kVisibleStyle});
            // A failed wait returns at once; the process goes on regardless.
            if (poll == m_owner.pollFailsAt || Injected(m_owner.seamCalls, "ChildProcess", "WaitForExit")) {
                error = m_owner.waitError;
                return WaitOutcome::kFailed;
            }
            // Ended from the endsAfterPolls-th poll on; any earlier poll times out.
            return poll >= m_owner.endsAfterPolls ? WaitOutcome::kEnded : WaitOutcome::kTimedOut;
        }
        bool WaitForExitWithoutTimeout(std::uint32_t& error) override
        {
            m_owner.journal.push_back(L"wait forever");
            if (Injected(m_owner.seamCalls, "ChildProcess", "WaitForExitWithoutTimeout")) {
                error = m_owner.exitCodeError;
                return false;
            }
            // Marks the process as ended, so GetExitCode reports exitCode whatever the poll count.
            m_bWaitedToEnd = true;
            return true;
        }
        bool GetExitCode(std::uint32_t& exitCode, std::uint32_t& error) override
        {
            if (Injected(m_owner.seamCalls, "ChildProcess", "GetExitCode") || m_owner.exitCodeFails) {
                error = m_owner.exitCodeError;
                return false;
            }
            // For example, with endsAfterPolls 3 after two polls and no unbounded wait, this gives
            // 259. After a third poll, or after WaitForExitWithoutTimeout, it gives exitCode.
            exitCode = m_bWaitedToEnd || m_owner.polls >= m_owner.endsAfterPolls ? m_owner.exitCode : kStillActive;
            return true;
        }

    private:
        FakeProcessLauncher& m_owner;
        bool m_bWaitedToEnd = false;
    };
};
