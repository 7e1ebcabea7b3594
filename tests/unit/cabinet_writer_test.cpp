// The cabinets vellox-pack writes, read back by an independent reader
// (Debian's cabextract).
#include "cabinet_writer.h"
#include "image_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string, so an extraction that wrote nothing
// compares as empty.
std::string ReadWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // The stream is a temporary, so the file is closed and flushed at the end of this statement,
    // before cabextract reads it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fixed seed makes every run produce the same bytes, so a failure repeats; each case uses its
// own seed so no two share content.
std::string Random(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Text that compresses, with repeats further back than one block.
std::string Text(std::size_t size)
{
    std::string text;
    for (unsigned line = 0; text.size() < size; ++line)
        text += "<item id=\"" + std::to_string(line * 7919 % 1000) + "\">value " + std::to_string(line % 97) + "</item>\n";
    return text.substr(0, size);
}

using payload_tool::Read16;
using payload_tool::Read32;

class CabinetWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // When cabextract is missing, SetUp stops before setting m_dir, so TearDown's empty check
        // removes nothing.
        if (std::system("command -v cabextract >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "cabextract is not installed (apt-get install cabextract): the cabinets cannot be read back";
        // The process id in the folder name keeps test programs running at the same time out of
        // each other's files.
        m_dir = fs::temp_directory_path() / ("vellox-cab-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }

    // cabextract's exit code for the cabinet, and what it extracted.
    int Extract(const std::string& cabinet, const std::string& name, std::string& extracted)
    {
        const fs::path file = m_dir / "test.cab";
        const fs::path out = m_dir / "out";
        // The output folder is cleared first, so a file left by an earlier case cannot pass for
        // this case's extraction.
        fs::remove_all(out);
        WriteFile(file, cabinet);
        // The paths are single-quoted for the shell and stderr is discarded, so the only results
        // are the exit status and the extracted file.
        const int status = std::system(("cabextract -q -d '" + out.string() + "' '" + file.string() + "' 2>/dev/null").c_str());
        extracted = ReadWholeFile(out / name);
        return status;
    }

    fs::path m_dir;
};

TEST_F(CabinetWriterTest, ReadBackByAnotherReaderAcrossTheBlockBoundary)
{
    struct Case {
        std::string what;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"random 32767", Random(32767, 1)},
        {"random 32768", Random(32768, 2)},
        {"random 32769", Random(32769, 3)},
        {"random 65536", Random(65536, 4)},
        {"text 32768", Text(32768)},
        {"text 32769", Text(32769)},
        {"text 200000", Text(200000)},
        {"zeros 1 MB", std::string(1 << 20, '\0')},
        {"real file: the splash picture", ReadWholeFile(std::string(VELLOX_SOURCE_DIR) + "/ui/art/splash.bmp")},
        {"real file: this test program", ReadWholeFile("/proc/self/exe")},
    };
    for (const Case& c : cases) {
        const std::string cabinet = payload_tool::WriteCabinet(c.data, "payload.bin");
        std::string extracted;
        ASSERT_EQ(Extract(cabinet, "payload.bin", extracted), 0) << c.what;
        EXPECT_TRUE(extracted == c.data) << c.what << ": " << extracted.size() << " bytes back of " << c.data.size();
        // One folder of 32 KiB blocks, each with its checksum.
        const std::size_t blocks = (c.data.size() + 32767) / 32768;
        // The folder entry starts at 36 with the first block's offset (4 bytes), followed by the
        // block count; byte 8 holds the cabinet's total size.
        EXPECT_EQ(Read16(cabinet, 36 + 4), blocks) << c.what;
        EXPECT_EQ(Read32(cabinet, 8), cabinet.size()) << c.what;
        std::size_t at = Read32(cabinet, 36);
        for (std::size_t block = 0; block < blocks; ++block) {
            // Each block begins with its checksum, whose size is 4 bytes. In the cabinet format, a
            // zero checksum means none was computed.
            EXPECT_NE(Read32(cabinet, at), 0u) << c.what << " block " << block;
            EXPECT_EQ(Read16(cabinet, at + 6), block + 1 < blocks ? 32768 : c.data.size() - 32768 * block) << c.what;
            // Each block header is 8 bytes: checksum, packed size at +4, unpacked size at +6. The
            // packed data follows, so the next block starts 8 + packed size further on.
            at += 8 + Read16(cabinet, at + 4);
        }
        // Landing exactly on the size shows the blocks fill the rest of the cabinet with nothing
        // after them.
        EXPECT_EQ(at, cabinet.size()) << c.what;
    }
}

TEST_F(CabinetWriterTest, CompressesWithHistoryFromThePreviousBlock)
{
    // Random bytes repeated as the whole second block: it costs almost
    // nothing only when it may refer back into the first block. (Deflate
    // reaches back at most 32,506 bytes in zlib, so the copy is nearer.)
    const std::string repeated = Random(30000, 9);
    // 2768 + 30000 bytes fill the first 32768-byte block exactly, so the second block is the
    // repeat alone, 30000 bytes back.
    const std::string data = Random(32768 - 30000, 8) + repeated + repeated;
    const std::string cabinet = payload_tool::WriteCabinet(data, "twice");
    // The random first block barely shrinks, so the whole cabinet stays under one block plus 1 KiB
    // only if the second block compresses to almost nothing.
    EXPECT_LT(cabinet.size(), 32768u + 1024u);
    std::string extracted;
    ASSERT_EQ(Extract(cabinet, "twice", extracted), 0);
    EXPECT_TRUE(extracted == data);
}

TEST_F(CabinetWriterTest, OneChangedByteInAnyBlockIsCaught)
{
    // Random data is stored, not deflated: only the checksum can tell.
    const std::string data = Random(3 * 32768, 5);
    const std::string cabinet = payload_tool::WriteCabinet(data, "data.bin");
    std::size_t at = Read32(cabinet, 36);
    for (int block = 0; block < 3; ++block) {
        std::string corrupted = cabinet;
        // Each pass flips one bit at byte 1000 of one block's data, in a fresh copy, while `at`
        // advances by the unchanged cabinet's sizes.
        corrupted[at + 8 + 1000] ^= 0x20;
        std::string extracted;
        EXPECT_NE(Extract(corrupted, "data.bin", extracted), 0) << "block " << block;
        at += 8 + Read16(cabinet, at + 4);
    }
}

TEST_F(CabinetWriterTest, NonAsciiNamesAreMarkedAsUtf8)
{
    // The name holds UTF-8 é and à, and cabextract must write the file under the same name.
    const std::string cabinet = payload_tool::WriteCabinet("data", "d\xc3\xa9j\xc3\xa0.txt");
    std::string extracted;
    ASSERT_EQ(Extract(cabinet, "d\xc3\xa9j\xc3\xa0.txt", extracted), 0);
    EXPECT_EQ(extracted, "data");
    EXPECT_THROW(payload_tool::WriteCabinet("data", ""), std::exception);
}

TEST(CabinetChecksumTest, WordsAndTheReversedTail)
{
    const std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x10, 0x20, 0x30};
    // The bytes are read as little-endian 32-bit words and XORed together, with the third argument
    // XORed in as a start value.
    EXPECT_EQ(payload_tool::CabinetChecksum(bytes, 4, 0), 0x04030201u);
    // The three leftover bytes combine in reverse, 0x10 highest, giving 0x00102030; five or six
    // bytes leave 0x10 or 0x1020.
    EXPECT_EQ(payload_tool::CabinetChecksum(bytes, 7, 0), 0x04030201u ^ 0x00102030u);
    EXPECT_EQ(payload_tool::CabinetChecksum(bytes, 5, 0xFF), 0x04030201u ^ 0x10u ^ 0xFFu);
    EXPECT_EQ(payload_tool::CabinetChecksum(bytes, 6, 0), 0x04030201u ^ 0x1020u);
}

}  // namespace
