#pragma once

#include "base/log_files.h"

// Files opened with CreateFileW: no link followed, facts from the handle.
class Win32LogFiles final : public LogFiles {
public:
    std::unique_ptr<LogFile> OpenExisting(const std::string& path, OpenOutcome& outcome,
                                          std::uint32_t& error) override;
    std::unique_ptr<LogFile> CreateNew(const std::string& path, std::uint32_t& error) override;
};
