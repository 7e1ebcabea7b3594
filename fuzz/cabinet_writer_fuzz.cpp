// The cabinet writer of vellox-pack. Input: a byte giving the name's length,
// the name, and the rest as the file. Every cabinet must describe itself
// consistently (its length, one folder of 32 KiB blocks, each block's
// checksum) and inflate, block by block with the previous block as history,
// back to exactly the file.
#include "cabinet_writer.h"
#include "payload_script.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace payload_tool;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::uint32_t Read32(const std::string& bytes, std::size_t at)
{
    Check(at + 4 <= bytes.size());
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint16_t Read16(const std::string& bytes, std::size_t at)
{
    Check(at + 2 <= bytes.size());
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// One MSZIP block: "CK" and raw deflate data that may refer into history.
std::string Inflate(const std::string& block, const std::string& history, std::size_t expected)
{
    Check(block.size() >= 2 && block[0] == 'C' && block[1] == 'K');
    z_stream z = {};
    Check(inflateInit2(&z, -MAX_WBITS) == Z_OK);
    if (!history.empty())
        Check(inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(history.data()), static_cast<uInt>(history.size())) == Z_OK);
    std::string out(expected + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data() + 2));
    z.avail_in = static_cast<uInt>(block.size() - 2);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    Check(result == Z_STREAM_END && z.avail_in == 0);
    out.resize(out.size() - z.avail_out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size - 1 < data[0])
        return 0;
    const std::string name(reinterpret_cast<const char*>(data + 1), data[0]);
    const std::string file(reinterpret_cast<const char*>(data + 1 + data[0]), size - 1 - data[0]);
    std::string cabinet;
    try {
        cabinet = WriteCabinet(file, name);
    } catch (const ToolError&) {
        Check(name.empty());  // the one refusal a file of this size can meet
        return 0;
    }
    Check(!name.empty());
    Check(cabinet.compare(0, 4, "MSCF") == 0 && Read32(cabinet, 8) == cabinet.size());
    const std::size_t fileAt = Read32(cabinet, 16);
    Check(Read32(cabinet, fileAt) == file.size());
    Check(cabinet.compare(fileAt + 16, name.size() + 1, std::string(name.c_str(), name.size() + 1)) == 0);
    const std::size_t blocks = Read16(cabinet, 36 + 4);
    Check(blocks == (file.size() + kCabinetBlockBytes - 1) / kCabinetBlockBytes);
    Check(Read16(cabinet, 36 + 6) == 1);  // MSZIP
    std::size_t at = Read32(cabinet, 36);
    std::string decoded, history;
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::uint16_t packed = Read16(cabinet, at + 4);
        const std::uint16_t unpacked = Read16(cabinet, at + 6);
        Check(at + 8 + packed <= cabinet.size());
        const std::string body = cabinet.substr(at + 8, packed);
        const auto* raw = reinterpret_cast<const std::uint8_t*>(body.data());
        const auto* sizes = reinterpret_cast<const std::uint8_t*>(cabinet.data() + at + 4);
        Check(Read32(cabinet, at) == CabinetChecksum(sizes, 4, CabinetChecksum(raw, body.size(), 0)));
        Check(unpacked == (block + 1 < blocks ? kCabinetBlockBytes : file.size() - block * kCabinetBlockBytes));
        history = Inflate(body, history, unpacked);
        Check(history.size() == unpacked);
        decoded += history;
        at += 8 + packed;
    }
    Check(at == cabinet.size());
    Check(decoded == file);
    return 0;
}
