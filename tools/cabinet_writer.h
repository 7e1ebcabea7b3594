// The cabinets vellox-pack stores compressed payload files in: one file per
// cabinet, one folder, MSZIP data blocks that the platform's cabinet decoder
// reads back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace payload_tool {

// Uncompressed bytes per data block; only the last block may hold fewer.
inline constexpr std::size_t kCabinetBlockBytes = 32768;

// The cabinet checksum of bytes, continued from seed: little-endian 32-bit
// words XORed together, a short tail folded in with its first byte highest.
std::uint32_t CabinetChecksum(const std::uint8_t* bytes, std::size_t count, std::uint32_t seed);

// A cabinet holding data as one file called name (UTF-8; flagged as such
// when it is not ASCII). Blocks of 32 KiB, each deflated with the previous
// block as its history, each with its checksum; no time stamp, so equal
// inputs give equal bytes. Throws ToolError when the data is too large for
// one cabinet or the name is empty.
std::string WriteCabinet(std::string_view data, const std::string& name);

}  // namespace payload_tool
