// A fake of the program's own file, held open since the start.
#pragma once

#include "base/own_file.h"
#include "fakes/seam_calls.h"

#include <algorithm>
#include <string>
#include <vector>

// The bytes of a small signed PE file: the headers of a 32-bit image (or a
// 64-bit one) whose security entry points to one PKCS #7 certificate holding
// signedData, padded to 8 bytes as signing tools do, then tail.
inline std::string SignedImageBytes(const std::string& signedData, const std::string& tail = {},
                                    bool sixtyFourBit = false)
{
    std::string image(0x200, '\0');
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            image[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    };
    image[0] = 'M';
    image[1] = 'Z';
    put32(0x3C, 0x80);
    image.replace(0x80, 4, std::string("PE\0\0", 4));
    const std::size_t directories = sixtyFourBit ? 112 : 96;
    image[0x80 + 20] = static_cast<char>(directories + 128);  // the optional header's size
    image[0x98] = 0x0B;                                       // magic 0x10B or 0x20B
    image[0x99] = sixtyFourBit ? 0x02 : 0x01;
    put32(0x98 + directories - 4, 16);  // sixteen directories
    std::string certificate = signedData;
    certificate.resize((certificate.size() + 7) / 8 * 8, '\0');
    put32(0x98 + directories + 32, static_cast<std::uint32_t>(image.size()));
    put32(0x98 + directories + 36, static_cast<std::uint32_t>(certificate.size() + 8));
    std::string header(8, '\0');
    const std::uint32_t length = static_cast<std::uint32_t>(signedData.size() + 8);
    for (int i = 0; i < 4; ++i)
        header[static_cast<std::size_t>(i)] = static_cast<char>(length >> (8 * i));
    header[4] = 0x00;  // revision 2.0
    header[5] = 0x02;
    header[6] = 0x02;  // PKCS #7 signed data
    return image + header + certificate + tail;
}

// The signed data in the fake's default image: a DER sequence.
inline const std::string kFakeSignedData = std::string("\x30\x05\x02\x01\x01\x05\x00", 7);

// Open as the running image by default, holding a small signed image.
// Reads go only to bytes and fail beyond them, as a read through a handle
// falls short at the end of the file.
class FakeOwnFile final : public OwnFile {
public:
    std::optional<std::wstring> path = L"C:\\Downloads\\setup.exe";
    OwnFileState state = OwnFileState::kOpen;
    std::uint32_t error = 0;
    std::string bytes = SignedImageBytes(kFakeSignedData, std::string(5000, 'T'));
    bool readsFail = false;          // every read fails, as on a file gone bad
    SeamCalls* seamCalls = nullptr;  // counts every call; fails the chosen one
    std::vector<std::pair<std::uint64_t, std::size_t>> reads;  // offset and length of every read

    const std::optional<std::wstring>& Path() const override { return path; }
    OwnFileState State() const override { return state; }
    std::uint32_t Error() const override { return error; }
    std::uintptr_t NativeHandle() const override { return state == OwnFileState::kOpen ? 0x1F4 : 0; }
    std::optional<std::uint64_t> Size() override
    {
        if (Injected(seamCalls, "OwnFile", "Size") || state != OwnFileState::kOpen)
            return std::nullopt;
        return bytes.size();
    }
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override
    {
        reads.emplace_back(offset, into.size());
        if (Injected(seamCalls, "OwnFile", "ReadAt") || readsFail || state != OwnFileState::kOpen || offset > bytes.size() ||
            into.size() > bytes.size() - offset)
            return false;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
        return true;
    }
};
