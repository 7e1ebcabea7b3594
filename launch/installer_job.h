// The job object the installer runs in, so that the run can tell which
// processes the installer started and wait for those that still run from
// its folder before the folder is removed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ChildProcess;

// A process in the job: its id and the full path of its program file
// (empty when it cannot be read).
struct JobProcess {
    std::uint32_t processId = 0;
    std::wstring programPath;
    friend bool operator==(const JobProcess&, const JobProcess&) = default;
};

// A job created for one run. Its processes may break away from it, and
// closing it never ends them: a program meant to outlive the run goes on.
class InstallerJob {
public:
    virtual ~InstallerJob() = default;
    // AssignProcessToJobObject; false with the platform's error (for one, a
    // job of our own that allows no nested job).
    virtual bool Assign(ChildProcess& process, std::uint32_t& error) = 0;
    // The processes in the job now; false with the platform's error when
    // the list cannot be read.
    virtual bool ListProcesses(std::vector<JobProcess>& processes, std::uint32_t& error) = 0;
};
