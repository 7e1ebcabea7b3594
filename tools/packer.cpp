/*
 * Turns a command line and an optional TOML file into one PackRequest, then builds the
 * bootstrapper image from it. Parsing reads the file first and lets the command line override it;
 * lists from the command line replace the file's lists. PackBootstrapper checks the layout and the
 * output path, reads and checks the stub, fills the payload resource type with the manifest and
 * each payload file (optionally as a cabinet), and sets the strings and icon. It then rewrites the
 * resources and may append an information block. RunPack ties these together and maps UsageError
 * to exit code 2 and any other exception to 1.
 */
#include "packer.h"

#include "cabinet_writer.h"
#include "information_block.h"
#include "pack_options.h"
#include "pe_resources.h"
#include "signed_image.h"
#include "stub_resources.h"
#include "write_beside.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>

#include <toml++/toml.h>

namespace payload_tool {

namespace fs = std::filesystem;

namespace {

// Every resource placed under the payload type uses this one language. The duplicate checks
// therefore only need to see whether an id or name already has any language.
constexpr std::uint16_t kPayloadLanguage = 0x409;  // the resource compiler's default
// Compared with the stub's PE subsystem; a stub built for any other subsystem is refused as not
// being a stub.
constexpr std::uint16_t kGuiSubsystem = 2;

// Reads in binary mode and gives an empty string for an empty file. Reaching the end of the file
// sets only eof/fail, so only badbit (a real read failure) is treated as an error after the read.
std::string ReadWholeFile(const fs::path& path, const std::string& what)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ToolError("cannot read the " + what + " " + path.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw ToolError("cannot read the " + what + " " + path.string());
    return bytes;
}

// Options that name a path, as on the command line.
bool IsPathKey(const std::string& key)
{
    // Only these values are joined to the base folder in SetValue. A relative value "stub.exe"
    // from a file in "cfg" becomes "cfg/stub.exe"; an absolute value replaces the base; an empty
    // base (the command line) leaves the value as given.
    return key == "stub" || key == "output" || key == "payload-dir" || key == "icon" || key == "info-block" ||
           key == "manifest-text";
}

// Options that take no value on the command line.
bool IsFlagKey(const std::string& key)
{
    // On the command line these are set to "true" without taking the next argument; in the file
    // they need true or false. AskedFor uses the same test to know which options have no value to
    // skip.
    return key == "no-manifest" || key == "allow-unsafe-names" || key == "allow-any-config";
}

bool IsKnownKey(const std::string& key)
{
    return IsPackOption(key);
}

bool FlagValue(const std::string& key, const std::string& value)
{
    // Only the exact lower-case words count. TomlText turns a TOML boolean into them, so both flag
    // = true and flag = "true" work in the file.
    if (value != "true" && value != "false")
        throw UsageError(key + " must be true or false");
    return value == "true";
}

void SetValue(PackRequest& request, const std::string& key, const std::string& value, const fs::path& base)
{
    // Computed for every key but read only by the path branches below; for other keys it stays
    // empty.
    const fs::path path = IsPathKey(key) ? base / fs::path(value) : fs::path();
    if (key == "stub")
        request.stub = path;
    else if (key == "output")
        request.output = path;
    else if (key == "payload-dir")
        request.payloadDir = path;
    else if (key == "icon")
        request.icon = path;
    else if (key == "info-block")
        request.infoBlock = path;
    else if (key == "manifest-text")
        request.manifestText = path;
    else if (key == "no-manifest")
        request.noManifest = FlagValue(key, value);
    else if (key == "allow-unsafe-names")
        request.allowUnsafeNames = FlagValue(key, value);
    else if (key == "allow-any-config")
        request.config.allowAnyConfig = FlagValue(key, value);
    else if (key == "program")
        request.program = value;
    else if (key == "entry") {
        // An entry's source, when it has one, is relative to the base like other paths. Entries
        // without a source are kept, and PackBootstrapper skips them when writing resources.
        PayloadEntry entry = ParseEntry(value);
        if (entry.source && entry.source->is_relative())
            entry.source = base / *entry.source;
        request.entries.push_back(std::move(entry));
    } else if (key == "named") {
        NamedResource named = ParseNamed(value);
        if (named.source.is_relative())
            named.source = base / named.source;
        request.named.push_back(std::move(named));
    } else
        SetBuildConfigValue(request.config, key, value);
}

// Gives a TOML scalar the text the command line would carry: required-mb = 500 becomes "500", a
// boolean becomes true or false. Floats, dates, arrays and tables are refused.
std::string TomlText(const toml::node& node, const std::string& key)
{
    if (const auto* text = node.as_string())
        return text->get();
    if (const auto* number = node.as_integer())
        return std::to_string(number->get());
    if (const auto* flag = node.as_boolean())
        return flag->get() ? "true" : "false";
    throw UsageError("configuration key '" + key + "' must be a string, a whole number or true or false");
}

// A parse error becomes a UsageError that names the file and the line. It is not a ToolError, so
// the tool exits with 2 and prints the usage line.
void ReadConfigFile(PackRequest& request, const fs::path& file)
{
    toml::table table;
    try {
        table = toml::parse_file(file.string());
    } catch (const toml::parse_error& error) {
        const auto& where = error.source().begin;
        throw UsageError("configuration file " + file.string() + " line " + std::to_string(where.line) + ": " +
                         std::string(error.description()));
    }
    // A file given as a bare name has an empty parent, so its relative paths stay relative to the
    // current folder.
    const fs::path base = file.parent_path();
    for (const auto& [name, node] : table) {
        const std::string key(name.str());
        // entries and named take a list and feed each item through the single-value path;
        // net-levels items are joined with blanks, so ["1", "-", "2"] becomes "1 - 2". A
        // net-levels that is not a list falls through and is read as one value.
        if (key == "entries" || key == "named" || key == "net-levels") {
            if (const auto* array = node.as_array()) {
                std::string joined;
                for (const auto& item : *array) {
                    const std::string text = TomlText(item, key);
                    if (key == "entries")
                        SetValue(request, "entry", text, base);
                    else if (key == "named")
                        SetValue(request, key, text, base);
                    else
                        joined += (joined.empty() ? "" : " ") + text;
                }
                if (key == "net-levels")
                    SetValue(request, key, joined, base);
                continue;
            }
            if (key == "entries")
                throw UsageError("configuration key 'entries' must be a list of id|name|source|size strings");
            if (key == "named")
                throw UsageError("configuration key 'named' must be a list of name|source strings");
        }
        // The singular key entry is refused in the file, so entries there come only through the
        // entries list. help and version are refused because IsPackOption excludes them.
        if (key == "entry" || !IsKnownKey(key))
            throw UsageError("unknown configuration key '" + key + "' in " + file.string());
        SetValue(request, key, TomlText(node, key), base);
    }
}

// weakly_canonical resolves the part of the path that exists and keeps the rest. If that fails,
// the absolute, lexically normalised path is used instead, so the comparison never throws.
fs::path Comparable(const fs::path& path)
{
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(path, error);
    return error ? fs::absolute(path).lexically_normal() : canonical;
}

// equivalent only succeeds when both files exist. The output usually does not exist yet, so the
// normalised paths are compared as a fallback.
bool SameFile(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    if (fs::equivalent(a, b, error))
        return true;
    return Comparable(a) == Comparable(b);
}

// The payload as manifest entries, checked the way the bootstrapper will
// read it.
PayloadLayout MakeLayout(const PackRequest& request)
{
    // Exactly one payload source is allowed: a folder (with a program) or entries, whether they
    // come from the file or the command line. Giving both or neither is a usage error.
    if (request.payloadDir.empty() == request.entries.empty())
        throw UsageError("give the payload either as --payload-dir with --program or as --entry lines");
    if (request.noManifest && request.manifestText)
        throw UsageError("--no-manifest and --manifest-text exclude each other");
    PayloadLayout layout;
    if (!request.payloadDir.empty()) {
        if (request.program.empty())
            throw UsageError("--payload-dir needs --program");
        layout = LayoutFromFolder(request.payloadDir, request.program);
    } else {
        layout.entries = request.entries;
    }
    layout.named = request.named;
    layout.allowUnsafeNames = request.allowUnsafeNames;
    // Entries without a source are allowed, but at least one entry must name a file.
    const bool fromEntries = request.payloadDir.empty();
    if (fromEntries &&
        std::none_of(layout.entries.begin(), layout.entries.end(), [](const PayloadEntry& e) { return e.source; }))
        throw ToolError("the payload is empty: no entry names a source file");
    // Runs after named resources and allowUnsafeNames are copied into the layout, so the name
    // check sees both.
    CheckManifestNames(layout);
    // With entries, --program is optional. When it is given, it must equal, byte for byte, the
    // manifest name of an entry that has a source.
    if (fromEntries && !request.program.empty() &&
        std::none_of(layout.entries.begin(), layout.entries.end(), [&](const PayloadEntry& e) {
            return e.manifestName && e.source && *e.manifestName == request.program;
        }))
        throw ToolError("the program " + request.program + " is not in the payload");
    return layout;
}

// The name inside a payload file's cabinet: the manifest name's last part,
// for anyone who opens the cabinet; the bootstrapper does not read it.
std::string CabinetFileName(const PayloadEntry& entry)
{
    // "bin\setup.exe" gives "setup.exe". A missing or empty name, or one ending in a separator
    // such as "dir/", gives "resource7" for id 7.
    if (!entry.manifestName || entry.manifestName->empty())
        return "resource" + std::to_string(entry.id);
    const std::string& name = *entry.manifestName;
    const std::size_t slash = name.find_last_of("\\/");
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    return last.empty() ? "resource" + std::to_string(entry.id) : last;
}

// Collects the stub, each optional input file (the configuration file included) and every entry
// and named source. All of this is checked before anything is read or written, so the output can
// never overwrite one of its own inputs.
void CheckOutputIsNoInput(const PackRequest& request, const PayloadLayout& layout)
{
    std::vector<fs::path> inputs = {request.stub};
    for (const auto& optional : {request.icon, request.infoBlock, request.configFile, request.manifestText}) {
        if (optional)
            inputs.push_back(*optional);
    }
    for (const auto& entry : layout.entries) {
        if (entry.source)
            inputs.push_back(*entry.source);
    }
    for (const auto& named : layout.named)
        inputs.push_back(named.source);
    for (const auto& input : inputs) {
        if (SameFile(request.output, input))
            throw ToolError("the output " + request.output.string() + " is also an input");
    }
    // An output that does not exist yet is not a directory and passes this check.
    if (fs::is_directory(request.output))
        throw ToolError("the output " + request.output.string() + " is a folder");
}

}  // namespace

// Two passes. The first finds the --config value wherever it stands, so the file's keys are set
// before any command-line option; the second applies the command line over them.
PackRequest ParsePackArguments(const std::vector<std::string>& arguments)
{
    PackRequest request;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--config") {
            if (i + 1 >= arguments.size())
                throw UsageError("missing value after --config");
            if (request.configFile)
                throw UsageError("--config given twice");
            request.configFile = arguments[i + 1];
        }
    }
    if (request.configFile)
        ReadConfigFile(request, *request.configFile);
    // Lists of the command line replace those of the file, as every other
    // option does.
    bool entriesGiven = false;
    bool namedGiven = false;
    // Every argument must be an option. Values are consumed here by advancing the index, so a
    // value never reaches the dash check.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option.rfind("--", 0) != 0)
            throw UsageError("unexpected argument '" + option + "'");
        const std::string key = option.substr(2);
        if (IsFlagKey(key)) {
            // An empty base leaves command-line paths relative to the current folder.
            SetValue(request, key, "true", fs::path());
            continue;
        }
        if (i + 1 >= arguments.size())
            throw UsageError("missing value after " + option);
        const std::string& value = arguments[++i];
        // Its value is consumed here; the file was already read in the first pass.
        if (key == "config")
            continue;
        // The first --entry clears the entries read from the file and later ones add to the list.
        // A file with three entries and two --entry options yields two.
        if (key == "entry" && !entriesGiven) {
            request.entries.clear();
            entriesGiven = true;
        }
        if (key == "named" && !namedGiven) {
            request.named.clear();
            namedGiven = true;
        }
        if (!IsKnownKey(key))
            throw UsageError("unknown option " + option);
        SetValue(request, key, value, fs::path());
    }
    // Checked only after the file and the command line are merged, so either can supply these
    // options. The merged build configuration is also checked once, here.
    if (request.output.empty())
        throw UsageError("--output is required");
    if (request.stub.empty())
        throw UsageError("--stub is required");
    CheckBuildConfig(request.config);
    return request;
}

