#include "launch/process_launcher_win32.h"

#include "base/win32_handles.h"

#include <direct.h>

#include <vector>

namespace {

class Win32ChildProcess final : public ChildProcess {
public:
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
        default:
            return WaitOutcome::kTimedOut;
        }
    }
    bool WaitForExitWithoutTimeout(std::uint32_t& error) override
    {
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
        if (::ResumeThread(m_hThread.Get()) != static_cast<DWORD>(-1))
            return true;
        error = ::GetLastError();
        return false;
    }
    void Terminate(std::uint32_t exitCode) override { ::TerminateProcess(m_hProcess.Get(), exitCode); }
    HANDLE ProcessHandle() const { return m_hProcess.Get(); }

private:
    UniqueHandle m_hProcess;
    UniqueHandle m_hThread;
    DWORD m_dwProcessId;
};

class Win32InstallerJob final : public InstallerJob {
public:
    explicit Win32InstallerJob(HANDLE job) : m_hJob(job) {}
    bool Assign(ChildProcess& process, std::uint32_t& error) override
    {
        if (::AssignProcessToJobObject(m_hJob.Get(), static_cast<Win32ChildProcess&>(process).ProcessHandle()))
            return true;
        error = ::GetLastError();
        return false;
    }
    bool ListProcesses(std::vector<JobProcess>& processes, std::uint32_t& error) override
    {
        processes.clear();
        // Room for more ids each time the job holds more than the list had.
        std::size_t room = 32;
        std::vector<ULONG_PTR> buffer;
        JOBOBJECT_BASIC_PROCESS_ID_LIST* list = nullptr;
        for (;;) {
            const std::size_t bytes = sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + room * sizeof(ULONG_PTR);
            buffer.assign(bytes / sizeof(ULONG_PTR) + 1, 0);
            list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
            if (::QueryInformationJobObject(m_hJob.Get(), JobObjectBasicProcessIdList, list,
                                            static_cast<DWORD>(bytes), nullptr))
                break;
            error = ::GetLastError();
            if (error != ERROR_MORE_DATA || room >= 4096)
                return false;
            room *= 4;
        }
        for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
            const DWORD id = static_cast<DWORD>(list->ProcessIdList[i]);
            JobProcess process;
            process.processId = id;
            UniqueHandle handle(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
            if (handle.Get()) {
                wchar_t path[1024] = {};
                DWORD length = 1024;
                if (::QueryFullProcessImageNameW(handle.Get(), 0, path, &length))
                    process.programPath.assign(path, length);
            }
            processes.push_back(process);
        }
        return true;
    }

private:
    UniqueHandle m_hJob;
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
    wchar_t* block = ::GetEnvironmentStringsW();
    if (!block)
        return std::nullopt;
    std::vector<std::wstring> entries;
    for (const wchar_t* entry = block; *entry; entry += entries.back().size() + 1)
        entries.emplace_back(entry);
    ::FreeEnvironmentStringsW(block);
    return entries;
}

std::unique_ptr<ChildProcess> Win32ProcessLauncher::StartSuspended(const std::wstring& commandLine,
                                                                   const std::vector<std::wstring>* environment,
                                                                   std::uint32_t& error)
{
    // CreateProcessW may write into its command line, so it gets a copy.
    std::wstring writable = commandLine;
    std::wstring block;
    DWORD flags = CREATE_SUSPENDED;
    if (environment) {
        for (const std::wstring& entry : *environment) {
            block += entry;
            block.push_back(L'\0');
        }
        // An empty block still needs its two terminators.
        block.push_back(L'\0');
        block.push_back(L'\0');
        flags |= CREATE_UNICODE_ENVIRONMENT;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, flags,
                          environment ? block.data() : nullptr, nullptr, &startup, &info)) {
        error = ::GetLastError();
        return nullptr;
    }
    return std::make_unique<Win32ChildProcess>(info);
}

std::unique_ptr<InstallerJob> Win32ProcessLauncher::CreateJob(std::uint32_t& error)
{
    UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job.Get()) {
        error = ::GetLastError();
        return nullptr;
    }
    // Breakaway allowed, and no kill on close: a program the installer
    // starts to outlive the run must not end with it.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    if (!::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        error = ::GetLastError();
        return nullptr;
    }
    return std::make_unique<Win32InstallerJob>(job.Release());
}
