// Where an executable's optional header and data directory lie: the part of
// the PE headers that every tool writing into an image reads first.
#pragma once

#include "image_bytes.h"
#include "payload_script.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace payload_tool {

// The data directory entry of the certificate table.
inline constexpr std::uint32_t kSecurityDirectory = 4;

struct PeHeaderLayout {
    bool is64 = false;
    std::uint16_t sectionCount = 0;
    std::uint16_t optionalSize = 0;
    std::size_t optionalAt = 0;
    std::size_t directoriesAt = 0;  // the data directory's first entry
    std::uint32_t directoryCount = 0;

    std::size_t ChecksumAt() const { return optionalAt + 64; }
    std::size_t DirectoryAt(std::uint32_t index) const { return directoriesAt + 8 * static_cast<std::size_t>(index); }
};

// Checks the MZ and PE signatures and the optional header's magic (32- or
// 64-bit) and reads the data directory's size. Throws ToolError when image
// is not a PE executable or ends before these fields.
inline PeHeaderLayout LocatePeHeaders(const std::string& image)
{
    if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z')
        throw ToolError("not an executable (no MZ header)");
    const std::size_t pe = Read32(image, 0x3C);
    if (Read32(image, pe) != 0x00004550)  // "PE\0\0"
        throw ToolError("not a PE executable");
    const std::size_t coff = pe + 4;
    PeHeaderLayout layout;
    layout.sectionCount = Read16(image, coff + 2);
    layout.optionalSize = Read16(image, coff + 16);
    layout.optionalAt = coff + 20;
    const std::uint16_t magic = Read16(image, layout.optionalAt);
    if (magic != 0x10B && magic != 0x20B)
        throw ToolError("unknown optional header");
    layout.is64 = magic == 0x20B;
    const std::size_t countAt = layout.optionalAt + (layout.is64 ? 108 : 92);
    layout.directoriesAt = countAt + 4;
    layout.directoryCount = Read32(image, countAt);
    return layout;
}

}  // namespace payload_tool
