// The platform's cabinet decoder, which turns a payload file stored as a
// one-file MSZIP cabinet back into its bytes.
#pragma once

#include "base/byte_stream.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

// What one decoding ended with. error is the decoder's own error number
// (FDIERROR_...: 2 not a cabinet, 4 corrupt, 8 the file could not be written,
// ...) or one of the values below; 0 when the decoding succeeded.
struct CabinetResult {
    std::uint32_t error = 0;
    std::size_t written = 0;  // bytes of the file the sink took
};

namespace CabinetError {
inline constexpr std::uint32_t kNotLoaded = 0x100;      // the decoder library is not there
inline constexpr std::uint32_t kNotOneFile = 0x101;     // the cabinet holds no file or more than one
}  // namespace CabinetError

// The buffer a file is decoded into: taken from malloc, so that a size the
// machine cannot give is a null buffer to report, not an end of the process.
struct FreeMemory {
    void operator()(std::uint8_t* memory) const { std::free(memory); }
};
using DecodeBuffer = std::unique_ptr<std::uint8_t[], FreeMemory>;
inline DecodeBuffer AllocateDecodeBuffer(std::size_t size)
{
    return DecodeBuffer(static_cast<std::uint8_t*>(std::malloc(size ? size : 1)));
}

class CabinetDecoder {
public:
    virtual ~CabinetDecoder() = default;
    // Decodes the cabinet's one file into out, a block at a time as each is
    // decoded and its checksum checked. A sink that refuses bytes fails the
    // decoding (FDIERROR_TARGET_FILE, 8); what it took before stays taken.
    // Nothing but out is written.
    virtual CabinetResult Decode(std::span<const std::uint8_t> cabinet, ByteSink& out) = 0;
};
