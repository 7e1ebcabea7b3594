/*
 * Implements the in-memory reader behind the cabinet callbacks, the fixed-size sink a decoded file
 * goes into, and a header read of the first file's length.
 */
#include "base/cabinet_streams.h"

#include "base/little_endian.h"

#include <cstddef>
#include <cstring>

std::uint32_t MemoryReader::Read(void* into, std::uint32_t count)
{
    // The position never passes the end, because Seek refuses such targets and reads move only by
    // what they copied. Example: 10 bytes, position 8 and count 5 copy 2.
    const std::size_t left = m_bytes.size() - m_nPosition;
    const std::size_t copied = count < left ? count : left;
    if (copied != 0)
        std::memcpy(into, m_bytes.data() + m_nPosition, copied);
    m_nPosition += copied;
    return static_cast<std::uint32_t>(copied);
}

std::int32_t MemoryReader::Seek(std::int32_t offset, int origin)
{
    std::size_t base = 0;
    if (origin == 1)
        base = m_nPosition;
    else if (origin == 2)
        base = m_bytes.size();
    else if (origin != 0)
        return -1;
    // Before the start wraps round to a place past the end.
    const std::size_t target = base + static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset));
    // The INT32_MAX bound keeps every accepted position returnable as a 32-bit result.
    if (target > m_bytes.size() || target > INT32_MAX)
        return -1;
    m_nPosition = target;
    return static_cast<std::int32_t>(target);
}

bool BufferSink::Write(std::span<const std::uint8_t> bytes)
{
    // Checking against the room left avoids adding to m_nWritten, which could overflow. A refused
    // write changes nothing.
    if (bytes.size() > m_buffer.size() - m_nWritten)
        return false;
    if (!bytes.empty())
        std::memcpy(m_buffer.data() + m_nWritten, bytes.data(), bytes.size());
    m_nWritten += bytes.size();
    return true;
}

std::optional<std::uint32_t> CabinetFileSize(std::span<const std::uint8_t> cabinet)
{
    constexpr std::size_t kFirstFileOffsetAt = 16;
    if (cabinet.size() < kFirstFileOffsetAt + 4)
        return std::nullopt;
    // The field at 16 is where the first file entry starts, and that entry begins with the file's
    // length. Example: 100 bytes with an entry at 98 leaves 2, too few.
    const std::uint32_t file = ReadLittleEndian32(cabinet, kFirstFileOffsetAt);
    if (file > cabinet.size() || cabinet.size() - file < 4)
        return std::nullopt;
    return ReadLittleEndian32(cabinet, file);
}
