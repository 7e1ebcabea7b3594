#include "app/command_line_info.h"

#include "base/text.h"

using namespace std::literals;

std::size_t OptionTable::BucketOf(std::wstring_view name)
{
    std::uint32_t hash = 0;
    ForEachUtf16Unit(name, [&hash](char16_t unit) { hash = hash * 33u + unit; });
    return hash % kBuckets;
}

void OptionTable::Set(std::wstring_view name, std::wstring_view value)
{
    auto& chain = m_buckets[BucketOf(name)];
    for (auto& entry : chain) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    chain.push_back(Entry(name, value));
}

const std::wstring* OptionTable::Find(std::wstring_view name) const
{
    for (const auto& entry : m_buckets[BucketOf(name)]) {
        if (entry.first == name)
            return &entry.second;
    }
    return nullptr;
}

void OptionTable::Remove(std::wstring_view name)
{
    // Set keeps names unique within a chain.
    auto& chain = m_buckets[BucketOf(name)];
    for (auto entry = chain.begin(); entry != chain.end(); ++entry) {
        if (entry->first == name) {
            chain.erase(entry);
            return;
        }
    }
}

std::vector<OptionTable::Entry> OptionTable::Entries() const
{
    std::vector<Entry> entries;
    for (const auto& chain : m_buckets) {
        for (auto entry = chain.rbegin(); entry != chain.rend(); ++entry)
            entries.push_back(Entry(*entry));  // the one insertion Set uses too: one copy of its code
    }
    return entries;
}

void CCommandLineInfoEx::ParseCommandLine(const std::vector<std::wstring>& arguments)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::wstring_view param = arguments[i];
        const bool isSwitch = !param.empty() && (param[0] == L'/' || param[0] == L'-');
        if (isSwitch)
            param.remove_prefix(1);
        ParseParam(param, isSwitch, i + 1 == arguments.size());
    }
}

void CCommandLineInfoEx::ParseParam(std::wstring_view param, bool isSwitch, bool isLast)
{
    if (isSwitch) {
        m_mapOptions.Set(param, L"TRUE"sv);
        if (!IsSwitch(param))
            m_mapSwitches.emplace_back(param);
        m_strPendingName.clear();
        return;
    }
    const bool pathOption =
        EqualsNoCase(param, L"temp"sv) || EqualsNoCase(param, L"extract"sv) || EqualsNoCase(param, L"log"sv);
    if (pathOption && !isLast && !m_bInQuotedValue) {
        m_strPendingName = param;
        return;
    }
    if (StartsWithNoCase(param, L"CFU=\""sv)) {
        m_bInQuotedValue = true;
        m_strQuotedValue.clear();
    }
    if (m_bInQuotedValue) {
        if (!m_strQuotedValue.empty())
            m_strQuotedValue += L' ';
        m_strQuotedValue += param;
        if (!param.empty() && param.back() == L'"') {
            m_bInQuotedValue = false;
            m_mapOptions.Set(m_strQuotedValue, L""sv);
        }
        return;
    }
    if (!m_strPendingName.empty())
        m_mapOptions.Set(m_strPendingName, param);
    else
        m_mapOptions.Set(param, L""sv);
    m_strPendingName.clear();
}

bool CCommandLineInfoEx::GetOption(std::wstring_view name, std::wstring& value) const
{
    if (const std::wstring* found = m_mapOptions.Find(name)) {
        value = *found;
        return true;
    }
    value.clear();
    return false;
}

void CCommandLineInfoEx::SetOption(std::wstring_view name, std::wstring_view value)
{
    m_mapOptions.Set(name, value);
}

void CCommandLineInfoEx::RemoveOption(std::wstring_view name)
{
    m_mapOptions.Remove(name);
}

bool CCommandLineInfoEx::IsFlag(std::wstring_view name) const
{
    const std::wstring* value = m_mapOptions.Find(name);
    return value && EqualsNoCase(*value, L"TRUE"sv);
}

bool CCommandLineInfoEx::IsMissingValue(std::wstring_view name) const
{
    return IsSwitch(name) && IsFlag(name);
}

bool CCommandLineInfoEx::IsSwitch(std::wstring_view name) const
{
    for (const std::wstring& known : m_mapSwitches) {
        if (known == name)
            return true;
    }
    return false;
}

namespace {

// A bare item with a blank or tab inside arrived as one argument grouped by
// quotes; sent bare, the installer's argument splitter would cut it in two.
// An item with quotes of its own is left alone: its writer chose how the
// installer splits it.
bool NeedsQuotesAsBareItem(std::wstring_view item)
{
    return item.find_first_of(L" \t"sv) != std::wstring_view::npos && item.find(L'"') == std::wstring_view::npos;
}

// Every trailing backslash is doubled: a run of backslashes before a quote
// stands for half as many, and an odd run would escape the closing quote.
void AppendQuotedBareItem(std::wstring_view item, std::wstring& line)
{
    const std::size_t kept = item.find_last_not_of(L'\\') + 1;
    line.append(L"\""sv).append(item);
    line.append(item.size() - kept, L'\\');
    line.append(L"\" "sv);
}

}  // namespace

void CCommandLineInfoEx::BuildForwardedCommandLine(std::wstring_view programName, std::wstring& line) const
{
    line.clear();
    for (const auto& [name, value] : m_mapOptions.Entries()) {
        if (EqualsNoCase(value, L"TRUE"sv)) {
            line.append(L"/"sv).append(name).append(L" "sv);
        } else if (!value.empty()) {
            line.append(L"/"sv).append(name).append(L" \""sv).append(value);
            // A trailing backslash would escape the closing quote for the
            // receiving program's argument splitter.
            if (value.size() >= 2 && value.back() == L'\\')
                line.append(L"\\"sv);
            line.append(L"\" "sv);
        } else if (NeedsQuotesAsBareItem(name)) {
            AppendQuotedBareItem(name, line);
        } else {
            line.append(name).append(L" "sv);
        }
    }
    line.append(L"TW_I=\""sv).append(programName).append(L"\" "sv);
}
