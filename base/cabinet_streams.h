// The memory the cabinet decoder reads a cabinet from and writes its file
// into, with the semantics of the C runtime's read, write and seek calls that
// the decoder's callbacks stand for: no file is ever made.
#pragma once

#include "base/byte_stream.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// A cabinet held in memory (the locked resource's bytes).
class MemoryReader {
public:
    explicit MemoryReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    // Copies up to count bytes from the position on and moves past them: the
    // count copied, 0 at the end.
    std::uint32_t Read(void* into, std::uint32_t count);
    // Moves to offset from the start (origin 0), the position (1) or the end
    // (2): the new position, or -1 (position unchanged) for an unknown origin
    // or a place before the start or past the end.
    std::int32_t Seek(std::int32_t offset, int origin);

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_nPosition = 0;
};

// A decoded file into a buffer of the size it must have.
class BufferSink final : public ByteSink {
public:
    explicit BufferSink(std::span<std::uint8_t> buffer) : m_buffer(buffer) {}
    // Appends the bytes; false (nothing written) when they would not fit, so
    // a longer file than expected fails the decoding.
    bool Write(std::span<const std::uint8_t> bytes) override;
    std::size_t Written() const { return m_nWritten; }

private:
    std::span<std::uint8_t> m_buffer;
    std::size_t m_nWritten = 0;
};

// The length of the first file a cabinet's header lists, for sizing the
// buffer of a cabinet the program carries for itself (its pictures);
// nullopt when the bytes are too short to hold it.
std::optional<std::uint32_t> CabinetFileSize(std::span<const std::uint8_t> cabinet);
