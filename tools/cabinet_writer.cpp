/*
 * Packs one file into a cabinet with one folder, one file entry and MSZIP compression.
 * WriteCabinet cuts the data into kCabinetBlockBytes blocks and compresses each with
 * CompressBlock. The blocks reuse one DeflateStream and use the previous block as a dictionary.
 * Each block gets a CabinetChecksum and its sizes, and the result is the header, folder record,
 * file record and name, then the blocks. Put16 and Put32 write all fields little-endian.
 */
#include "cabinet_writer.h"

#include "payload_script.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace payload_tool {

namespace {

// The header's fields add up to 36 bytes: "MSCF" (4), five 32-bit fields (20) and six 16-bit
// fields (12). filesAt and blocksAt are computed from these sizes, so they must match what
// WriteCabinet writes.
constexpr std::size_t kHeaderBytes = 36;
constexpr std::size_t kFolderBytes = 8;
constexpr std::size_t kFileBytes = 16;  // without the name
constexpr std::uint16_t kCompressionMszip = 1;
constexpr std::uint16_t kAttributeNameIsUtf8 = 0x80;
// This packs a date as day in bits 0 to 4, month in bits 5 to 8 and years since 1980 above them;
// month 1, day 1 and year 0 give 0x21.
constexpr std::uint16_t kDate1980January1 = (1 << 5) | 1;
// What a decoder reserves for one compressed block beyond its 32 KiB.
constexpr std::size_t kMaxCompressedBlock = kCabinetBlockBytes + 6144;

void Put16(std::string& out, std::uint16_t value)
{
    // Low byte first, for example 0x1234 is written as 0x34 then 0x12.
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void Put32(std::string& out, std::uint32_t value)
{
    Put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(value >> 16));
}

struct DeflateStream {
    z_stream z = {};
    // Owns the z_stream, and copying is deleted so deflateEnd runs exactly once.
    DeflateStream()
    {
        // Raw deflate, as MSZIP wants it: the "CK" marker replaces zlib's header.
        if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            throw ToolError("cannot start the compressor");
    }
    ~DeflateStream() { deflateEnd(&z); }
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;
};

// One MSZIP block: "CK" and a deflate stream of its own that may refer back
// into the history (the previous block's bytes).
std::string CompressBlock(DeflateStream& stream, std::string_view history, std::string_view block)
{
    z_stream& z = stream.z;
    // Resetting makes each block a complete deflate stream of its own. Only the dictionary links
    // it to earlier data.
    if (deflateReset(&z) != Z_OK)
        throw ToolError("cannot reset the compressor");
    if (!history.empty() &&
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(history.data()), static_cast<uInt>(history.size())) !=
            Z_OK)
        throw ToolError("cannot set the compressor's history");
    // deflateBound is an upper bound, so a single Z_FINISH call has room for the whole output
    // after the two marker bytes.
    std::string out(2 + deflateBound(&z, static_cast<uLong>(block.size())), '\0');
    out[0] = 'C';
    out[1] = 'K';
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    z.avail_in = static_cast<uInt>(block.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data() + 2);
    z.avail_out = static_cast<uInt>(out.size() - 2);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        throw ToolError("the compressor did not finish a block");
    // Trims the unused room that deflate left in avail_out.
    out.resize(out.size() - z.avail_out);
    if (out.size() > kMaxCompressedBlock)
        throw ToolError("a compressed block is larger than a decoder takes");
    return out;
}

}  // namespace

// XORs the input as little-endian 32-bit words, then XORs in the leftover 1 to 3 bytes packed with
// the first byte highest (0xAA, 0xBB gives 0xAABB). An empty input returns the seed. Passing one
// result as the next seed chains checksums over separate ranges.
std::uint32_t CabinetChecksum(const std::uint8_t* bytes, std::size_t count, std::uint32_t seed)
{
    std::uint32_t sum = seed;
    std::size_t at = 0;
    for (; at + 4 <= count; at += 4)
        sum ^= static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
               static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    std::uint32_t tail = 0;
    for (; at < count; ++at)
        tail = tail << 8 | bytes[at];
    return sum ^ tail;
}

