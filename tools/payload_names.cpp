#include "payload_names.h"

#include "payload/payload_paths.h"

#include <algorithm>
#include <map>
#include <set>

namespace payload_tool {

namespace {

constexpr std::size_t kGuidFolderChars = 38;  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
constexpr std::size_t kShortestBaseChars = 3;  // C:\ .

std::string Upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::vector<std::string> Parts(const std::string& name)
{
    std::vector<std::string> parts(1);
    for (const char c : name) {
        if (IsSeparator(c))
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

bool IsDeviceName(const std::string& part)
{
    // Windows reads the part before the first dot, without trailing blanks,
    // as the device whatever the extension.
    std::string stem = part.substr(0, part.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    stem = Upper(stem);
    static const std::set<std::string> kDevices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (kDevices.contains(stem))
        return true;
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' &&
           stem[3] <= '9';
}

bool IsShortNameChar(char c)
{
    return c != ' ' && c != '.' && c != '+' && c != ',' && c != ';' && c != '=' && c != '[' && c != ']';
}

// A name Windows keeps as its own short name: 1 to 8 characters, an optional
// extension of up to 3, no second dot and nothing a short name cannot hold.
bool IsValidShortName(const std::string& name)
{
    const std::size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3 || (dot != std::string::npos && extension.empty()))
        return false;
    return std::all_of(base.begin(), base.end(), IsShortNameChar) &&
           std::all_of(extension.begin(), extension.end(), IsShortNameChar);
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::size_t LongestPayloadName()
{
    return kMaxPathChars - (kShortestBaseChars + kGuidFolderChars) - 1;
}

std::optional<std::string> WindowsNameProblem(const std::string& name)
{
    for (const unsigned char c : name) {
        if (c < 0x20 || std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos)
            return std::string("holds a character Windows file names cannot hold ('") + static_cast<char>(c) +
                   "'; none of < > : \" | ? * or control characters)";
    }
    for (const std::string& part : Parts(name)) {
        if (!part.empty() && (part.back() == '.' || part.back() == ' '))
            return std::string("has a part ending in a dot or blank, which Windows drops ('") + part + "')";
        if (IsDeviceName(part))
            return "has a part Windows reads as a device (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, CONIN$, "
                   "CONOUT$, also with an extension): '" +
                   part + "'";
    }
    if (name.size() > LongestPayloadName())
        return "is " + std::to_string(name.size()) + " characters long, more than the " +
               std::to_string(LongestPayloadName()) + " that fit under every temporary folder";
    return std::nullopt;
}

bool CouldBeShortAliasOf(const std::string& alias, const std::string& longName)
{
    const std::string upperAlias = Upper(alias);
    if (!IsValidShortName(upperAlias) || IsValidShortName(Upper(longName)))
        return false;
    const std::size_t dot = upperAlias.find('.');
    const std::string base = upperAlias.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : upperAlias.substr(dot + 1);
    const std::size_t tilde = base.rfind('~');
    if (tilde == std::string::npos || tilde == 0 || tilde + 1 == base.size() || base[tilde + 1] == '0' ||
        !std::all_of(base.begin() + static_cast<std::ptrdiff_t>(tilde) + 1, base.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const std::string prefix = base.substr(0, tilde);

    // What Windows derives the alias from: the name upper-cased without
    // blanks, its extension the part after the last dot (first three
    // characters), its stem the rest without dots, with characters a short
    // name cannot hold as '_'.
    std::string cleaned;
    for (const char c : Upper(longName)) {
        if (c != ' ')
            cleaned.push_back(c == '+' || c == ',' || c == ';' || c == '=' || c == '[' || c == ']' ? '_' : c);
    }
    const std::size_t lastDot = cleaned.rfind('.');
    std::string stem;
    std::string longExtension;
    if (lastDot != std::string::npos && lastDot != 0) {
        longExtension = cleaned.substr(lastDot + 1, 3);
        cleaned.resize(lastDot);
    }
    std::copy_if(cleaned.begin(), cleaned.end(), std::back_inserter(stem), [](char c) { return c != '.'; });
    if (extension != longExtension || stem.empty())
        return false;

    // ~1 to ~4 (and on when those are taken): up to six characters of the
    // stem, fewer as the number grows; after that two characters and four
    // hexadecimal digits of a hash.
    const std::size_t numberDigits = base.size() - tilde - 1;
    const std::size_t plainLength = std::min(stem.size(), std::min<std::size_t>(6, 8 - 1 - numberDigits));
    if (prefix == stem.substr(0, plainLength) && prefix.size() == plainLength)
        return true;
    const std::size_t kept = std::min<std::size_t>(2, stem.size());
    return prefix.size() == kept + 4 && prefix.compare(0, kept, stem, 0, kept) == 0 &&
           std::all_of(prefix.begin() + static_cast<std::ptrdiff_t>(kept), prefix.end(), IsHexDigit);
}

std::optional<std::pair<std::string, std::string>> FindShortAliasClash(const std::vector<std::string>& names)
{
    // Every folder's parts, each with the path up to it, keyed by the folder
    // as the bootstrapper writes it (lower-cased).
    std::map<std::string, std::map<std::string, std::string>> folders;
    for (const std::string& name : names) {
        std::string folder;
        std::string path;
        for (const std::string& part : Parts(name)) {
            path += (path.empty() ? "" : "\\") + part;
            folders[folder].emplace(Upper(part), path);
            folder = Upper(path);
        }
    }
    for (const auto& [folder, parts] : folders) {
        for (const auto& [part, path] : parts) {
            if (part.find('~') == std::string::npos)
                continue;
            for (const auto& [other, otherPath] : parts) {
                if (other != part && CouldBeShortAliasOf(part, other))
                    return std::make_pair(path, otherPath);
            }
        }
    }
    return std::nullopt;
}

}  // namespace payload_tool
