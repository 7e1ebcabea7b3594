// Reading the little-endian numbers of the file formats the program reads
// itself (its own PE headers, cabinets, bitmaps). The caller has checked
// that the bytes reach that far.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

inline std::uint16_t ReadLittleEndian16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline std::uint32_t ReadLittleEndian32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(ReadLittleEndian16(bytes, at)) |
           static_cast<std::uint32_t>(ReadLittleEndian16(bytes, at + 2)) << 16;
}
