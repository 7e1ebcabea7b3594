#pragma once

#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the system started (GetTickCount).
    virtual std::uint32_t GetTickCount() const = 0;
    // Sleeps the calling thread for that many milliseconds (Sleep).
    virtual void Sleep(std::uint32_t milliseconds) = 0;
};
