/*
 * Reads and rewrites the resource section of a PE image held in a string. ReadHeaders checks the
 * headers and the section table. CResourceReader walks the three-level resource directory (type,
 * name, language) into a ResourceTree, with budgets that bound the work to the section's size.
 * ReplaceResources lays out a new section with BuildResourceSection at the old RVA, and moves only
 * a following relocation section. It then fixes the section, directory and size fields, and lastly
 * recomputes the checksum through WithImageChecksum. ReadPeFacts only reports bitness, subsystem
 * and whether a certificate table is present.
 */
#include "pe_resources.h"

#include "image_bytes.h"
#include "payload_script.h"
#include "pe_headers.h"

#include <algorithm>
#include <vector>

namespace payload_tool {

namespace {

// Data directory indexes of the resource table (2) and the base relocation table (5).
constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::uint32_t kRelocationDirectory = 5;
constexpr std::size_t kSectionHeaderSize = 40;
// In a directory entry this bit marks a string name in the name field and a subdirectory in the
// offset field.
constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;
// Resource data starts 8-byte aligned, as the linker places it.
constexpr std::size_t kDataAlignment = 8;

// Grows the string by four zero bytes and writes the value over them, so the byte order is the one
// Write32 uses.
void Append32(std::string& out, std::uint32_t value)
{
    out.append(4, '\0');
    Write32(out, out.size() - 4, value);
}

void Append16(std::string& out, std::uint16_t value)
{
    out.append(2, '\0');
    Write16(out, out.size() - 2, value);
}

// Rounds up to a multiple of alignment, which must not be zero: AlignUp(13, 8) is 16, AlignUp(16,
// 8) is 16.
std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// The four values of one section header that are read, with the header's own offset so its fields
// can be rewritten later.
struct Section {
    std::size_t headerAt = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t virtualAddress = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawPointer = 0;
};

// The header fields that ReplaceResources rewrites or aligns with, on top of the located optional
// header.
struct PeHeaders : PeHeaderLayout {
    std::uint32_t sectionAlignment = 0;
    std::uint32_t fileAlignment = 0;
    std::size_t headersEnd = 0;  // the end of the section table
    std::vector<Section> sections;