// A null environment value means 0. At most ten digits are allowed, so stoull cannot overflow.
// "4294967296" is refused and "0" gives 0. A sign or a blank fails the digit test.
std::uint32_t PackTimestamp(const char* sourceDateEpoch)
{
    if (!sourceDateEpoch)
        return 0;
    const std::string text = sourceDateEpoch;
    if (text.empty() || text.size() > 10 || !std::all_of(text.begin(), text.end(), ::isdigit) ||
        std::stoull(text) > 0xFFFFFFFFu)
        throw UsageError("SOURCE_DATE_EPOCH must be a whole number of seconds up to 4294967295, not '" + text + "'");
    return static_cast<std::uint32_t>(std::stoull(text));
}

std::string PackBootstrapper(const PackRequest& request, std::uint32_t timestamp)
{
    // The layout and the output path are checked before the stub or any payload file is read.
    const PayloadLayout layout = MakeLayout(request);
    CheckOutputIsNoInput(request, layout);
    std::optional<std::string> manifest;
    // Manifest text from a file wins over the built manifest, and --no-manifest leaves resource
    // 101 out. MakeLayout has already refused the two together.
    if (request.manifestText)
        manifest = ReadWholeFile(*request.manifestText, "manifest text");
    else if (!request.noManifest)
        manifest = BuildManifest(layout);

    const std::string stub = ReadWholeFile(request.stub, "stub");
    const PeFacts facts = ReadPeFacts(stub);
    // A signed stub is refused because its certificate table would not cover the rewritten image.
    if (facts.hasCertificateTable)
        throw ToolError("the stub is signed: give the unsigned stub, and sign the packed bootstrapper");
    if (facts.subsystem != kGuiSubsystem)
        throw ToolError("not a Vellox stub: not a Windows GUI program");
    ResourceTree tree = ReadResources(stub);
    CheckStubResources(tree);

    // operator[] creates the payload type on first use, so a stub without it still gets one.
    ResourceNames& payload = tree[ResourceKey::Name(kPayloadType)];
    if (manifest)
        payload[ResourceKey::Id(kManifestId)][kPayloadLanguage] = ResourceData{*manifest, 0};
    for (const auto& entry : layout.entries) {
        if (!entry.source)
            continue;
        if (entry.id == kManifestId)
            throw ToolError("resource id 101 is the manifest's");
        ResourceLanguages& languages = payload[ResourceKey::Id(static_cast<std::uint16_t>(entry.id))];
        // operator[] has just created an empty entry for a new id. A non-empty one means an
        // earlier entry already took this id.
        if (!languages.empty())
            throw ToolError("two resources with id " + std::to_string(entry.id));
        std::string bytes = ReadWholeFile(*entry.source, "payload file");
        // Only "mszip" wraps the file in a cabinet; any other compression value stores the bytes
        // as they are.
        if (request.config.compression == "mszip")
            bytes = WriteCabinet(bytes, CabinetFileName(entry));
        languages[kPayloadLanguage] = ResourceData{std::move(bytes), 0};
    }
    for (const auto& named : layout.named) {
        // Named resources are keyed by their UTF-16 name, so they cannot collide with numbered
        // ids. Their bytes are never compressed.
        ResourceLanguages& languages = payload[ResourceKey::Name(Utf16FromUtf8(named.name, "a resource name"))];
        if (!languages.empty())
            throw ToolError("two resources named " + named.name);
        languages[kPayloadLanguage] = ResourceData{ReadWholeFile(named.source, "payload file"), 0};
    }
    SetStrings(tree, BuildConfigStrings(request.config));
    if (request.icon)
        ReplaceIcon(tree, ReadWholeFile(*request.icon, "icon"));

    // The timestamp from SOURCE_DATE_EPOCH, or 0, is the only time written, which keeps the output
    // reproducible.
    std::string image = ReplaceResources(stub, tree, timestamp);
    // The information block is appended after the resources are rewritten, and the image checksum
    // is recomputed because appending changes the bytes it covers.
    if (request.infoBlock)
        image = WithImageChecksum(AddInformationBlock(std::move(image),
                                                      BuildInformationBlock(ReadWholeFile(*request.infoBlock, "information block"))));
    return image;
}

