/*
 * Implements the launcher on Windows: the directory is changed through the C runtime, the
 * environment block is split into one string per entry, and processes are created suspended and
 * wrapped in a ChildProcess. Win32ChildProcess owns the process and thread handles through
 * UniqueHandle and answers waits, exit code, resume and terminate through them. Each method that
 * can fail reports the thread's last error from the failing call.
 */
#include "launch/process_launcher_win32.h"

#include "base/win32_handles.h"

#include <direct.h>

#include <vector>

namespace {

class Win32ChildProcess final : public ChildProcess {
public:
    // Takes ownership of both handles that CreateProcessW returned in info.
    Win32ChildProcess(const PROCESS_INFORMATION& info)
        : m_hProcess(info.hProcess), m_hThread(info.hThread), m_dwProcessId(info.dwProcessId)
    {
    }
    std::uint32_t GetProcessId() const override { return m_dwProcessId; }
    WaitOutcome WaitForExit(std::uint32_t milliseconds, std::uint32_t& error) override
    {
        switch (::WaitForSingleObject(m_hProcess.Get(), milliseconds)) {
        case WAIT_OBJECT_0:
            return WaitOutcome::kEnded;
        case WAIT_FAILED:
            error = ::GetLastError();
            return WaitOutcome::kFailed;
        // Any other result, such as WAIT_TIMEOUT, is reported as the process still running.
        default:
            return WaitOutcome::kTimedOut;
        }
    }
    bool WaitForExitWithoutTimeout(std::uint32_t& error) override
    {
        // Any result other than signalled is treated as a failed wait.
        if (::WaitForSingleObject(m_hProcess.Get(), INFINITE) == WAIT_OBJECT_0)
            return true;
        error = ::GetLastError();
        return false;
    }
    bool GetExitCode(std::uint32_t& exitCode, std::uint32_t& error) override
    {
        DWORD code = 0;
        if (!::GetExitCodeProcess(m_hProcess.Get(), &code)) {
            error = ::GetLastError();
            return false;
        }
        exitCode = code;
        return true;
    }
    bool Resume(std::uint32_t& error) override
    {
        // ResumeThread returns the previous suspend count, or (DWORD)-1 on failure. A process
        // started with CREATE_SUSPENDED has a count of 1, so one call lets it run.
        if (::ResumeThread(m_hThread.Get()) != static_cast<DWORD>(-1))
            return true;
        error = ::GetLastError();
        return false;
    }
    // Whether TerminateProcess succeeds is not reported.
    void Terminate(std::uint32_t exitCode) override { ::TerminateProcess(m_hProcess.Get(), exitCode); }

private:
    UniqueHandle m_hProcess;
    UniqueHandle m_hThread;
    // The id is kept from creation, so reading it needs no call on the handle.
    DWORD m_dwProcessId;
};

}  // namespace

void Win32ProcessLauncher::ChangeDirectory(const std::wstring& folder)
{
    // The runtime's routine also sets the drive's "=C:" variable, which
    // the child inherits with the environment.
    ::_wchdir(folder.c_str());
}

std::optional<std::vector<std::wstring>> Win32ProcessLauncher::GetEnvironment()
{
    // The block holds NUL-terminated "NAME=value" strings, and an empty string closes it.
    wchar_t* block = ::GetEnvironmentStringsW();
    if (!block)
        return std::nullopt;
    std::vector<std::wstring> entries;
    // Steps past the entry just copied and its NUL. For "A=1\0B=2\0\0", it moves 4, then 4, then
    // stops at the closing empty string.
    for (const wchar_t* entry = block; *entry; entry += entries.back().size() + 1)
        entries.emplace_back(entry);
    ::FreeEnvironmentStringsW(block);
    // The block was freed right after copying, so only the copies remain.
    return entries;
}

std::unique_ptr<ChildProcess> Win32ProcessLauncher::StartSuspended(const std::wstring& commandLine,
                                                                   const std::vector<std::wstring>* environment)
{
    // CreateProcessW may write into its command line, so it gets a copy.
    std::wstring writable = commandLine;
    std::wstring block;
    // Always suspended, so the caller can act on the process before any of its code runs.
    DWORD flags = CREATE_SUSPENDED;
    if (environment) {
        for (const std::wstring& entry : *environment) {
            block += entry;
            block.push_back(L'\0');
        }
        // An empty block still needs its two terminators.
        block.push_back(L'\0');
        block.push_back(L'\0');
        // The block holds wide characters; without this flag CreateProcessW would read it as ANSI.
        flags |= CREATE_UNICODE_ENVIRONMENT;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    // FALSE passes no handles to the child, and the null directory keeps this process's current
    // directory.
    if (!::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, flags,
                          environment ? block.data() : nullptr, nullptr, &startup, &info))
        return nullptr;
    // Handing info over makes the new object the only owner of both handles.
    return std::make_unique<Win32ChildProcess>(info);
}
