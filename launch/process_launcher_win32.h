/*
 * Declares the Windows implementation of ProcessLauncher, which holds no state; each override
 * calls the platform directly.
 */
#pragma once

#include "launch/process_launcher.h"

class Win32ProcessLauncher final : public ProcessLauncher {
public:
    void ChangeDirectory(const std::wstring& folder) override;
    std::optional<std::vector<std::wstring>> GetEnvironment() override;
    std::unique_ptr<ChildProcess> StartSuspended(const std::wstring& commandLine,
                                                 const std::vector<std::wstring>* environment) override;
};
