// The platform's cabinet decoder as a table: each known cabinet (by its
// bytes) decodes to its file or fails with its error; anything else is not
// a cabinet. Like the decoder, the file goes to the sink a block of at most
// 32 KiB at a time, and a block the sink refuses ends the decoding.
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

    static constexpr std::size_t kBlock = 32768;

    CabinetResult Decode(std::span<const std::uint8_t> cabinet, ByteSink& out) override
    {
        ++decodeCalls;
        const auto found = m_cabinets.find(std::vector<std::uint8_t>(cabinet.begin(), cabinet.end()));
        if (found == m_cabinets.end())
            return {kNotACabinet, 0};
        const Content& content = found->second;
        std::size_t written = 0;
        while (written < content.file.size()) {
            const std::size_t block = std::min(kBlock, content.file.size() - written);
            if (!out.Write({content.file.data() + written, block}))
                return {kTargetFile, written};
            written += block;
        }
        return {content.error, written};
    }

    int decodeCalls = 0;

private:
    std::map<std::vector<std::uint8_t>, Content> m_cabinets;
};
