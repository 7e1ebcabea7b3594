/*
 * Passes the clock calls straight to the platform's GetTickCount and Sleep.
 */
#include "base/clock_win32.h"

#include <windows.h>

std::uint32_t Win32Clock::GetTickCount() const
{
    return ::GetTickCount();
}

void Win32Clock::Sleep(std::uint32_t milliseconds)
{
    ::Sleep(milliseconds);
}
