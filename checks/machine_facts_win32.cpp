/*
 * Answers the checks' machine questions with direct Win32 calls: token group membership, OS
 * version, a file's fixed version resource, a drive's free bytes and a path's drive. Each method
 * turns a failed call into nullopt and keeps no state, so they can be called in any order.
 */
#include "checks/machine_facts_win32.h"

#include "base/token_membership_win32.h"
#include "base/win32_handles.h"

#include <windows.h>

#include <stdlib.h>

#include <vector>

namespace {

// The version library is not a KnownDLL: it is loaded at run time from the
// system folder, so that a planted version.dll beside the executable never
// loads into this elevated process.
using GetFileVersionInfoSizeWFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
using GetFileVersionInfoWFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
using VerQueryValueWFn = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);

}  // namespace

std::optional<std::int32_t> Win32MachineFacts::AdministratorsMembership() const
{
    const std::optional<bool> member = TokenHoldsAdministratorsGroup();
    if (!member)
        return std::nullopt;
    return static_cast<std::int32_t>(*member);
}

std::optional<OsVersion> Win32MachineFacts::GetOsVersion() const
{
    OSVERSIONINFOEXW info = {};
    // Pins the size of the wide extended structure, which the size field below asks GetVersionExW
    // to fill in full.
    static_assert(sizeof(info) == 284);
    info.dwOSVersionInfoSize = sizeof(info);
    if (!::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)))
        return std::nullopt;
    return OsVersion{info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion};
}

std::optional<FixedFileVersion> Win32MachineFacts::ReadFixedFileVersion(std::wstring_view path) const
{
    const UniqueModule library = LoadSystemLibrary(L"version.dll");
    if (!library)
        return std::nullopt;
    const auto getSize = Procedure<GetFileVersionInfoSizeWFn>(library.Get(), "GetFileVersionInfoSizeW");
    const auto getInfo = Procedure<GetFileVersionInfoWFn>(library.Get(), "GetFileVersionInfoW");
    const auto queryValue = Procedure<VerQueryValueWFn>(library.Get(), "VerQueryValueW");
    // All three exports must resolve, or there is no version.
    if (!getSize || !getInfo || !queryValue)
        return std::nullopt;

    const std::wstring file(path);
    DWORD ignored = 0;
    const DWORD size = getSize(file.c_str(), &ignored);
    // A size of 0 means the file has no version resource or could not be read.
    if (size == 0)
        return std::nullopt;
    std::vector<std::uint8_t> block(size);
    if (!getInfo(file.c_str(), 0, size, block.data()))
        return std::nullopt;
    void* fixed = nullptr;
    UINT fixedSize = 0;
    // The root block "\\" is the VS_FIXEDFILEINFO; the size test keeps the cast below from reading
    // past what was returned.
    if (!queryValue(block.data(), L"\\", &fixed, &fixedSize) || !fixed || fixedSize < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    // Only the signature and the high file-version word pair are kept; GetFileVersion splits the
    // latter into major and minor.
    return FixedFileVersion{info->dwSignature, info->dwFileVersionMS};
}

std::optional<std::uint64_t> Win32MachineFacts::FreeBytesAvailable(std::wstring_view drive) const
{
    ULARGE_INTEGER available = {};
    ULARGE_INTEGER total = {};
    ULARGE_INTEGER totalFree = {};
    if (!::GetDiskFreeSpaceExW(std::wstring(drive).c_str(), &available, &total, &totalFree))
        return std::nullopt;
    return available.QuadPart;
}

std::optional<std::wstring> Win32MachineFacts::SplitDrive(std::wstring_view path) const
{
    wchar_t drive[3] = {};
    wchar_t directory[256] = {};
    wchar_t name[256] = {};
    wchar_t extension[256] = {};
    // A component longer than its buffer makes the split fail, giving nullopt; a path with no
    // drive letter gives an empty string, not nullopt.
    if (::_wsplitpath_s(std::wstring(path).c_str(), drive, std::size(drive), directory, std::size(directory), name,
                        std::size(name), extension, std::size(extension)) != 0)
        return std::nullopt;
    return std::wstring(drive);
}
