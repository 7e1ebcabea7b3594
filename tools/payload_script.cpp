/*
 * Turns entry texts and payload folders into a PayloadLayout, checks the layout's manifest names
 * and renders the manifest text. ParseEntry and ParseNamed split bar-separated command texts.
 * LayoutFromFolder walks a folder and numbers its files from 102, with the program first.
 * CheckManifestNames applies the character, safety, Windows-name, letter-case and short-alias
 * rules. BuildManifest itself refuses only '*', so the other name rules hold only when
 * CheckManifestNames has run on the same layout first.
 */
#include "payload_script.h"

#include "payload/payload_paths.h"
#include "payload_names.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace payload_tool {

namespace fs = std::filesystem;

namespace {

// Splits at every '|' and keeps empty fields, so there is always one field more than there are
// bars: "7||b.bin" gives {"7", "", "b.bin"}, and "" gives {""}.
std::vector<std::string> SplitBars(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('|', start);
        // For the last field, end is npos and substr takes the rest of the text.
        fields.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

std::uint32_t ParseId(const std::string& text)
{
    // The digit test refuses the signs and blanks stoul would accept, and the five-digit cap keeps
    // stoul far from overflow; "99999" passes here but fails the range test below.
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), ::isdigit))
        throw ToolError("resource id must be a number from 1 to 65535: '" + text + "'");
    const unsigned long id = std::stoul(text);
    if (id == 0 || id > 65535)
        throw ToolError("resource id must be a number from 1 to 65535: '" + text + "'");
    return static_cast<std::uint32_t>(id);
}

// Lower-cases ASCII letters only, whatever the locale, as the case-twin checks need.
std::string Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Uses the error_code overload so that a missing or unreadable file becomes a ToolError rather
// than a filesystem_error.
std::uint64_t SizeOf(const fs::path& path)
{
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error)
        throw ToolError("cannot read the size of " + path.string() + ": " + error.message());
    return size;
}

}  // namespace

// Three or four fields: "7|a.dat|a.bin" gives a triple and a resource whose size BuildManifest
// reads from a.bin, "7||b.bin" gives a resource only, and "7|a.dat||12" gives a triple only with
// size text "12".
PayloadEntry ParseEntry(const std::string& text)
{
    const auto fields = SplitBars(text);
    if (fields.size() < 3 || fields.size() > 4)
        throw ToolError("an entry is id|name|source|size: '" + text + "'");
    PayloadEntry entry;
    entry.id = ParseId(fields[0]);
    if (!fields[1].empty())
        entry.manifestName = fields[1];
    if (!fields[2].empty())
        entry.source = fields[2];
    if (fields.size() == 4 && !fields[3].empty())
        entry.manifestSize = fields[3];
    if (!entry.manifestName && !entry.source)
        throw ToolError("an entry needs a name, a source or both: '" + text + "'");
    return entry;
}

// The name must look like an identifier: "icon_2|x.ico" is accepted, while "2icon|x.ico" and
// "icon-2|x.ico" are refused.
NamedResource ParseNamed(const std::string& text)
{
    const auto fields = SplitBars(text);
    const auto isNameChar = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
    if (fields.size() != 2 || fields[0].empty() || fields[1].empty() || std::isdigit(static_cast<unsigned char>(fields[0][0])) ||
        !std::all_of(fields[0].begin(), fields[0].end(), isNameChar))
        throw ToolError("a named resource is name|source with a name of letters, digits and '_' not starting with a digit: '" +
                        text + "'");
    return NamedResource{fields[0], fields[1]};
}

