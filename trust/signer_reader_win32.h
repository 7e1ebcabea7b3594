#pragma once

#include "trust/signer_reader.h"

// Reads the first signer through CryptoAPI (crypt32.dll, loaded from the
// system folder on first use and kept for the life of the process). When
// crypt32 cannot be loaded, every message reads as no signature.
class Win32SignerReader final : public SignerReader {
public:
    std::unique_ptr<SignerMessage> Open(std::span<const std::uint8_t> signedData, SignerOpenFailure& failure) override;
};
