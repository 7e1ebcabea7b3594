/*
 * Adapts the loader interface to LoadLibraryExW and GetSystemDirectoryW; LoadSystemLibrary wraps
 * the outcome in an owner that frees the module when it goes away.
 */
#include "base/system_library.h"
#include "base/win32_handles.h"

#include <windows.h>

namespace {

class Win32LibraryLoader final : public LibraryLoader {
public:
    std::uintptr_t LoadRestrictedToSystemFolder(const std::wstring& name, std::uint32_t& error) override
    {
        const HMODULE module = ::LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        // Read at once, before another call can overwrite the thread's last error;
        // kLoaderFlagUnknown from here is what sends the caller to the full-path load.
        error = module ? 0 : ::GetLastError();
        return reinterpret_cast<std::uintptr_t>(module);
    }
    std::optional<std::wstring> GetSystemFolder() override
    {
        wchar_t buffer[MAX_PATH];
        const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
        // A result of MAX_PATH or more is the size needed, with the buffer left unfilled.
        if (length == 0 || length >= MAX_PATH)
            return std::nullopt;
        return std::wstring(buffer, length);
    }
    std::uintptr_t LoadFullPath(const std::wstring& path) override
    {
        return reinterpret_cast<std::uintptr_t>(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    }
};

}  // namespace

UniqueModule LoadSystemLibrary(const wchar_t* name)
{
    Win32LibraryLoader loader;
    return UniqueModule(reinterpret_cast<HMODULE>(LoadLibraryFromSystemFolder(loader, name)));
}
