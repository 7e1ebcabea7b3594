// Starting the installer program and watching it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A started process; its process and thread handles are closed when the
// object is destroyed.
class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    virtual std::uint32_t GetProcessId() const = 0;
    enum class WaitOutcome { kEnded, kTimedOut, kFailed };
    // WaitForSingleObject with a time-out; on kFailed the platform's error
    // is in error.
    virtual WaitOutcome WaitForExit(std::uint32_t milliseconds, std::uint32_t& error) = 0;
    // WaitForSingleObject without a time-out: true once the process has
    // ended; false with the platform's error when the wait fails.
    virtual bool WaitForExitWithoutTimeout(std::uint32_t& error) = 0;
    // GetExitCodeProcess: false with the platform's error when it fails.
    virtual bool GetExitCode(std::uint32_t& exitCode, std::uint32_t& error) = 0;
    // Lets a process started suspended run: false with the platform's error
    // when its thread cannot be resumed.
    virtual bool Resume(std::uint32_t& error) = 0;
    // Ends the process with this exit code (TerminateProcess).
    virtual void Terminate(std::uint32_t exitCode) = 0;
};

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Makes folder the process's current directory as the C runtime's
    // _wchdir does (including the drive's current-directory variable).
    virtual void ChangeDirectory(const std::wstring& folder) = 0;
    // This process's environment, "NAME=value" per entry in the platform's
    // order (the drives' "=C:=..." entries included); nullopt when it cannot
    // be read.
    virtual std::optional<std::vector<std::wstring>> GetEnvironment() = 0;
    // CreateProcessW with this command line, no application name, nothing
    // inherited, the current directory of this process, default start-up
    // information, and suspended: nothing of the program runs before
    // Resume. environment null: this process's environment; else exactly
    // these entries. Null when it fails.
    virtual std::unique_ptr<ChildProcess> StartSuspended(const std::wstring& commandLine,
                                                         const std::vector<std::wstring>* environment) = 0;
};
