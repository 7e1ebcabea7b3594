/*
 * Tests the bounds of three cabinet byte helpers: MemoryReader reads and seeks over a fixed byte
 * span, BufferSink writes into a fixed buffer, and CabinetFileSize reads the first file's length
 * through the cabinet header. Each test builds its own objects, so no state passes between tests.
 * Each one checks the edges: zero length, the exact end, and one past it.
 */
#include "base/cabinet_streams.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

TEST(MemoryReaderTest, ReadsStopAtTheEnd)
{
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
    MemoryReader reader(bytes);
    std::array<std::uint8_t, 8> into = {};
    EXPECT_EQ(reader.Read(into.data(), 2), 2u);
    EXPECT_EQ(into[1], 2);
    // The first read left the position at 2, so three bytes remain; they land in into[0..2], which
    // puts the last byte, 5, at index 2.
    EXPECT_EQ(reader.Read(into.data(), 8), 3u);  // only what is left
    EXPECT_EQ(into[2], 5);
    EXPECT_EQ(reader.Read(into.data(), 8), 0u);  // at the end
    EXPECT_EQ(reader.Read(into.data(), 0), 0u);
}

TEST(MemoryReaderTest, SeeksWithinTheBytesOnly)
{
    const std::vector<std::uint8_t> bytes = {10, 11, 12, 13};
    struct Case {
        std::int32_t start;  // position before the seek
        std::int32_t offset;
        int origin;
        // Origin 0 counts from the start, 1 from the current position and 2 from the end, as the
        // cases' results show.
        std::int32_t result;  // -1: refused, position unchanged
    } cases[] = {
        {0, 2, 0, 2},  {1, 2, 1, 3},  {0, -1, 2, 3},  {0, 0, 2, 4},   // to the end itself
        {0, 5, 0, -1}, {3, 2, 1, -1}, {0, 1, 2, -1},                  // past the end
        {0, -1, 0, -1}, {2, -3, 1, -1}, {0, -5, 2, -1},               // before the start
        {0, 0, 3, -1},                                                 // no such origin
        {2, 0x7FFFFFFF, 1, -1},
    };
    // Every case gets a fresh reader, so a refused seek in one case cannot shift the next.
    for (const Case& c : cases) {
        MemoryReader reader(bytes);
        ASSERT_EQ(reader.Seek(c.start, 0), c.start);
        EXPECT_EQ(reader.Seek(c.offset, c.origin), c.result) << c.start << " " << c.offset << " " << c.origin;
        std::uint8_t next = 0;
        // Reading one byte after the seek proves where the reader really stands: at the result
        // when it was accepted, still at the start when refused.
        const std::int32_t position = c.result == -1 ? c.start : c.result;
        // Position 4 is the end of the four bytes, so a read there must return nothing.
        if (position < 4) {
            ASSERT_EQ(reader.Read(&next, 1), 1u);
            EXPECT_EQ(next, bytes[position]);
        } else {
            EXPECT_EQ(reader.Read(&next, 1), 0u);
        }
    }
}

TEST(MemoryReaderTest, EmptyBytesReadNothingAndSeekOnlyToZero)
{
    MemoryReader reader(std::span<const std::uint8_t>{});
    std::uint8_t into = 0;
    EXPECT_EQ(reader.Read(&into, 1), 0u);
    // Seeking to the end of no bytes lands on 0, the only position the empty reader has.
    EXPECT_EQ(reader.Seek(0, 2), 0);
    EXPECT_EQ(reader.Seek(1, 0), -1);
}

TEST(BufferSinkTest, RefusesWhatWouldNotFitAndKeepsWhatDid)
{
    std::array<std::uint8_t, 4> buffer = {};
    BufferSink sink(buffer);
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(sink.Write({bytes, 3}));
    // 3 + 2 = 5 bytes would overrun the 4-byte buffer, so the whole write is refused rather than
    // cut to one byte.
    EXPECT_FALSE(sink.Write({bytes, 2}));  // one byte too many: nothing written
    EXPECT_EQ(sink.Written(), 3u);
    EXPECT_TRUE(sink.Write({bytes + 4, 1}));
    // A zero-length write succeeds even though the buffer is already full.
    EXPECT_TRUE(sink.Write({bytes, 0}));
    EXPECT_EQ(sink.Written(), 4u);
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 4>{1, 2, 3, 5}));
    EXPECT_FALSE(sink.Write({bytes, 1}));
}

TEST(BufferSinkTest, ZeroLengthFile)
{
    BufferSink sink(std::span<std::uint8_t>{});
    const std::uint8_t byte = 1;
    EXPECT_TRUE(sink.Write({&byte, 0}));
    EXPECT_FALSE(sink.Write({&byte, 1}));
    EXPECT_EQ(sink.Written(), 0u);
}

TEST(CabinetFileSizeTest, ReadsTheFirstFilesLengthWhereTheHeaderPointsOnly)
{
    std::vector<std::uint8_t> cabinet(48, 0);
    // The header's byte 16 holds the offset of the first file entry; the entry's first bytes are
    // the length, little-endian, so 0x34, 0x12 read as 0x1234.
    cabinet[16] = 44;  // the first file's entry
    cabinet[44] = 0x34;
    cabinet[45] = 0x12;
    EXPECT_EQ(CabinetFileSize(cabinet), 0x1234u);
    // An entry at 45 would need byte 48, one past the 48 bytes.
    cabinet[16] = 45;  // entry cut short
    EXPECT_EQ(CabinetFileSize(cabinet), std::nullopt);
    cabinet[16] = 0xFF;
    EXPECT_EQ(CabinetFileSize(cabinet), std::nullopt);
    // Cut to 19 bytes, the entry at 44 is outside the span, so there is no length.
    EXPECT_EQ(CabinetFileSize(std::span<const std::uint8_t>(cabinet.data(), 19)), std::nullopt);
}

}  // namespace