std::string WriteCabinet(std::string_view data, const std::string& name)
{
    if (name.empty())
        throw ToolError("a cabinet's file needs a name");
    // Rounds up, so a partial last block counts and empty data gives zero blocks.
    const std::size_t blockCount = (data.size() + kCabinetBlockBytes - 1) / kCabinetBlockBytes;
    // The block count must fit the folder's 16-bit field, and the size must fit the signed 32-bit
    // limit.
    if (data.size() > std::numeric_limits<std::int32_t>::max() || blockCount > 0xFFFF)
        throw ToolError("a file of " + std::to_string(data.size()) + " bytes is too large for a cabinet");
    // Any byte at or above 0x80 marks the name as UTF-8 in the file's attributes.
    const bool utf8 = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });

    std::string blocks;
    DeflateStream stream;
    for (std::size_t at = 0; at < data.size(); at += kCabinetBlockBytes) {
        const std::string_view block = data.substr(at, kCabinetBlockBytes);
        // Every block before the last is full-size, so the history is always the whole previous
        // block.
        const std::string_view history = at == 0 ? std::string_view() : data.substr(at - kCabinetBlockBytes, kCabinetBlockBytes);
        const std::string compressed = CompressBlock(stream, history, block);
        std::string sizes;
        Put16(sizes, static_cast<std::uint16_t>(compressed.size()));
        Put16(sizes, static_cast<std::uint16_t>(block.size()));
        const auto* raw = reinterpret_cast<const std::uint8_t*>(compressed.data());
        // The checksum covers the compressed bytes first; that result seeds a second pass over the
        // four size bytes.
        const std::uint32_t sum = CabinetChecksum(reinterpret_cast<const std::uint8_t*>(sizes.data()), sizes.size(),
                                                  CabinetChecksum(raw, compressed.size(), 0));
        // Each block record is its checksum, compressed size and uncompressed size, followed by
        // the compressed bytes.
        Put32(blocks, sum);
        blocks += sizes;
        blocks += compressed;
    }

    const std::size_t filesAt = kHeaderBytes + kFolderBytes;
    // The +1 is for the name's terminating NUL.
    const std::size_t blocksAt = filesAt + kFileBytes + name.size() + 1;
    const std::size_t total = blocksAt + blocks.size();
    if (total > std::numeric_limits<std::int32_t>::max())
        throw ToolError("a file of " + std::to_string(data.size()) + " bytes is too large for a cabinet");
    std::string cabinet;
    cabinet.reserve(total);
    cabinet += "MSCF";
    Put32(cabinet, 0);
    Put32(cabinet, static_cast<std::uint32_t>(total));
    Put32(cabinet, 0);
    // This offset points at the file entry, which directly follows the header and the single
    // folder record.
    Put32(cabinet, static_cast<std::uint32_t>(filesAt));
    Put32(cabinet, 0);
    cabinet.push_back(3);  // format version 1.3
    cabinet.push_back(1);
    Put16(cabinet, 1);  // folders
    Put16(cabinet, 1);  // files
    Put16(cabinet, 0);  // no reserve, no previous or next cabinet
    Put16(cabinet, 0);  // set id
    Put16(cabinet, 0);  // number in the set
    // The folder.
    Put32(cabinet, static_cast<std::uint32_t>(blocksAt));
    Put16(cabinet, static_cast<std::uint16_t>(blockCount));
    Put16(cabinet, kCompressionMszip);
    // The file.
    Put32(cabinet, static_cast<std::uint32_t>(data.size()));
    Put32(cabinet, 0);  // offset in the folder
    Put16(cabinet, 0);  // folder index
    Put16(cabinet, kDate1980January1);
    Put16(cabinet, 0);  // time
    Put16(cabinet, utf8 ? kAttributeNameIsUtf8 : 0);
    cabinet += name;
    cabinet.push_back('\0');
    cabinet += blocks;
    return cabinet;
}

}  // namespace payload_tool
