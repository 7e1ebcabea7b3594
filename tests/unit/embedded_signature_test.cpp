/*
 * Tests ReadEmbeddedSignature against images built by SignedImageBytes and held in a FakeOwnFile.
 * Valid 32- and 64-bit images, and long-form DER lengths, yield kFound with exactly the signed
 * data's own encoding. Damaged headers, tables or certificates yield kNone, and a seam that fails
 * the Nth size or read call yields kReadFailed. In each kNone and kReadFailed case the output
 * vector ends empty. Put32 writes little-endian fields at fixed offsets to produce each damaged
 * image.
 */
#include "fakes/fake_own_file.h"
#include "trust/embedded_signature.h"

#include <gtest/gtest.h>

namespace {

// Converts text into the byte vector that ReadEmbeddedSignature fills, so results compare with
// EXPECT_EQ.
std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    // Writes the value little-endian: byte i takes bits 8i to 8i+7, so 0x12C becomes 2C 01 00 00.
    // The caller must keep at + 3 inside the string.
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// Where the fake's 32-bit image keeps what the cases below change.
constexpr std::size_t kOptional = 0x98;
// The 32-bit optional header's directory array starts 96 bytes in and each entry is 8 bytes, so
// adding 32 reaches the fifth entry: its offset, then its size at + 4.
constexpr std::size_t kSecurity = kOptional + 96 + 32;
// kTable + 6 holds the certificate type and kTable + 8 is where the DER encoding begins, so kTable
// + 9 is its first length byte.
constexpr std::size_t kTable = 0x200;

// A DER sequence with a two-byte long-form length, 300 bytes of contents.
const std::string kLongSignedData = std::string("\x30\x82\x01\x2C", 4) + std::string(300, 'd');

// The result stops at the length its DER header states: 0x82 0x01 0x2C gives 300 content bytes.
// Bytes after that inside the same certificate, like the appended block, are left out.
TEST(EmbeddedSignature, TheFirstCertificatesSignedDataIsFoundWithoutWhatFollowsItsEncoding)
{
    const struct {
        const char* what;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"32-bit image", SignedImageBytes(kFakeSignedData), kFakeSignedData},
        {"64-bit image", SignedImageBytes(kFakeSignedData, {}, true), kFakeSignedData},
        {"long-form length", SignedImageBytes(kLongSignedData), kLongSignedData},
        // An information block appended inside the certificate, as the
        // packer's tools do: the table and the certificate grow over it.
        {"information block inside the certificate", SignedImageBytes(kFakeSignedData + "MRDC<info/>TTTTTT"),
         kFakeSignedData},
    };
    for (const auto& c : cases) {
        FakeOwnFile file;
        file.bytes = c.bytes;
        std::vector<std::uint8_t> signedData;
        EXPECT_EQ(ReadEmbeddedSignature(file, signedData), EmbeddedSignatureRead::kFound) << c.what;
        EXPECT_EQ(signedData, Bytes(c.expected)) << c.what;
    }
}

TEST(EmbeddedSignature, AFileWithoutAUsableSignatureHasNone)
{
    const std::string image = SignedImageBytes(kFakeSignedData);
    // Copies the valid image and applies one change, so each case differs from a kFound image in
    // one place only.
    const auto changed = [&](auto change) {
        std::string bytes = image;
        change(bytes);
        return bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not MZ", changed([](std::string& b) { b[0] = 'X'; })},
        {"no PE signature", changed([](std::string& b) { b[0x81] = 'X'; })},
        {"unknown optional header", changed([](std::string& b) { b[kOptional + 1] = 0x03; })},
        {"four directories only", changed([](std::string& b) { Put32(b, kOptional + 92, 4); })},
        {"optional header too short for the entry", changed([](std::string& b) { b[0x80 + 20] = 96; })},
        {"no table", changed([](std::string& b) { Put32(b, kSecurity, 0); Put32(b, kSecurity + 4, 0); })},
        {"table past the end", changed([](std::string& b) { Put32(b, kSecurity + 4, 0x1000); })},
        {"table offset past the end", changed([](std::string& b) { Put32(b, kSecurity, 0x7FFFFFF0); })},
        {"table larger than any signature",
         changed([](std::string& b) { b.resize(kTable + (2u << 20)); Put32(b, kSecurity + 4, 2u << 20); })},
        {"not PKCS #7", changed([](std::string& b) { b[kTable + 6] = 0x01; })},
        {"certificate longer than its table", changed([](std::string& b) { Put32(b, kTable, 0x100); })},
        {"certificate without data", changed([](std::string& b) { Put32(b, kTable, 8); })},
        {"encoding longer than the certificate", changed([](std::string& b) { b[kTable + 9] = 0x40; })},
        {"indefinite length", changed([](std::string& b) { b[kTable + 9] = static_cast<char>(0x80); })},
        {"empty file", ""},
        {"shorter than the DOS header", image.substr(0, 40)},
        {"cut inside the PE headers", image.substr(0, 0x100)},
        {"PE headers past the end", changed([](std::string& b) { Put32(b, 0x3C, 0x7FFFFFF0); })},
    };
    for (const auto& c : cases) {
        FakeOwnFile file;
        file.bytes = c.bytes;
        // Starting non-empty shows that a kNone result clears the vector rather than leaving old
        // bytes.
        std::vector<std::uint8_t> signedData{1, 2, 3};
        EXPECT_EQ(ReadEmbeddedSignature(file, signedData), EmbeddedSignatureRead::kNone) << c.what;
        EXPECT_TRUE(signedData.empty()) << c.what;
    }
}

// The size and each read failing in turn: the size, the DOS header, the PE
// headers, the certificate's header, the certificate.
TEST(EmbeddedSignature, AFailedReadIsNotTakenForAMissingSignature)
{
    // failAt counts seam calls from 1. Each value fails a later step, and the last check shows
    // reading stops at the failing call.
    for (std::size_t failAt = 1; failAt <= 5; ++failAt) {
        FakeOwnFile file;
        SeamCalls calls;
        calls.failAt = failAt;
        file.seamCalls = &calls;
        std::vector<std::uint8_t> signedData;
        EXPECT_EQ(ReadEmbeddedSignature(file, signedData), EmbeddedSignatureRead::kReadFailed) << failAt;
        EXPECT_TRUE(signedData.empty()) << failAt;
        EXPECT_EQ(calls.calls.size(), failAt) << "nothing is read after a failure";
    }
}

}  // namespace
