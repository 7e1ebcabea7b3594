/*
 * Turns a .bmp file into the bytes a bitmap resource holds: the info header and pixels, without
 * the 14-byte file header. It checks the headers, requires the pixels to start right after the
 * info header, and requires the file to hold every padded row.
 */
#include "picture_cabinet.h"

#include "image_bytes.h"
#include "payload_script.h"

#include <cstdint>

namespace payload_tool {

std::string PackedBitmapOf(const std::string& bmpFile)
{
    constexpr std::size_t kFileHeaderBytes = 14;
    constexpr std::size_t kInfoHeaderBytes = 40;
    if (bmpFile.size() < kFileHeaderBytes + kInfoHeaderBytes || bmpFile.compare(0, 2, "BM") != 0)
        throw ToolError("not a bitmap file");
    const std::uint32_t pixelsAt = Read32(bmpFile, 10);
    const std::uint32_t headerBytes = Read32(bmpFile, kFileHeaderBytes);
    const auto width = static_cast<std::int32_t>(Read32(bmpFile, kFileHeaderBytes + 4));
    const auto height = static_cast<std::int32_t>(Read32(bmpFile, kFileHeaderBytes + 8));
    // Planes and bit count are two adjacent 16-bit fields, checked here as one 32-bit value: 1
    // plane in the low half, 24 bits in the high half.
    const std::uint32_t planesAndBits = Read32(bmpFile, kFileHeaderBytes + 12);
    const std::uint32_t compression = Read32(bmpFile, kFileHeaderBytes + 16);
    if (headerBytes < kInfoHeaderBytes || planesAndBits != (1u | 24u << 16) || compression != 0 || width <= 0 ||
        height == 0)
        throw ToolError("not an uncompressed 24-bit bitmap");
    // The pixels must follow the header directly: the program finds them there.
    if (pixelsAt != kFileHeaderBytes + headerBytes)
        throw ToolError("the bitmap has a gap between its header and its pixels");
    // Each row is padded to a multiple of 4 bytes: a width of 5 pixels gives 15 bytes, rounded up
    // to 16.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    // A negative height marks a top-down bitmap; the row count is its magnitude.
    const std::size_t rows = height < 0 ? 0 - static_cast<std::size_t>(height) : static_cast<std::size_t>(height);
    const std::size_t end = pixelsAt + rowBytes * rows;
    if (bmpFile.size() < end)
        throw ToolError("the bitmap's pixels are cut short");
    return bmpFile.substr(kFileHeaderBytes, end - kFileHeaderBytes);
}

}  // namespace payload_tool
