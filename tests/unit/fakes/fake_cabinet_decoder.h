// The platform's cabinet decoder as a table: each known cabinet (by its
// bytes) decodes to its file or fails with its error; anything else is not
// a cabinet. Like the decoder, a file longer than the buffer fails when the
// buffer is full (the writer refused the rest).
#pragma once

#include "base/cabinet_decoder.h"

#include <algorithm>
#include <map>
#include <vector>

class FakeCabinetDecoder final : public CabinetDecoder {
public:
    static constexpr std::uint32_t kNotACabinet = 2;  // FDIERROR_NOT_A_CABINET
    static constexpr std::uint32_t kCorrupt = 4;      // FDIERROR_CORRUPT_CABINET
    static constexpr std::uint32_t kTargetFile = 8;   // FDIERROR_TARGET_FILE: the writer refused

    struct Content {
        std::vector<std::uint8_t> file;
        std::uint32_t error = 0;  // where decoding stops after the file's bytes
    };

    void Add(std::vector<std::uint8_t> cabinet, Content content) { m_cabinets[std::move(cabinet)] = std::move(content); }

    CabinetResult Decode(std::span<const std::uint8_t> cabinet, std::span<std::uint8_t> out) override
    {
        ++decodeCalls;
        const auto found = m_cabinets.find(std::vector<std::uint8_t>(cabinet.begin(), cabinet.end()));
        if (found == m_cabinets.end())
            return {kNotACabinet, 0};
        const Content& content = found->second;
        const std::size_t fits = std::min(content.file.size(), out.size());
        std::copy_n(content.file.begin(), fits, out.begin());
        if (content.error != 0)
            return {content.error, fits};
        if (fits < content.file.size())
            return {kTargetFile, fits};
        return {0, fits};
    }

    int decodeCalls = 0;

private:
    std::map<std::vector<std::uint8_t>, Content> m_cabinets;
};
