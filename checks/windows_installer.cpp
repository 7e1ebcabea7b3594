/*
 * Decides whether Windows Installer is usable: XP or later always passes, while older systems need
 * the system folder's MSI.DLL at major version 2 or above.
 */
#include "checks/windows_installer.h"

#include "base/system_paths.h"
#include "checks/machine_facts.h"

namespace {
constexpr std::uint32_t kPlatformWin32Nt = 2;  // VER_PLATFORM_WIN32_NT
constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t kMinimumInstallerMajor = 2;
}  // namespace

bool IsWindowsXpOrLater(const MachineFacts& machine)
{
    const auto version = machine.GetOsVersion();
    // NT 5.0 fails, while 5.1, 5.2 and 6.x pass; a failed version query also fails.
    return version && version->nPlatformId == kPlatformWin32Nt &&
           (version->nMajor > 5 || (version->nMajor == 5 && version->nMinor != 0));
}

bool GetSpecialFolderPath(const SystemPaths& paths, int csidl, std::wstring& path)
{
    const auto folder = paths.SpecialFolder(csidl);
    if (!folder)
        return false;
    // The trailing backslash lets callers append a file name directly.
    path = *folder + L"\\";
    return true;
}

bool GetFileVersion(const MachineFacts& machine, std::wstring_view path, std::uint32_t& major, std::uint32_t& minor)
{
    const auto info = machine.ReadFixedFileVersion(path);
    if (!info || info->nSignature != kFixedFileInfoSignature)
        return false;
    // The high word is the major version: 0x00020000 gives major 2, minor 0.
    major = info->nFileVersionMs >> 16;
    minor = info->nFileVersionMs & 0xFFFF;
    return true;
}

bool CheckWindowsInstaller(const MachineFacts& machine, const SystemPaths& paths)
{
    if (IsWindowsXpOrLater(machine))
        return true;
    std::wstring systemFolder;
    if (!GetSpecialFolderPath(paths, SystemPaths::kCsidlSystem, systemFolder))
        return false;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    // An unreadable version counts as no usable installer.
    return GetFileVersion(machine, systemFolder + L"MSI.DLL", major, minor) && major >= kMinimumInstallerMajor;
}
