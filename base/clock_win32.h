/*
 * The Clock used at run time, backed by the platform's own calls.
 */
#pragma once

#include "base/clock.h"

class Win32Clock final : public Clock {
public:
    std::uint32_t GetTickCount() const override;
    void Sleep(std::uint32_t milliseconds) override;
};