namespace {

enum class Request { Pack, Help, Version };

// --help, -h or --version where an option stands, before anything else is
// checked: they answer even beside a command line that is wrong otherwise.
Request AskedFor(const std::vector<std::string>& arguments)
{
    // Walks the options in order and skips each value that belongs to an option. So ["--stub",
    // "--help"] treats --help as the stub path and packs, while ["--program", "x", "--version"]
    // prints the version. The walk stops at the first argument that is not an option.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h")
            return Request::Help;
        if (argument == "--version")
            return Request::Version;
        if (!argument.starts_with("--"))
            break;
        if (!IsFlagKey(argument.substr(2)))
            ++i;  // its value
    }
    return Request::Pack;
}

}  // namespace

// Help and version are answered before anything else. No arguments at all prints only the usage
// line. Parsing and the timestamp run inside the try block, so a UsageError from either exits with
// 2, while ToolError and other exceptions exit with 1.
int RunPack(const std::vector<std::string>& arguments, const char* sourceDateEpoch, std::ostream& out,
            std::ostream& error)
{
    switch (AskedFor(arguments)) {
    case Request::Help:
        out << PackHelp();
        return 0;
    case Request::Version:
        out << ToolVersion("vellox-pack") << "\n";
        return 0;
    case Request::Pack:
        break;
    }
    if (arguments.empty()) {
        error << PackUsage();
        return 2;
    }
    try {
        const PackRequest request = ParsePackArguments(arguments);
        const std::uint32_t timestamp = PackTimestamp(sourceDateEpoch);
        // The image is built in memory first. If building it throws, WriteBeside is never called.
        WriteBeside(request.output, PackBootstrapper(request, timestamp), ".pack-tmp");
        return 0;
    } catch (const UsageError& failure) {
        error << "vellox-pack: " << failure.what() << "\n" << PackUsage();
        return 2;
    } catch (const std::exception& failure) {
        error << "vellox-pack: " << failure.what() << "\n";
        return 1;
    }
}

}  // namespace payload_tool
