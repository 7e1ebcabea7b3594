/*
 * Tests PictureBitsOffset and the tool's PackedBitmapOf. PictureBitsOffset gives where the pixels
 * of a packed 24-bit uncompressed bitmap start, or nothing. PackedBitmapOf turns a bitmap file
 * into that packed form, or throws. Bitmap builds a header field by field through Put32, so each
 * case can break exactly one field.
 */
#include "ui/picture.h"

#include "payload_script.h"
#include "picture_cabinet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Writes value little-endian into four bytes that must already exist; for example, k24Bits becomes
// 01 00 18 00.
void Put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// A bitmap header of the given shape followed by pixelBytes bytes.
std::string Bitmap(std::int32_t width, std::int32_t height, std::uint32_t planesAndBits, std::uint32_t compression,
                   std::size_t pixelBytes, std::uint32_t headerBytes = 40)
{
    // Header fields not written below keep the filler byte 0x7f.
    std::string bytes(headerBytes + pixelBytes, '\x7f');
    Put32(bytes, 0, headerBytes);
    Put32(bytes, 4, static_cast<std::uint32_t>(width));
    Put32(bytes, 8, static_cast<std::uint32_t>(height));
    Put32(bytes, 12, planesAndBits);
    Put32(bytes, 16, compression);
    return bytes;
}

std::optional<std::size_t> Offset(const std::string& bitmap)
{
    return PictureBitsOffset({reinterpret_cast<const std::uint8_t*>(bitmap.data()), bitmap.size()});
}

constexpr std::uint32_t k24Bits = 1 | 24 << 16;

TEST(PictureTest, OnlyWhole24BitUncompressedBitmapsAreMade)
{
    // 3 pixels a row: 9 bytes padded to 12.
    EXPECT_EQ(Offset(Bitmap(3, 2, k24Bits, 0, 24)), 40u);
    EXPECT_EQ(Offset(Bitmap(3, -2, k24Bits, 0, 24)), 40u);  // top-down
    // Four pixels make a 12-byte row, which needs no padding.
    EXPECT_EQ(Offset(Bitmap(4, 1, k24Bits, 0, 12, 124)), 124u);  // a larger header
    struct Case {
        const char* what;
        std::string bitmap;
    } refused[] = {
        {"pixels missing", Bitmap(3, 2, k24Bits, 0, 23)},
        {"pixels left over", Bitmap(3, 2, k24Bits, 0, 25)},
        {"rows without padding", Bitmap(3, 2, k24Bits, 0, 18)},
        {"32 bits", Bitmap(3, 2, 1 | 32 << 16, 0, 24)},
        {"two planes", Bitmap(3, 2, 2 | 24 << 16, 0, 24)},
        {"run-length compressed", Bitmap(3, 2, k24Bits, 1, 24)},
        {"no width", Bitmap(0, 2, k24Bits, 0, 0)},
        {"no height", Bitmap(3, 0, k24Bits, 0, 0)},
        {"header too short", Bitmap(3, 2, k24Bits, 0, 24, 12)},
        {"header longer than the bytes", Bitmap(3, 2, k24Bits, 0, 0, 40).replace(0, 1, 1, '\xf0')},
        {"huge size that would wrap", Bitmap(0x7FFFFFFF, 0x7FFFFFFF, k24Bits, 0, 0)},
        {"cut inside the header", Bitmap(3, 2, k24Bits, 0, 24).substr(0, 30)},
    };
    // Each refused case breaks one rule: the byte count (23 or 25 against 24, or an unpadded 2 x 9
    // = 18), the depth, the planes, the compression, a zero size, the header length, or a size
    // whose product overflows.
    for (const Case& c : refused)
        EXPECT_EQ(Offset(c.bitmap), std::nullopt) << c.what;
}

TEST(PictureTest, TheStubsPicturesBecomeBitmapsTheProgramTakes)
{
    for (const char* name : {"banner", "splash"}) {
        std::ifstream in(std::string(VELLOX_SOURCE_DIR) + "/ui/art/" + name + ".bmp", std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string packed = payload_tool::PackedBitmapOf(file);
        EXPECT_EQ(packed, file.substr(14, packed.size())) << name;
        EXPECT_EQ(Offset(packed), 40u) << name;
    }
}

TEST(PictureTest, FilesThatAreNotWhole24BitBitmapsAreRefused)
{
    // 'BM' and twelve zero bytes form the 14-byte file header. The pixel offset at byte 10 becomes
    // 54 = 14 + 40, so the packed result is 40 header bytes plus 24 pixel bytes.
    std::string file = "BM" + std::string(12, '\0') + Bitmap(3, 2, k24Bits, 0, 24);
    Put32(file, 10, 54);
    EXPECT_EQ(payload_tool::PackedBitmapOf(file).size(), 64u);
    struct Case {
        const char* what;
        std::string file;
    } refused[] = {
        {"not a bitmap", "PN" + file.substr(2)},
        {"cut short", file.substr(0, file.size() - 1)},
        {"a gap before the pixels", std::string(file).replace(10, 1, 1, '\x38')},
        {"8 bits", std::string(file).replace(14 + 14, 1, 1, '\x08')},
        {"empty", ""},
    };
    // An offset of 0x38 puts two bytes between the header and the pixels; byte 28 is the low byte
    // of the bit count.
    for (const Case& c : refused)
        EXPECT_THROW(payload_tool::PackedBitmapOf(c.file), payload_tool::ToolError) << c.what;
}

}  // namespace
