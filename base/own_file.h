#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Buffer sizes, in characters, for reading the own file's path: MAX_PATH
// first, growing to the longest path the platform has.
inline constexpr std::uint32_t kFirstPathBuffer = 260;
inline constexpr std::uint32_t kLongestPathBuffer = 32767;

// The running executable's own file, opened once when the run starts and
// afterwards read only through that handle: the executable can be renamed
// while it runs, so a file put at its path later is never looked at, and the
// file at the path when it was opened is trusted only if it is the very file
// the program runs from.
enum class OwnFileState {
    kOpen,            // opened, and it is the file the running image came from
    kPathNotWhole,    // the path could not be read whole, so nothing was opened
    kNotOpened,       // the path could not be opened (Error() says why)
    kNotTheImage,     // the file at the path is another file than the running image
    kImageUnknown,    // whether it is the running image could not be found out
};

class OwnFile {
public:
    virtual ~OwnFile() = default;
    // The executable's path as the platform gave it, whole; nullopt when it
    // could not be read whole (a cut path would name another file).
    virtual const std::optional<std::wstring>& Path() const = 0;
    virtual OwnFileState State() const = 0;
    // The platform's error or status behind a state other than kOpen.
    virtual std::uint32_t Error() const = 0;
    // The platform's handle of the open file, for the signature verifier; 0
    // unless State() is kOpen.
    virtual std::uintptr_t NativeHandle() const = 0;
    // The file's size; nullopt when it cannot be read or State() is not kOpen.
    virtual std::optional<std::uint64_t> Size() = 0;
    // Reads exactly into.size() bytes from offset; false when the read failed
    // or fell short, or State() is not kOpen.
    virtual bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

// The account (ending in a line feed) of why the own file is not trusted:
// what the signature check logs and the question shows in place of the
// verifier's answer. Empty for kOpen.
std::wstring DescribeOwnFileState(const OwnFile& file);

// Reads a path that the platform copies into a caller's buffer the way
// GetModuleFileNameW does. read(buffer, size) copies at most size characters
// into buffer and returns how many it copied, the terminator not counted: 0
// when it failed, size when the path was cut (terminated or not, as XP leaves
// it). The buffer starts at kFirstPathBuffer and doubles up to
// kLongestPathBuffer. nullopt when a read failed or the path was still cut
// at the largest size.
template <typename ReadInto>
std::optional<std::wstring> ReadWholePath(ReadInto read)
{
    std::uint32_t size = kFirstPathBuffer;
    for (;;) {
        std::wstring buffer(size, L'\0');
        const std::uint32_t length = read(buffer.data(), size);
        if (length == 0)
            return std::nullopt;
        if (length < size) {
            buffer.erase(length);
            return buffer;
        }
        if (size == kLongestPathBuffer)
            return std::nullopt;
        size = size > kLongestPathBuffer / 2 ? kLongestPathBuffer : size * 2;
    }
}
