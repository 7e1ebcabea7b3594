// A bootstrapper's build configuration: the string-table entries the
// program reads at run time, their defaults and the values they may take.
#pragma once

#include "payload_script.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace payload_tool {

// Refused command-line options, configuration keys and values.
struct UsageError : ToolError {
    using ToolError::ToolError;
};

// The string-table entries of the build configuration.
inline constexpr std::uint16_t kProgramNameId = 201;
// "MSZIP" when every payload file is stored as a cabinet; absent when the
// files are stored as they are.
inline constexpr std::uint16_t kCompressionId = 202;
inline constexpr std::array<std::uint16_t, 13> kBuildConfigIds = {
    0, 1, 103, 138, 139, 140, 141, 142, 143, 144, 145, kProgramNameId, kCompressionId};

// Texts as the program reads them; the defaults are the system's own build.
struct BuildConfig {
    std::string productName = "Corvane";          // 1
    std::string processorMode = "x86";            // 0
    std::string requiredMb = "500";               // 103
    std::array<std::string, 7> netLevels = {"0", "0", "0", "0", "0", "-", "-"};  // 138..144, "-" absent
    std::string adminCheck = "1";                 // 145
    std::string programName = "Mini";             // 201
    std::string compression = "mszip";            // 202: mszip or none
    // Write processor-mode, required-mb, net-levels and admin-check as given,
    // for tests of the bootstrapper's own reading of such text.
    bool allowAnyConfig = false;
};

// True for the keys SetBuildConfigValue takes: product-name,
// processor-mode, required-mb, net-levels, admin-check, program-name,
// compression.
bool IsBuildConfigKey(const std::string& key);
// Sets one value. product-name and program-name are checked at once:
// non-empty UTF-8 of at most 255 characters without control characters
// (program-name also without '"', as it is forwarded in quotes); net-levels
// must be seven levels separated by blanks or commas; compression mszip or
// none. The others wait for CheckBuildConfig (UsageError for an unknown key
// or a bad value).
void SetBuildConfigValue(BuildConfig& config, const std::string& key, const std::string& value);

// Refuses text the bootstrapper would read otherwise than it looks (unless
// allowAnyConfig), with what it would make of it: processor-mode x86, x64,
// x32Only or Any in any letter case (anything else runs as Any);
// required-mb 0..2147483647 and net-levels whole numbers
// (-2147483648..2147483647) or "-" (other text is read as far as its digits
// go); admin-check 0 or 1 (anything but exactly 0 keeps the check on).
void CheckBuildConfig(const BuildConfig& config);

// The string-table entries for config, id -> UTF-16 text.
std::map<std::uint16_t, std::u16string> BuildConfigStrings(const BuildConfig& config);

}  // namespace payload_tool
