// A shell that opens only the targets a test allows.
#pragma once

#include "ui/shell.h"

#include <set>
#include <string>
#include <vector>

class FakeShell final : public Shell {
public:
    std::set<std::wstring> openable;  // these give 42, everything else 2
    std::vector<std::wstring> attempts;

    std::intptr_t Open(const std::wstring& target) override
    {
        attempts.push_back(target);
        return openable.count(target) ? 42 : 2;  // 2: ERROR_FILE_NOT_FOUND
    }
};
