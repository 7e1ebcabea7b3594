/*
 * Finds the realistic payload's bootstrapper and source files in a build folder, and makes a copy
 * of an image with one cabinet data block damaged. WithOneDataBlockCorrupted scans for "MSCF"
 * cabinet headers with the little-endian readers, picks the largest one that is valid, and walks
 * from its first folder entry to its second data block.
 */
#include "realistic_payload.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace e2e {

namespace {

// Little-endian: the bytes 01 02 03 04 read as 0x04030201. Callers must keep at+3 inside the
// string.
std::uint32_t Read32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint16_t Read16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

}  // namespace

fs::path RealisticExe(const fs::path& buildDir)
{
    return buildDir / "tests" / "fixtures" / "payloads" / "realistic_payload.exe";
}

std::vector<std::pair<std::string, fs::path>> RealisticFiles(const fs::path& buildDir)
{
    const std::vector<std::pair<std::string, fs::path>> sources = {
        {"tarnwick.wizard.exe", buildDir / "tests" / "fixtures" / "fake_installer.exe"},
        {"mscorlib.dll", "/usr/lib/mono/4.5/mscorlib.dll"},
        {"system.dll", "/usr/lib/mono/4.5/System.dll"},
        {"system.xml.dll", "/usr/lib/mono/4.5/System.Xml.dll"},
        {"system.data.dll", "/usr/lib/mono/4.5/System.Data.dll"},
        {"system.core.dll", "/usr/lib/mono/4.5/System.Core.dll"},
        {"iso_639-3.xml", "/usr/share/xml/iso-codes/iso_639-3.xml"},
    };
    // Without the bootstrapper the pairs have no use, so the list is empty.
    if (!fs::exists(RealisticExe(buildDir)))
        return {};
    return sources;
}

std::string WithOneDataBlockCorrupted(std::string image)
{
    std::size_t best = std::string::npos;
    std::uint32_t bestSize = 0;
    for (std::size_t at = image.find("MSCF"); at != std::string::npos; at = image.find("MSCF", at + 1)) {
        // A match counts only if it has 44 bytes (a 36-byte header and one 8-byte folder entry), a
        // zero reserved field and version 1.3; other "MSCF" matches are plain data.
        if (at + 44 > image.size() || Read32(image, at + 4) != 0 || image[at + 24] != 3 || image[at + 25] != 1)
            continue;
        const std::uint32_t size = Read32(image, at + 8);
        // The declared size must fit in the image, and offset 40 holds the first folder's data
        // block count.
        if (size <= image.size() - at && size > bestSize && Read16(image, at + 36 + 4) >= 2) {
            best = at;
            bestSize = size;
        }
    }
    if (best == std::string::npos)
        return {};
    const std::size_t first = best + Read32(image, best + 36);
    const std::size_t second = first + 8 + Read16(image, first + 4);
    // Each data block has an 8-byte header with its length at offset 4. If the first block is at
    // 1000 with 500 bytes, the second is at 1508; if that one holds 600 bytes, bit 0x10 of byte
    // 1816 is flipped.
    image[second + 8 + Read16(image, second + 4) / 2] ^= 0x10;
    return image;
}

}  // namespace e2e
