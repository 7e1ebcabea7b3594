// Finding the embedded signature's signed data in the own file, read through
// a fake of the held file. Input: the whole file. What is found must be a
// DER value that lies inside the file's certificate table.
#include "fakes/fake_own_file.h"
#include "fuzz_input.h"
#include "trust/embedded_signature.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FakeOwnFile file;
    file.bytes.assign(reinterpret_cast<const char*>(data), size);
    std::vector<std::uint8_t> signedData;
    const EmbeddedSignatureRead read = ReadEmbeddedSignature(file, signedData);
    FUZZ_CHECK(read != EmbeddedSignatureRead::kReadFailed);  // every read is inside the file or refused by size
    if (read != EmbeddedSignatureRead::kFound) {
        FUZZ_CHECK(signedData.empty());
        return 0;
    }
    FUZZ_CHECK(signedData.size() >= 2 && signedData.size() <= kLargestCertificateTable);
    FUZZ_CHECK(std::search(data, data + size, signedData.begin(), signedData.end()) != data + size);
    return 0;
}