    // SizeOfImage lies 56 bytes into the optional header, and SizeOfInitializedData 8 bytes in.
    std::size_t SizeOfImageAt() const { return optionalAt + 56; }
    std::size_t InitializedDataAt() const { return optionalAt + 8; }
};

bool IsPowerOfTwo(std::uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

PeHeaders ReadHeaders(const std::string& image)
{
    PeHeaders headers;
    static_cast<PeHeaderLayout&>(headers) = LocatePeHeaders(image);
    // The relocation entry (index 5) must exist, and the whole data directory must lie inside the
    // optional header's stated size.
    if (headers.directoryCount <= kRelocationDirectory ||
        headers.directoriesAt + 8 * static_cast<std::uint64_t>(headers.directoryCount) > headers.optionalAt + headers.optionalSize)
        throw ToolError("the executable's data directory is malformed");
    headers.sectionAlignment = Read32(image, headers.optionalAt + 32);
    headers.fileAlignment = Read32(image, headers.optionalAt + 36);
    // AlignUp later rounds to both alignments, and the file alignment may not exceed the section
    // alignment.
    if (!IsPowerOfTwo(headers.sectionAlignment) || !IsPowerOfTwo(headers.fileAlignment) ||
        headers.fileAlignment > headers.sectionAlignment)
        throw ToolError("the executable's alignment is malformed");
    // The value is discarded; the read makes an image too short to hold the checksum field fail
    // here rather than when the checksum is written.
    Read32(image, headers.ChecksumAt());
    const std::size_t sectionsAt = headers.optionalAt + headers.optionalSize;
    for (std::size_t i = 0; i < headers.sectionCount; ++i) {
        Section section;
        section.headerAt = sectionsAt + i * kSectionHeaderSize;
        section.virtualSize = Read32(image, section.headerAt + 8);
        section.virtualAddress = Read32(image, section.headerAt + 12);
        section.rawSize = Read32(image, section.headerAt + 16);
        section.rawPointer = Read32(image, section.headerAt + 20);
        // Offset 36 is the header's last field, so this read makes a truncated section table fail.
        Read32(image, section.headerAt + 36);
        // Summed in 64 bits so that a huge pointer plus size cannot wrap and pass.
        if (static_cast<std::uint64_t>(section.rawPointer) + section.rawSize > image.size())
            throw ToolError("a section of the executable lies beyond its end");
        headers.sections.push_back(section);
    }
    headers.headersEnd = sectionsAt + kSectionHeaderSize * headers.sectionCount;
    return headers;
}

// The index of the section that holds the resource directory at its start.
std::size_t FindResourceSection(const std::string& image, const PeHeaders& headers)
{
    const std::uint32_t rva = Read32(image, headers.DirectoryAt(kResourceDirectory));
    for (std::size_t i = 0; i < headers.sections.size(); ++i) {
        if (rva != 0 && headers.sections[i].virtualAddress == rva)
            return i;
    }
    throw ToolError("the executable has no resource section");
}

// Bounds every read to m_nSize, the smaller of raw and virtual size (raw alone when virtual is 0):
// raw 0x1000 and virtual 0xC30 give 0xC30. m_nEntriesLeft (m_nSize / 8, one entry's size) caps the
// entries read in total. m_nBytesLeft caps the data bytes copied in total, so shared or looping
// structures cannot make the tree larger than the section.
class CResourceReader {
public:
    CResourceReader(const std::string& image, const Section& section)
        : m_image(image), m_section(section),
          m_nSize(std::min(section.rawSize, section.virtualSize == 0 ? section.rawSize : section.virtualSize)),
          m_nEntriesLeft(m_nSize / 8), m_nBytesLeft(m_nSize)
    {
    }

    // Type and name directories must hold subdirectories and language directories must hold data
    // entries; an empty name level or language level is refused.
    ResourceTree ReadTree()
    {
        ResourceTree tree;
        for (const auto& [typeKey, typeOffset] : ReadDirectory(0, true)) {
            ResourceNames& names = tree[typeKey];
            const auto nameEntries = ReadDirectory(typeOffset, true);
            if (nameEntries.empty())
                throw ToolError("the resource directory holds an empty type");
            for (const auto& [nameKey, nameOffset] : nameEntries) {
                ResourceLanguages& languages = names[nameKey];
                const auto languageEntries = ReadDirectory(nameOffset, false);
                if (languageEntries.empty())
                    throw ToolError("the resource directory holds a resource without data");
                for (const auto& [languageKey, dataOffset] : languageEntries) {
                    if (!languageKey.IsId())
                        throw ToolError("a resource language is a name, not a number");
                    languages[languageKey.GetId()] = ReadData(dataOffset);
                }
            }
        }
        return tree;
    }

private:
    // Written as two tests so that offset + 4 cannot wrap: with m_nSize 0x100, offset 0xFD leaves
    // 3 bytes and throws.
    std::uint32_t At32(std::uint32_t offset) const
    {
        if (offset > m_nSize || m_nSize - offset < 4)
            throw ToolError("the resource directory points outside its section");
        return Read32(m_image, m_section.rawPointer + offset);
    }

    std::uint16_t At16(std::uint32_t offset) const
    {
        if (offset > m_nSize || m_nSize - offset < 2)
            throw ToolError("the resource directory points outside its section");
        return Read16(m_image, m_section.rawPointer + offset);
    }

    // With the high bit clear the field is a numeric id, which must fit 16 bits. With it set, the
    // rest is an offset to a 16-bit length followed by that many UTF-16 units, each read with
    // bounds checks.
    ResourceKey ReadKey(std::uint32_t name)
    {
        if ((name & kSubdirectoryBit) == 0) {
            if (name > 0xFFFF)
                throw ToolError("a resource id is out of range");
            return ResourceKey::Id(static_cast<std::uint16_t>(name));
        }
        const std::uint32_t offset = name & ~kSubdirectoryBit;
        const std::uint16_t length = At16(offset);
        std::u16string text;
        for (std::uint32_t i = 0; i < length; ++i)
            text.push_back(static_cast<char16_t>(At16(offset + 2 + 2 * i)));
        return ResourceKey::Name(std::move(text));
    }

    // The entries of one directory, each with the offset it points at.
    // Every entry may be visited once only, which keeps a crafted directory
    // that points back at itself or shares subdirectories from growing the
    // tree beyond the section's own size.
    std::vector<std::pair<ResourceKey, std::uint32_t>> ReadDirectory(std::uint32_t offset, bool wantSubdirectories)
    {
        // The header's named count (offset 12) and id count (offset 14) together give the entries
        // that follow from offset 16, 8 bytes each.
        const std::uint32_t count = static_cast<std::uint32_t>(At16(offset + 12)) + At16(offset + 14);
        if (count > m_nEntriesLeft)
            throw ToolError("the resource directory is malformed");
        m_nEntriesLeft -= count;
        std::vector<std::pair<ResourceKey, std::uint32_t>> entries;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t entryAt = offset + 16 + 8 * i;
            ResourceKey key = ReadKey(At32(entryAt));
            const std::uint32_t target = At32(entryAt + 4);
            // Each entry must match the level: a subdirectory where one is expected, a data entry
            // otherwise.
            if (((target & kSubdirectoryBit) != 0) != wantSubdirectories)
                throw ToolError("the resource directory is malformed");
            // A linear search over the entries read so far, so each directory costs at most count
            // squared comparisons.
            for (const auto& entry : entries) {
                if (entry.first == key)
                    throw ToolError("the resource directory names one resource twice");
            }
            entries.emplace_back(std::move(key), target & ~kSubdirectoryBit);
        }
        return entries;
    }

    // A data entry holds the data's RVA, its size and its code page. The RVA becomes a section
    // offset that must fit within m_nSize: with the section at 0x5000, rva 0x5200 and size 0x40
    // need m_nSize of at least 0x240.
    ResourceData ReadData(std::uint32_t offset)
    {
        const std::uint32_t rva = At32(offset);
        const std::uint32_t size = At32(offset + 4);
        ResourceData data;
        data.codePage = At32(offset + 8);
        if (rva < m_section.virtualAddress || rva - m_section.virtualAddress > m_nSize ||
            m_nSize - (rva - m_section.virtualAddress) < size || size > m_nBytesLeft)
            throw ToolError("a resource's data lies outside the resource section");
        // Charged even when data blocks overlap, so repeated references cannot copy more than the
        // section holds.
        m_nBytesLeft -= size;
        data.bytes = m_image.substr(m_section.rawPointer + (rva - m_section.virtualAddress), size);
        return data;
    }

    const std::string& m_image;
    const Section& m_section;
    std::uint32_t m_nSize;
    std::uint32_t m_nEntriesLeft;
    std::uint32_t m_nBytesLeft;
};

// A directory header is 16 bytes; callers check that both counts fit 16 bits before the casts
// here.
void AppendDirectoryHeader(std::string& out, std::uint32_t timestamp, std::size_t named, std::size_t ids)
{
    Append32(out, 0);  // characteristics
    Append32(out, timestamp);
    Append32(out, 0);  // major and minor version
    Append16(out, static_cast<std::uint16_t>(named));
    Append16(out, static_cast<std::uint16_t>(ids));
}

// Non-id keys count as named and the rest as ids, the two counts a directory header stores.
template <typename Map>
std::pair<std::size_t, std::size_t> CountKeys(const Map& map)
{
    std::size_t named = 0;
    for (const auto& item : map)
        named += item.first.IsId() ? 0 : 1;
    return {named, map.size() - named};
}

// The resource section's bytes for tree at the given RVA: all directories
// first (breadth first), then the data entries, the name strings and the
// data itself.
std::string BuildResourceSection(const ResourceTree& tree, std::uint32_t sectionRva, std::uint32_t timestamp)
{
    constexpr std::uint64_t kLimit = 0x7FFFFFFF;
    // A directory counts its entries in 16 bits, and so does a name its
    // characters.
    const auto nameBytes = [](const ResourceKey& key) -> std::uint64_t {
        if (key.IsId())
            return 0;
        const std::size_t length = std::get<std::u16string>(key.value).size();
        if (length > 0xFFFF)
            throw ToolError("a resource name is too long");
        return 2 + 2 * static_cast<std::uint64_t>(length);
    };
    if (tree.size() > 0xFFFF)
        throw ToolError("too many resource types");
    // The root directory; each type, then each name, adds 16 header bytes plus 8 per entry.
    std::uint64_t directoryBytes = 16 + 8 * tree.size();
    std::uint64_t dataEntries = 0;
    std::uint64_t stringBytes = 0;
    for (const auto& [typeKey, names] : tree) {
        if (names.empty() || names.size() > 0xFFFF)
            throw ToolError("a resource type without resources or with too many");
        directoryBytes += 16 + 8 * names.size();
        stringBytes += nameBytes(typeKey);
        for (const auto& [nameKey, languages] : names) {
            if (languages.empty() || languages.size() > 0xFFFF)
                throw ToolError("a resource without data or in too many languages");
            directoryBytes += 16 + 8 * languages.size();
            dataEntries += languages.size();
            stringBytes += nameBytes(nameKey);
        }
    }
    // For one type, one name and one language, the directories take 24 + 24 + 24 = 72 bytes. The
    // data entry then sits at 72, the strings at 88, and the data at AlignUp(88, 8) = 88.
    const std::uint64_t dataEntriesAt = directoryBytes;
    const std::uint64_t stringsAt = dataEntriesAt + 16 * dataEntries;
    std::uint64_t dataAt = AlignUp(stringsAt + stringBytes, kDataAlignment);
    // The same alignment steps as the writing pass, so end is the exact size of the finished
    // section.
    std::uint64_t end = dataAt;
    for (const auto& [typeKey, names] : tree) {
        for (const auto& [nameKey, languages] : names) {
            for (const auto& [language, data] : languages)
                end = AlignUp(end, kDataAlignment) + data.bytes.size();
        }
    }
    // Every data RVA is written as sectionRva plus an offset in 32 bits, so the sum must not pass
    // 0xFFFFFFFF.
    if (end > kLimit || sectionRva + end > 0xFFFFFFFFu)
        throw ToolError("the resources would exceed 2 GB");

    std::string out;
    out.reserve(static_cast<std::size_t>(end));
    std::string strings;
    std::string entries;
    std::string data;
    // Ids go into the field as they are. Each name is appended to strings at the next free place,
    // and that section offset is returned with the high bit set. Calls come in the same order as
    // the sizing pass, so strings ends exactly at stringsAt + stringBytes.
    const auto keyField = [&](const ResourceKey& key) -> std::uint32_t {
        if (key.IsId())
            return key.GetId();
        const auto& text = std::get<std::u16string>(key.value);
        const std::uint32_t at = static_cast<std::uint32_t>(stringsAt + strings.size());
        Append16(strings, static_cast<std::uint16_t>(text.size()));
        for (const char16_t c : text)
            Append16(strings, static_cast<std::uint16_t>(c));
        return at | kSubdirectoryBit;
    };

    // Directories are laid out level by level; next tracks where the
    // following directory of the next level begins.
    std::uint64_t next = 16 + 8 * tree.size();
    // Root entries point at the type directories in tree order; next ends past all of them, where
    // the language directories begin.
    auto [namedTypes, idTypes] = CountKeys(tree);
    AppendDirectoryHeader(out, timestamp, namedTypes, idTypes);
    for (const auto& [typeKey, names] : tree) {
        Append32(out, keyField(typeKey));
        Append32(out, static_cast<std::uint32_t>(next) | kSubdirectoryBit);
        next += 16 + 8 * names.size();
    }
    // The type directories point at the language directories, continuing next from where the root
    // loop left it.
    for (const auto& [typeKey, names] : tree) {
        auto [named, ids] = CountKeys(names);
        AppendDirectoryHeader(out, timestamp, named, ids);
        for (const auto& [nameKey, languages] : names) {
            Append32(out, keyField(nameKey));
            Append32(out, static_cast<std::uint32_t>(next) | kSubdirectoryBit);
            next += 16 + 8 * languages.size();
        }
    }
    // Language entries point at 16-byte data entries without the high bit, which marks them as
    // leaves. Each data entry gets the data's RVA, size, code page and a zero reserved field, with
    // the data offset aligned as in the sizing pass.
    std::uint64_t dataEntryAt = dataEntriesAt;
    std::uint64_t dataOffset = dataAt;
    for (const auto& [typeKey, names] : tree) {
        for (const auto& [nameKey, languages] : names) {
            AppendDirectoryHeader(out, timestamp, 0, languages.size());
            for (const auto& [language, item] : languages) {
                Append32(out, language);
                Append32(out, static_cast<std::uint32_t>(dataEntryAt));
                dataEntryAt += 16;
                dataOffset = AlignUp(dataOffset, kDataAlignment);
                Append32(entries, static_cast<std::uint32_t>(sectionRva + dataOffset));
                Append32(entries, static_cast<std::uint32_t>(item.bytes.size()));
                Append32(entries, item.codePage);
                Append32(entries, 0);
                dataOffset += item.bytes.size();
            }
        }
    }
    // At this point out ends at dataEntriesAt, so entries and then strings land exactly at the
    // offsets already written into the directories.
    out += entries;
    out += strings;
    for (const auto& [typeKey, names] : tree) {
        for (const auto& [nameKey, languages] : names) {
            for (const auto& [language, item] : languages) {
                // The same padding as the data entries assumed, so each blob starts at the RVA its
                // entry records.
                out.resize(static_cast<std::size_t>(AlignUp(out.size(), kDataAlignment)), '\0');
                out += item.bytes;
            }
        }
    }
    return out;
}

}  // namespace

// The subsystem field is 68 bytes into the optional header for both 32- and 64-bit images. A
// certificate table counts as present when either its offset or its size is nonzero.
PeFacts ReadPeFacts(const std::string& image)
{
    const PeHeaders headers = ReadHeaders(image);
    PeFacts facts;
    facts.is64 = headers.is64;
    facts.subsystem = Read16(image, headers.optionalAt + 68);
    const std::size_t security = headers.DirectoryAt(kSecurityDirectory);
    facts.hasCertificateTable = Read32(image, security) != 0 || Read32(image, security + 4) != 0;
    return facts;
}

ResourceTree ReadResources(const std::string& image)
{
    const PeHeaders headers = ReadHeaders(image);
    const Section& section = headers.sections[FindResourceSection(image, headers)];
    return CResourceReader(image, section).ReadTree();
}

std::string ReplaceResources(const std::string& image, const ResourceTree& tree, std::uint32_t timestamp)
{
    const PeHeaders headers = ReadHeaders(image);
    const std::size_t index = FindResourceSection(image, headers);
    const Section& resources = headers.sections[index];
    // The new section is written from its file offset on: there must be
    // nothing of the headers there.
    if (resources.rawPointer < headers.headersEnd)
        throw ToolError("the resource section overlaps the executable's headers");
    // Index 4 is the certificate table; a nonzero offset or size refuses the image.
    if (Read32(image, headers.DirectoryAt(kSecurityDirectory)) != 0 ||
        Read32(image, headers.DirectoryAt(kSecurityDirectory) + 4) != 0)
        throw ToolError("the executable is signed; its resources cannot change without breaking the signature");

    // Only the relocation section may follow the resource section: its
    // contents do not depend on its own address, so it can move to make
    // room. Anything else after it is refused rather than broken.
    const std::uint32_t relocationRva = Read32(image, headers.DirectoryAt(kRelocationDirectory));
    const std::uint32_t relocationSize = Read32(image, headers.DirectoryAt(kRelocationDirectory) + 4);
    // The raw end of the sections seen so far, which starts at the end of the resource section's
    // raw data.
    std::uint64_t fileEnd = static_cast<std::uint64_t>(resources.rawPointer) + resources.rawSize;
    for (std::size_t i = 0; i < headers.sections.size(); ++i) {
        const Section& section = headers.sections[i];
        // Earlier sections must end before the resource section, both in memory and in the file; a
        // section with no raw data is checked in memory only.
        if (i < index) {
            if (static_cast<std::uint64_t>(section.virtualAddress) + section.virtualSize > resources.virtualAddress ||
                (section.rawSize != 0 &&
                 static_cast<std::uint64_t>(section.rawPointer) + section.rawSize > resources.rawPointer))
                throw ToolError("a section before the resource section overlaps it");
            continue;
        }
        if (i == index)
            continue;
        // Each later section must start at the relocation RVA, be large enough for the relocation
        // size and begin after the previous raw data ends.
        if (relocationRva != section.virtualAddress ||
            relocationSize > std::max(section.virtualSize, section.rawSize) || section.rawPointer < fileEnd)
            throw ToolError("a section other than the relocations follows the resource section");
        fileEnd = static_cast<std::uint64_t>(section.rawPointer) + section.rawSize;
    }
    // Bytes appended past the last section, such as an overlay, would be lost by the rewrite, so
    // the image must end exactly there.
    if (fileEnd != image.size())
        throw ToolError("the executable holds data after its last section");
    // Everything from the resource section on may move, so every other directory must point before
    // it; an empty directory (RVA 0) passes.
    for (std::uint32_t directory = 0; directory < headers.directoryCount; ++directory) {
        if (directory == kResourceDirectory || directory == kSecurityDirectory || directory == kRelocationDirectory)
            continue;
        const std::uint32_t rva = Read32(image, headers.DirectoryAt(directory));
        if (rva >= resources.virtualAddress)
            throw ToolError("a data directory points into the sections that would move");
    }

    // Built for the old RVA, so the resource section keeps its address and only its size changes.
    const std::string section = BuildResourceSection(tree, resources.virtualAddress, timestamp);
    // Padded to the file alignment: 0x1234 bytes with an alignment of 0x200 take 0x1400.
    const std::uint64_t rawSize = AlignUp(section.size(), headers.fileAlignment);

    // Everything before the resource section's raw data, headers included, is copied unchanged,
    // and the new section replaces the old one in place.
    std::string out = image.substr(0, resources.rawPointer);
    out += section;
    out.resize(static_cast<std::size_t>(resources.rawPointer + rawSize), '\0');
    // The virtual size and the directory size get the exact length, and the raw size gets the
    // padded length.
    Write32(out, resources.headerAt + 8, static_cast<std::uint32_t>(section.size()));
    Write32(out, resources.headerAt + 16, static_cast<std::uint32_t>(rawSize));
    Write32(out, headers.DirectoryAt(kResourceDirectory) + 4, static_cast<std::uint32_t>(section.size()));

    // Each following section gets the next section-aligned address after the new resources. Its
    // raw data is appended at the current end of out, and the relocation directory's RVA follows
    // it; the relocation size stays as it was.
    std::uint64_t virtualEnd = resources.virtualAddress + section.size();
    for (std::size_t i = index + 1; i < headers.sections.size(); ++i) {
        const Section& moved = headers.sections[i];
        const std::uint64_t address = AlignUp(virtualEnd, headers.sectionAlignment);
        if (address + std::max(moved.virtualSize, moved.rawSize) > 0xFFFFFFFFu || out.size() > 0xFFFFFFFFu)
            throw ToolError("the executable would exceed 4 GB");
        Write32(out, moved.headerAt + 12, static_cast<std::uint32_t>(address));
        Write32(out, moved.headerAt + 20, static_cast<std::uint32_t>(out.size()));
        Write32(out, headers.DirectoryAt(kRelocationDirectory), static_cast<std::uint32_t>(address));
        out.append(image, moved.rawPointer, moved.rawSize);
        // The larger of virtual and raw size, so the next address or SizeOfImage covers all of the
        // section.
        virtualEnd = address + std::max(moved.virtualSize, moved.rawSize);
    }
    const std::uint64_t imageSize = AlignUp(virtualEnd, headers.sectionAlignment);
    if (imageSize > 0xFFFFFFFFu)
        throw ToolError("the executable would exceed 4 GB");
    Write32(out, headers.SizeOfImageAt(), static_cast<std::uint32_t>(imageSize));
    // The change in raw size is applied in unsigned 32-bit arithmetic, so the result is right even
    // if the subtraction wraps on its own: 0x3000 - 0x1000 + 0x1400 gives 0x3400.
    const std::uint32_t initialized = Read32(image, headers.InitializedDataAt());
    Write32(out, headers.InitializedDataAt(),
            static_cast<std::uint32_t>(initialized - resources.rawSize + static_cast<std::uint32_t>(rawSize)));
    // Last, because every earlier write changes the bytes the checksum covers.
    return WithImageChecksum(std::move(out));
}

// ImageChecksum is given the image and the offset of the checksum field.
std::uint32_t ComputeImageChecksum(const std::string& image)
{
    return ImageChecksum(image, ReadHeaders(image).ChecksumAt());
}

// Reads the headers of the image it is given, so it works on a rewritten image as well as an
// original one.
std::string WithImageChecksum(std::string image)
{
    const std::uint32_t checksum = ComputeImageChecksum(image);
    Write32(image, ReadHeaders(image).ChecksumAt(), checksum);
    return image;
}

}  // namespace payload_tool
