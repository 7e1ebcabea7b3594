// vellox-pack's options: one table that the parser checks names against and
// the help text is written from, so that no option goes without its line.
#pragma once

#include <string>
#include <vector>

namespace payload_tool {

struct PackOption {
    const char* name;   // without the leading dashes; the configuration file's key too
    const char* value;  // what follows it on the command line; empty for a switch
    const char* text;   // one line of help
};

const std::vector<PackOption>& PackOptions();

// True for an option the command line and the configuration file take
// (--help and --version only on the command line, and not here).
bool IsPackOption(const std::string& name);

// The one-line synopsis, shown on a command-line error.
std::string PackUsage();
// The synopsis and every option, one line each.
std::string PackHelp();
// "<tool> <version>", the version the stub of the same release carries.
std::string ToolVersion(const std::string& tool);

}  // namespace payload_tool
