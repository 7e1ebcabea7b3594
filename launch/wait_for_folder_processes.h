// After the installer has ended: waiting for the processes it left running
// from the run's folder, which would hold files the removal must delete.
#pragma once

#include "base/clock.h"
#include "launch/installer_job.h"

#include <cstdint>
#include <string>

inline constexpr std::uint32_t kFolderProcessesWaitMs = 30000;

// Whether the program file lies inside the folder (any depth), compared
// without regard to A-Z case; "/" counts as "\".
bool IsInsideFolder(const std::wstring& programPath, const std::wstring& folder);

// Polls the job every 100 ms (on the clock) until no process in it runs a
// program from inside folder, for at most kFolderProcessesWaitMs. Programs
// elsewhere (the installed product that an installer starts at its end) are
// never waited for. Logs the processes waited for, and those still running
// when the bound ends, by name and id.
void WaitForFolderProcesses(InstallerJob& job, const std::wstring& folder, Clock& clock);
