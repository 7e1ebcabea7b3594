// Bytes handed on piece by piece: a producer (the cabinet decoder) writes a
// file's bytes into a sink (a file being written, a buffer) in order, so that
// no whole copy of the file has to be held in memory.
#pragma once

#include <cstdint>
#include <span>

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Takes the next bytes; false when they cannot be taken, which ends the
    // producer's work with a failure.
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Writes all of its bytes into sink; false when it could not (its own
    // failure, or the sink refused).
    virtual bool Produce(ByteSink& sink) = 0;
};
