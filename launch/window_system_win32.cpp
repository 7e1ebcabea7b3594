/*
 * Implements WindowSystem on user32 calls, converting WindowHandle numbers to HWND and back by
 * reinterpret_cast.
 */
#include "launch/window_system_win32.h"

#include <windows.h>

namespace {

BOOL CALLBACK VisitWindow(HWND window, LPARAM parameter)
{
    // The std::function reaches the callback as its address in LPARAM; that address stays valid
    // because EnumWindows returns only after its last callback.
    const auto& visit = *reinterpret_cast<const std::function<bool(WindowHandle)>*>(parameter);
    // FALSE stops EnumWindows, just as false from visit asks.
    return visit(reinterpret_cast<WindowHandle>(window)) ? TRUE : FALSE;
}

HWND AsWindow(WindowHandle window)
{
    return reinterpret_cast<HWND>(window);
}

}  // namespace

void Win32WindowSystem::EnumerateTopLevelWindows(const std::function<bool(WindowHandle)>& visit)
{
    ::EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&visit));
}

std::uint32_t Win32WindowSystem::GetStyle(WindowHandle window)
{
    return static_cast<std::uint32_t>(::GetWindowLongW(AsWindow(window), GWL_STYLE));
}

std::uint32_t Win32WindowSystem::GetOwnerProcessId(WindowHandle window)
{
    DWORD processId = 0;
    ::GetWindowThreadProcessId(AsWindow(window), &processId);
    return processId;
}

bool Win32WindowSystem::AllowSetForeground(std::uint32_t processId, std::uint32_t& error)
{
    if (::AllowSetForegroundWindow(processId))
        return true;
    // GetLastError is read at once, before any other call can overwrite it.
    error = ::GetLastError();
    return false;
}
