/*
 * Validates a bootstrapper build configuration and turns it into string-table entries.
 * SetBuildConfigValue stores one key's text in a BuildConfig, checking names, compression and the
 * net-levels count at once. CheckBuildConfig then checks the fields the bootstrapper reads as
 * numbers or mode names, unless allowAnyConfig is set. BuildConfigStrings maps each field to its
 * string id as UTF-16, so it expects values already set and checked.
 */
#include "build_config.h"

#include "stub_resources.h"

#include "base/text.h"

#include <algorithm>
#include <vector>

namespace payload_tool {

namespace {

// Accepts only ASCII digits after an optional leading '-', so "", "-" and "+5" fail. Capping the
// digits at ten keeps stoll from overflowing before the range check. For example, "-0042" with
// allowSign gives at = 1 and value -42.
bool IsDecimal(const std::string& text, bool allowSign, long long low, long long high)
{
    std::size_t at = allowSign && !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() == at || text.size() - at > 10)
        return false;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    const long long value = std::stoll(text);
    return value >= low && value <= high;
}

void CheckText(const std::string& key, const std::string& value, bool forbidQuote)
{
    // The length limit counts UTF-16 code units, not UTF-8 bytes, so it applies to the converted
    // text.
    std::u16string text;
    try {
        text = Utf16FromUtf8(value, key);
    } catch (const ToolError& error) {
        // Conversion failures are rethrown as UsageError so that bad UTF-8 is reported like any
        // other refused value.
        throw UsageError(error.what());
    }
    if (text.empty() || text.size() > 255)
        throw UsageError(key + " must hold 1 to 255 characters");
    for (const char16_t c : text) {
        // Refuses C0 controls and DEL. A quote is refused only where forbidQuote is set.
        if (c < 0x20 || c == 0x7F || (forbidQuote && c == u'"'))
            throw UsageError(key + " may not hold control characters" + (forbidQuote ? " or '\"'" : ""));
    }
}

// Matched with EqualsNoCase, so "X64" is accepted as well as "x64".
constexpr const wchar_t* kProcessorModes[] = {L"x86", L"x64", L"x32Only", L"Any"};

// The text as the bootstrapper's comparisons see it: values outside ASCII
// cannot match any name or digit, so one stand-in serves for them all.
std::wstring Wide(const std::string& text)
{
    std::wstring wide;
    for (const unsigned char c : text)
        wide.push_back(c < 0x80 ? static_cast<wchar_t>(c) : L'?');
    return wide;
}

}  // namespace

bool IsBuildConfigKey(const std::string& key)
{
    static const char* const kKeys[] = {"product-name", "processor-mode", "required-mb",
                                        "net-levels",   "admin-check",    "program-name", "compression"};
    // This list must stay in step with the branches of SetBuildConfigValue.
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

void SetBuildConfigValue(BuildConfig& config, const std::string& key, const std::string& value)
{
    if (key == "product-name") {
        CheckText(key, value, false);
        config.productName = value;
    } else if (key == "program-name") {
        CheckText(key, value, true);
        config.programName = value;
    } else if (key == "processor-mode") {
        // processor-mode, required-mb and admin-check are stored unchecked here; CheckBuildConfig
        // validates them later.
        config.processorMode = value;
    } else if (key == "required-mb") {
        config.requiredMb = value;
    } else if (key == "admin-check") {
        config.adminCheck = value;
    } else if (key == "compression") {
        if (value != "mszip" && value != "none")
            throw UsageError("compression must be mszip or none, not '" + value + "'");
        config.compression = value;
    } else if (key == "net-levels") {
        std::vector<std::string> levels;
        std::string current;
        // The appended space flushes the last level, and empty pieces are skipped, so runs of
        // separators are harmless. For example, "1, 2,,3 4 5 - -" yields seven levels.
        for (const char c : value + " ") {
            if (c == ' ' || c == ',' || c == '\t') {
                if (!current.empty())
                    levels.push_back(current);
                current.clear();
            } else {
                current.push_back(c);
            }
        }
        // Exactly seven are required, because std::copy fills the fixed seven-element netLevels
        // array.
        if (levels.size() != 7)
            throw UsageError("net-levels must be seven levels (whole numbers, or - for none), not '" + value + "'");
        std::copy(levels.begin(), levels.end(), config.netLevels.begin());
    } else {
        throw UsageError("unknown configuration key '" + key + "'");
    }
}

void CheckBuildConfig(const BuildConfig& config)
{
    // allowAnyConfig skips every check, so test builds can carry text the bootstrapper would
    // misread.
    if (config.allowAnyConfig)
        return;
    const std::wstring mode = Wide(config.processorMode);
    const bool known = std::any_of(std::begin(kProcessorModes), std::end(kProcessorModes),
                                   [&](const wchar_t* name) { return EqualsNoCase(mode, name); });
    if (!known)
        throw UsageError("processor-mode must be x86, x64, x32Only or Any (in any letter case), not '" +
                         config.processorMode + "': the bootstrapper would treat it as Any");
    if (!IsDecimal(config.requiredMb, false, 0, 2147483647))
        throw UsageError("required-mb must be a whole number from 0 to 2147483647, not '" + config.requiredMb +
                         "': the bootstrapper would read it as " + std::to_string(ParseLong(Wide(config.requiredMb))));
    for (const std::string& level : config.netLevels) {
        // "-" marks an absent level and is exempt from the numeric check.
        if (level != "-" && !IsDecimal(level, true, -2147483648LL, 2147483647LL))
            throw UsageError("net-levels must be seven levels (whole numbers, or - for none), not '" + level +
                             "': the bootstrapper would read it as " + std::to_string(ParseLong(Wide(level))));
    }
    // Only the exact strings "0" and "1" pass, so " 1" and "01" are refused.
    if (config.adminCheck != "0" && config.adminCheck != "1")
        throw UsageError("admin-check must be 0 or 1, not '" + config.adminCheck +
                         "': the bootstrapper keeps the administrator check on for anything but exactly 0");
}

std::map<std::uint16_t, std::u16string> BuildConfigStrings(const BuildConfig& config)
{
    std::map<std::uint16_t, std::u16string> strings;
    strings[0] = Utf16FromUtf8(config.processorMode, "processor-mode");
    strings[1] = Utf16FromUtf8(config.productName, "product-name");
    strings[103] = Utf16FromUtf8(config.requiredMb, "required-mb");
    for (std::size_t i = 0; i < config.netLevels.size(); ++i) {
        if (config.netLevels[i] != "-")
            strings[static_cast<std::uint16_t>(138 + i)] = Utf16FromUtf8(config.netLevels[i], "net-levels");
    }
    strings[145] = Utf16FromUtf8(config.adminCheck, "admin-check");
    strings[kProgramNameId] = Utf16FromUtf8(config.programName, "program-name");
    // With "none", kCompressionId is left out of the map rather than given an empty string.
    if (config.compression == "mszip")
        strings[kCompressionId] = u"MSZIP";
    return strings;
}

}  // namespace payload_tool
