/*
 * Builds a library's path in the system folder only from a full folder path and a plain file name,
 * and uses that path only when the loader rejects the restricted search flag.
 */
#include "base/system_library.h"

namespace {

bool IsFullFolderPath(const std::wstring& folder)
{
    if (folder.size() < 3)
        return false;
    const wchar_t first = folder[0];
    const bool drive = ((first >= L'A' && first <= L'Z') || (first >= L'a' && first <= L'z')) && folder[1] == L':' &&
                       folder[2] == L'\\';
    // Two backslashes then anything else, as in "\\server\share"; a drive-relative "C:x" already
    // fails the drive test, as its third character is no backslash.
    const bool unc = first == L'\\' && folder[1] == L'\\' && folder[2] != L'\\';
    return drive || unc;
}

bool IsPlainFileName(std::wstring_view name)
{
    if (name.empty() || name == L"." || name == L"..")
        return false;
    for (const wchar_t c : name) {
        if (c == L'\\' || c == L'/' || c == L':')
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::wstring> SystemLibraryPath(const std::optional<std::wstring>& systemFolder, std::wstring_view name)
{
    if (!systemFolder || !IsFullFolderPath(*systemFolder) || !IsPlainFileName(name))
        return std::nullopt;
    std::wstring path = *systemFolder;
    // A separator is added only when missing, so "C:\Windows\System32" and "C:\" both give a
    // single backslash before the name.
    if (path.back() != L'\\')
        path.push_back(L'\\');
    path.append(name);
    return path;
}

std::uintptr_t LoadLibraryFromSystemFolder(LibraryLoader& loader, const std::wstring& name)
{
    std::uint32_t error = 0;
    const std::uintptr_t module = loader.LoadRestrictedToSystemFolder(name, error);
    // Any other failure came from the system folder itself: nothing else to try.
    if (module != 0 || error != kLoaderFlagUnknown)
        return module;
    const std::optional<std::wstring> path = SystemLibraryPath(loader.GetSystemFolder(), name);
    return path ? loader.LoadFullPath(*path) : 0;
}
