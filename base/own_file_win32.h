#pragma once

#include "base/own_file.h"
#include "base/win32_handles.h"

// Opens the executable's own file when constructed, at the start of the run,
// and holds it until destroyed. It shares reading and deleting only: the
// file of a running image cannot be written anyway, and a rename of it
// changes nothing for the handle.
class Win32OwnFile final : public OwnFile {
public:
    Win32OwnFile();

    const std::optional<std::wstring>& Path() const override { return m_path; }
    OwnFileState State() const override { return m_state; }
    std::uint32_t Error() const override { return m_error; }
    std::uintptr_t NativeHandle() const override;
    std::optional<std::uint64_t> Size() override;
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

private:
    std::optional<std::wstring> m_path;
    UniqueFile m_file;
    OwnFileState m_state = OwnFileState::kPathNotWhole;
    std::uint32_t m_error = 0;
};
