#include "trust/embedded_signature.h"

#include "base/little_endian.h"

#include <array>
#include <span>

namespace {

constexpr std::uint32_t kDosHeaderBytes = 64;
constexpr std::uint32_t kPeOffsetAt = 0x3C;
constexpr std::uint32_t kFileHeaderBytes = 24;  // "PE\0\0" and the COFF file header
constexpr std::uint32_t kOptionalHeaderSizeAt = 20;
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::uint32_t kSecurityEntry = 4;
constexpr std::uint32_t kCertificateHeaderBytes = 8;  // length, revision, type
constexpr std::uint16_t kPkcsSignedData = 2;          // WIN_CERT_TYPE_PKCS_SIGNED_DATA

// The length of the DER value that starts bytes (tag, length and contents);
// 0 when it is not a definite length that fits.
std::size_t DerLength(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 2)
        return 0;
    std::size_t header = 2;
    std::size_t length = bytes[1];
    if (length & 0x80) {
        const std::size_t count = length & 0x7F;
        if (count == 0 || count > 4 || bytes.size() < 2 + count)
            return 0;
        length = 0;
        for (std::size_t i = 0; i < count; ++i)
            length = length << 8 | bytes[2 + i];
        header += count;
    }
    return length <= bytes.size() - header ? header + length : 0;
}

// Where the certificate table lies: its file offset and size, from the
// security entry; size 0 when there is none.
struct TableRange {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// Reads into bytes from offset: kNone when that lies beyond the file's end
// (a file too short to hold it has no signature there), kReadFailed when
// the read itself failed.
EmbeddedSignatureRead ReadInside(OwnFile& file, std::uint64_t size, std::uint64_t offset,
                                 std::span<std::uint8_t> bytes)
{
    if (offset > size || bytes.size() > size - offset)
        return EmbeddedSignatureRead::kNone;
    return file.ReadAt(offset, bytes) ? EmbeddedSignatureRead::kFound : EmbeddedSignatureRead::kReadFailed;
}

EmbeddedSignatureRead FindCertificateTable(OwnFile& file, std::uint64_t size, TableRange& table)
{
    std::array<std::uint8_t, kDosHeaderBytes> dos = {};
    if (const EmbeddedSignatureRead read = ReadInside(file, size, 0, dos); read != EmbeddedSignatureRead::kFound)
        return read;
    if (dos[0] != 'M' || dos[1] != 'Z')
        return EmbeddedSignatureRead::kNone;
    const std::uint32_t pe = ReadLittleEndian32(dos, kPeOffsetAt);

    // The file header and the optional header up to the security entry in
    // its longer form (PE32+: 112 bytes before the directories).
    std::array<std::uint8_t, kFileHeaderBytes + 112 + 8 * (kSecurityEntry + 1)> headers = {};
    if (const EmbeddedSignatureRead read = ReadInside(file, size, pe, headers); read != EmbeddedSignatureRead::kFound)
        return read;
    if (headers[0] != 'P' || headers[1] != 'E' || headers[2] != 0 || headers[3] != 0)
        return EmbeddedSignatureRead::kNone;
    const std::span<const std::uint8_t> optional = std::span<const std::uint8_t>(headers).subspan(kFileHeaderBytes);
    const std::uint32_t optionalSize = ReadLittleEndian16(headers, kOptionalHeaderSizeAt);
    const std::uint16_t magic = ReadLittleEndian16(optional, 0);
    if (magic != kPe32Magic && magic != kPe32PlusMagic)
        return EmbeddedSignatureRead::kNone;
    const std::uint32_t directories = magic == kPe32Magic ? 96 : 112;
    const std::uint32_t entry = directories + 8 * kSecurityEntry;
    if (ReadLittleEndian32(optional, directories - 4) <= kSecurityEntry || optionalSize < entry + 8)
        return EmbeddedSignatureRead::kNone;
    table.offset = ReadLittleEndian32(optional, entry);
    table.size = ReadLittleEndian32(optional, entry + 4);
    return EmbeddedSignatureRead::kFound;
}

}  // namespace

EmbeddedSignatureRead ReadEmbeddedSignature(OwnFile& file, std::vector<std::uint8_t>& signedData)
{
    signedData.clear();
    const std::optional<std::uint64_t> size = file.Size();
    if (!size)
        return EmbeddedSignatureRead::kReadFailed;
    TableRange table;
    if (const EmbeddedSignatureRead found = FindCertificateTable(file, *size, table);
        found != EmbeddedSignatureRead::kFound)
        return found;
    if (table.offset == 0 || table.size < kCertificateHeaderBytes || table.size > kLargestCertificateTable ||
        table.offset > *size || table.size > *size - table.offset)
        return EmbeddedSignatureRead::kNone;

    std::array<std::uint8_t, kCertificateHeaderBytes> header = {};
    if (const EmbeddedSignatureRead read = ReadInside(file, *size, table.offset, header);
        read != EmbeddedSignatureRead::kFound)
        return read;
    const std::uint32_t length = ReadLittleEndian32(header, 0);
    if (ReadLittleEndian16(header, 6) != kPkcsSignedData || length <= kCertificateHeaderBytes || length > table.size)
        return EmbeddedSignatureRead::kNone;
    std::vector<std::uint8_t> certificate(length - kCertificateHeaderBytes);
    if (const EmbeddedSignatureRead read =
            ReadInside(file, *size, std::uint64_t{table.offset} + kCertificateHeaderBytes, certificate);
        read != EmbeddedSignatureRead::kFound)
        return read;
    const std::size_t der = DerLength(certificate);
    if (der == 0)
        return EmbeddedSignatureRead::kNone;
    certificate.resize(der);
    signedData = std::move(certificate);
    return EmbeddedSignatureRead::kFound;
}
