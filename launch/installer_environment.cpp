/*
 * Filters an environment list entry by entry: each entry's name is cut off at its first '=' after
 * the first character, then compared with three profiler variable names and their _32 and _64
 * forms, ignoring ASCII case. Matching names are collected, and all other entries are copied
 * unchanged in order.
 */
#include "launch/installer_environment.h"

#include <string_view>

namespace {

// Only a is folded to upper case, so b must already be uppercase, as every base and suffix passed
// in is.
bool EqualsIgnoringAsciiCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i];
        if (x >= L'a' && x <= L'z')
            x = static_cast<wchar_t>(x - L'a' + L'A');
        if (x != b[i])
            return false;
    }
    return true;
}

bool IsProfilerVariable(std::wstring_view name)
{
    static constexpr std::wstring_view kBases[] = {L"COR_ENABLE_PROFILING", L"COR_PROFILER", L"COR_PROFILER_PATH"};
    for (const std::wstring_view base : kBases) {
        if (EqualsIgnoringAsciiCase(name, base))
            return true;
        // For example, "cor_profiler_64" has 15 = 12 + 3 characters, its first 12 match
        // COR_PROFILER, and the remaining 3 match "_64".
        if (name.size() == base.size() + 3 && EqualsIgnoringAsciiCase(name.substr(0, base.size()), base) &&
            (EqualsIgnoringAsciiCase(name.substr(base.size()), L"_32") ||
             EqualsIgnoringAsciiCase(name.substr(base.size()), L"_64")))
            return true;
    }
    return false;
}

}  // namespace

std::vector<std::wstring> WithoutProfilerVariables(const std::vector<std::wstring>& environment,
                                                   std::vector<std::wstring>& dropped)
{
    std::vector<std::wstring> kept;
    kept.reserve(environment.size());
    for (const std::wstring& entry : environment) {
        // A name may not be empty, so an entry's first "=" is part of the
        // name only for the drives' hidden "=C:=C:\..." entries.
        const std::size_t equals = entry.find(L'=', 1);
        // With no '=' after the first character, equals is npos and the whole entry is the name.
        // For "=C:=C:\x", equals is 3 and the name is "=C:".
        const std::wstring_view name = std::wstring_view(entry).substr(0, equals);
        if (IsProfilerVariable(name))
            dropped.emplace_back(name);
        else
            kept.push_back(entry);
    }
    return kept;
}