PayloadLayout LayoutFromFolder(const fs::path& folder, const std::string& program)
{
    if (!fs::is_directory(folder))
        throw ToolError("payload folder not found: " + folder.string());
    std::vector<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        // Lexically: a linked file keeps the name it has in the folder.
        std::string name = item.path().lexically_relative(folder).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        // Links to files are packed as the files they lead to. A linked
        // sub-folder is not followed (it may lead back up the tree or out of
        // it), and is refused rather than left out without a word, as is
        // anything else that is neither a file nor a folder.
        if (item.is_symlink() && item.is_directory())
            throw ToolError("payload sub-folder is a symbolic link, which is not followed (copy the folder in "
                            "instead): " + name);
        // The recursive iterator still descends into a plain folder; only the folder itself gets
        // no entry.
        if (item.is_directory())
            continue;
        if (!item.is_regular_file())
            throw ToolError("payload item is neither a file nor a folder (a broken link, a device or a pipe): " +
                            name);
        for (const unsigned char c : name) {
            if (c >= 0x80 || c < 0x20 || c == '*')
                throw ToolError("payload file name must be printable ASCII without '*': " + name);
        }
        names.push_back(name);
    }
    if (names.empty())
        throw ToolError("the payload is empty: no file in " + folder.string());
    // Byte order on the backslash paths, so the same folder always yields the same ids.
    std::sort(names.begin(), names.end());

    std::set<std::string> lowered;
    for (const auto& name : names) {
        if (!lowered.insert(Lower(name)).second)
            throw ToolError("two payload files differ only in letter case (both are written lower-cased): " + name);
    }
    std::string wanted = program;
    std::replace(wanted.begin(), wanted.end(), '/', '\\');
    // The match is exact, letter case included, after the program's slashes become backslashes.
    const auto found = std::find(names.begin(), names.end(), wanted);
    if (found == names.end())
        throw ToolError("the program " + program + " is not in the payload folder");
    // Case-insensitive and anywhere after the first character: "App.EXE" gives 3 and passes,
    // ".exe" gives 0 and is refused.
    const std::size_t exe = Lower(wanted).find(".exe");
    if (exe == std::string::npos || exe == 0)
        throw ToolError("the program's name must hold \".exe\" after its first character: " + program);
    // Moving the program to the front gives it id 102 while the others keep their sorted order.
    names.erase(found);
    names.insert(names.begin(), wanted);

    PayloadLayout layout;
    std::uint32_t id = 102;
    for (const auto& name : names) {
        // Ids must fit 16 bits, so at most 65434 files (102 to 65535) are taken.
        if (id > 65535)
            throw ToolError("too many payload files");
        PayloadEntry entry;
        entry.id = id++;
        entry.manifestName = name;
        // The manifest name keeps its backslashes; only the source path is rebuilt with forward
        // slashes.
        std::string relative = name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        entry.source = folder / relative;
        layout.entries.push_back(entry);
    }
    return layout;
}

// Entries without a manifest name add no triple and are skipped by every rule here.
void CheckManifestNames(const PayloadLayout& layout)
{
    std::set<std::string> lowered;
    std::vector<std::string> names;
    for (const auto& entry : layout.entries) {
        if (!entry.manifestName)
            continue;
        const std::string& name = *entry.manifestName;
        for (const unsigned char c : name) {
            // DEL (0x7F) is refused as well, so only 0x20 to 0x7E remain.
            if (c >= 0x7F || c < 0x20 || c == '*')
                throw ToolError("payload file name must be printable ASCII without '*': " + name);
        }
        // Widening each char to one wchar_t keeps the name unchanged, because the loop above has
        // already limited it to ASCII.
        if (!layout.allowUnsafeNames && !IsSafePayloadName(std::wstring(name.begin(), name.end())))
            throw ToolError("payload file name would leave the temporary folder (absolute, drive, '.', '..' or empty "
                            "part): " + name);
        if (!layout.allowUnsafeNames) {
            if (const auto problem = WindowsNameProblem(name))
                throw ToolError("payload file name " + name + " " + *problem);
        }
        if (!lowered.insert(Lower(name)).second)
            throw ToolError("two payload files differ only in letter case (both are written lower-cased): " + name);
        names.push_back(name);
    }
    // With allowUnsafeNames the alias check is skipped too, after the character and letter-case
    // rules.
    if (layout.allowUnsafeNames)
        return;
    if (const auto clash = FindShortAliasClash(names))
        throw ToolError("payload file name " + clash->first + " can be the short (8.3) name Windows gives " +
                        clash->second + ", so one file could be written over the other");
}

// Triples are joined by '*' with no trailing separator, e.g. "102*app.exe*1024*103*data\x.dat*5".
std::string BuildManifest(const PayloadLayout& layout)
{
    std::string manifest;
    for (const auto& entry : layout.entries) {
        if (!entry.manifestName)
            continue;
        if (entry.manifestName->find('*') != std::string::npos)
            throw ToolError("a manifest name cannot hold '*': " + *entry.manifestName);
        std::string size;
        // Size text given with the entry is written as it stands, without any number check.
        if (entry.manifestSize) {
            size = *entry.manifestSize;
        } else if (entry.source) {
            const std::uint64_t bytes = SizeOf(*entry.source);
            // A file over 2147483647 bytes is refused even when its size is known.
            if (bytes > 2147483647u)
                throw ToolError("payload files are limited to 2147483647 bytes: " + entry.source->string());
            size = std::to_string(bytes);
        } else {
            throw ToolError("entry " + std::to_string(entry.id) + " has neither a source nor a size");
        }
        if (!manifest.empty())
            manifest += '*';
        manifest += std::to_string(entry.id) + "*" + *entry.manifestName + "*" + size;
    }
    return manifest;
}

}  // namespace payload_tool
