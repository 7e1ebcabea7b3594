/*
 * Holds the single option table and derives from it the check on option names, the usage synopsis,
 * the help text and the version line. PackOptions builds the table once, and the other functions
 * here read it, so the help lists options in table order and every name the check accepts has its
 * help line.
 */
#include "pack_options.h"

#include "base/version.h"

#include <algorithm>

namespace payload_tool {

// The table is a function-local static, built on the first call and kept for the rest of the
// program, so the returned reference stays valid and later calls build nothing.
const std::vector<PackOption>& PackOptions()
{
    static const std::vector<PackOption> kOptions = {
        {"stub", "FILE", "the unsigned stub to fill (vellox-stub.exe); required"},
        {"output", "FILE", "the bootstrapper to write; required; written whole or not at all"},
        {"payload-dir", "DIR", "the payload: every file under DIR, the program first"},
        {"program", "NAME", "the installer program, relative to --payload-dir"},
        {"entry", "ID|NAME|SOURCE|SIZE", "instead of a folder: one payload entry; repeat for more"},
        {"config", "FILE.toml", "options as keys of a TOML file; paths relative to it; the command line wins"},
        {"product-name", "TEXT", "the product's display name (default Corvane)"},
        {"processor-mode", "MODE", "x86, x64, x32Only or Any, in any letter case (default x86)"},
        {"required-mb", "N", "free megabytes the temporary folder's drive needs, 0 to 2147483647 (default 500)"},
        {"net-levels", "\"L1 ... L7\"", "minimum .NET service-pack level of each of seven variants, - for none"},
        {"admin-check", "0|1", "1 checks for administrator rights, 0 does not (default 1)"},
        {"program-name", "TEXT", "the TW_I value forwarded when the signature names no program (default Mini)"},
        {"compression", "mszip|none", "each payload file as an MSZIP cabinet, or stored as it is (default mszip)"},
        {"icon", "FILE.ico", "replaces the stub's icon"},
        {"info-block", "FILE", "adds an information block (unsigned bootstrappers; else vellox-append-info)"},
        {"named", "NAME|SOURCE", "tests only: a string-named resource, which the bootstrapper ignores"},
        {"manifest-text", "FILE", "tests only: resource 101 taken verbatim from FILE"},
        {"no-manifest", "", "tests only: no resource 101"},
        {"allow-unsafe-names", "", "tests only: payload names the name rules refuse written anyway"},
        {"allow-any-config", "", "tests only: processor mode, megabytes, levels and admin check written as given"},
        {"help", "", "this text"},
        {"version", "", "the version of the tools and of the stub they come with"},
    };
    return kOptions;
}

bool IsPackOption(const std::string& name)
{
    // help and version are in the table only for the help text. Refusing them here makes them
    // unknown as configuration keys and as ordinary parsed options; the command line answers them
    // before any parsing.
    if (name == "help" || name == "version")
        return false;
    const auto& options = PackOptions();
    // A linear search of the table, compared with the name as given without dashes, so the match
    // is exact and case-sensitive.
    return std::any_of(options.begin(), options.end(), [&](const PackOption& o) { return name == o.name; });
}

std::string PackUsage()
{
    return "usage: vellox-pack --stub FILE --output FILE (--payload-dir DIR --program NAME | --entry ID|NAME|SOURCE|SIZE "
           "...) [options]\n       vellox-pack --help | --version\n";
}

std::string PackHelp()
{
    std::string help = PackUsage() + "Makes a bootstrapper from the stub, a payload and a build configuration.\n\n";
    for (const PackOption& option : PackOptions()) {
        std::string left = std::string("  --") + option.name;
        // Switches have an empty value string, so only options that take a value show it after the
        // name: "  --stub FILE" but "  --no-manifest".
        if (*option.value)
            left += std::string(" ") + option.value;
        // Pads the left column to 36 characters, or to two blanks past a longer left part, so the
        // texts line up. For example, "  --stub FILE" (13 characters) gets 23 blanks and its text
        // starts in column 37.
        left.resize(std::max<std::size_t>(left.size() + 2, 36), ' ');
        help += left + option.text + "\n";
    }
    help += "\nExit code 0 when written; 1 for bad input (nothing written); 2 for a bad command line or\n"
            "configuration. SOURCE_DATE_EPOCH sets the time stamp of the resources (default 0).\n";
    return help;
}

std::string ToolVersion(const std::string& tool)
{
    return tool + " " + std::to_string(kVelloxVersion[0]) + "." + std::to_string(kVelloxVersion[1]) + "." +
           std::to_string(kVelloxVersion[2]) + "." + std::to_string(kVelloxVersion[3]);
}

}  // namespace payload_tool
