#include "base/own_file_win32.h"

#include "base/long_path.h"

#include <windows.h>

namespace {

using AreMappedFilesTheSameFn = LONG(WINAPI*)(PVOID, PVOID);

constexpr std::uint32_t kProcedureNotFound = 0xC000007A;  // STATUS_PROCEDURE_NOT_FOUND
constexpr std::uint32_t kUnsuccessful = 0xC0000001;       // STATUS_UNSUCCESSFUL

// The thread's last error, never 0: a failure must not read as "the same".
std::uint32_t LastErrorOfFailure()
{
    const DWORD error = ::GetLastError();
    return error != 0 ? error : kUnsuccessful;
}

// Whether file is the file the running image was mapped from: a view of it
// is compared with the image by the memory manager, which knows the file
// behind each. A small view is enough, and no more address space is taken
// than that. 0 when it is; else the status or error that says why not.
std::uint32_t CompareWithRunningImage(HANDLE file)
{
    const auto areSame =
        Procedure<AreMappedFilesTheSameFn>(::GetModuleHandleW(L"ntdll.dll"), "NtAreMappedFilesTheSame");
    if (!areSame)
        return kProcedureNotFound;
    const UniqueHandle mapping(::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping)
        return LastErrorOfFailure();
    void* const view = ::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 1);
    if (!view)
        return LastErrorOfFailure();
    const LONG status = areSame(::GetModuleHandleW(nullptr), view);
    ::UnmapViewOfFile(view);
    return static_cast<std::uint32_t>(status);
}

constexpr std::uint32_t kNotSameDevice = 0xC00000D4;  // STATUS_NOT_SAME_DEVICE: another file

}  // namespace

Win32OwnFile::Win32OwnFile()
{
    m_path = ReadWholePath([](wchar_t* buffer, std::uint32_t size) -> std::uint32_t {
        return ::GetModuleFileNameW(nullptr, buffer, size);
    });
    if (!m_path)
        return;
    UniqueFile file(::CreateFileW(MakeExtendedLengthPath(*m_path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    if (!file) {
        m_state = OwnFileState::kNotOpened;
        m_error = ::GetLastError();
        return;
    }
    m_error = CompareWithRunningImage(file.Get());
    if (m_error == kNotSameDevice) {
        m_state = OwnFileState::kNotTheImage;
        return;
    }
    if (m_error != 0) {
        m_state = OwnFileState::kImageUnknown;
        return;
    }
    m_state = OwnFileState::kOpen;
    m_file = std::move(file);
}

std::uintptr_t Win32OwnFile::NativeHandle() const
{
    return m_state == OwnFileState::kOpen ? reinterpret_cast<std::uintptr_t>(m_file.Get()) : 0;
}

std::optional<std::uint64_t> Win32OwnFile::Size()
{
    LARGE_INTEGER size = {};
    if (m_state != OwnFileState::kOpen || !::GetFileSizeEx(m_file.Get(), &size))
        return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool Win32OwnFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into)
{
    if (m_state != OwnFileState::kOpen)
        return false;
    while (!into.empty()) {
        // The offset goes with each read, so nothing depends on the file
        // pointer, which the signature verifier moves too.
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD chunk = into.size() > 0x100000 ? 0x100000 : static_cast<DWORD>(into.size());
        DWORD read = 0;
        if (!::ReadFile(m_file.Get(), into.data(), chunk, &read, &at) || read == 0)
            return false;
        offset += read;
        into = into.subspan(read);
    }
    return true;
}
