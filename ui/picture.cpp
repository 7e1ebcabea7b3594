/*
 * Checks that a decoded picture is an uncompressed 24-bit bitmap with one plane and that its size
 * matches its header, and returns where its pixels start.
 */
#include "ui/picture.h"

#include "base/little_endian.h"

std::optional<std::size_t> PictureBitsOffset(std::span<const std::uint8_t> bitmap)
{
    // 40 is the size of BITMAPINFOHEADER; longer headers are allowed.
    constexpr std::size_t kInfoHeaderBytes = 40;
    if (bitmap.size() < kInfoHeaderBytes)
        return std::nullopt;
    const std::uint32_t headerBytes = ReadLittleEndian32(bitmap, 0);
    const auto width = static_cast<std::int32_t>(ReadLittleEndian32(bitmap, 4));
    const auto height = static_cast<std::int32_t>(ReadLittleEndian32(bitmap, 8));
    // Reads planes and bit count as one 32-bit word: planes in the low 16 bits, which must be 1,
    // and the bit count in the high 16 bits, which must be 24.
    const std::uint32_t planesAndBits = ReadLittleEndian32(bitmap, 12);
    const std::uint32_t compression = ReadLittleEndian32(bitmap, 16);
    // A negative height means a bitmap stored top-down. Each dimension is limited to 0x4000
    // pixels.
    if (headerBytes < kInfoHeaderBytes || headerBytes > bitmap.size() || planesAndBits != (1u | 24u << 16) ||
        compression != 0 || width <= 0 || width > 0x4000 || height == 0 || height < -0x4000 || height > 0x4000)
        return std::nullopt;
    // Rows are padded to four bytes. A width of 5 gives 15 bytes, rounded up to 16.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    const std::size_t rows = height < 0 ? static_cast<std::size_t>(-height) : static_cast<std::size_t>(height);
    // The check headerBytes <= size above guarantees that this subtraction cannot wrap.
    if (bitmap.size() - headerBytes != rowBytes * rows)
        return std::nullopt;
    return headerBytes;
}
