// Finding the Authenticode signature embedded in a PE file: the certificate
// table that the security entry of the optional header's data directory
// points to, and the PKCS #7 signed data of its first certificate.
#pragma once

#include "base/own_file.h"

#include <cstdint>
#include <vector>

// Largest certificate table read. A signature is a few kilobytes, even with
// the information block that may be appended inside it.
inline constexpr std::uint32_t kLargestCertificateTable = 1u << 20;

enum class EmbeddedSignatureRead {
    kFound,       // signedData holds the PKCS #7 signed data
    kNone,        // the file has no embedded signature (or none this reader takes)
    kReadFailed,  // the file could not be read
};

// Reads the signed data of the first certificate in the file's certificate
// table through the open file. Only a certificate of the PKCS #7 kind
// counts; the bytes after its DER encoding (the table's padding, an appended
// information block) are left out.
EmbeddedSignatureRead ReadEmbeddedSignature(OwnFile& file, std::vector<std::uint8_t>& signedData);
