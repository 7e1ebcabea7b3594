/*
 * Opens and creates the diagnostic log with CreateFileW so that a link at the path is opened as
 * itself, and hands the handle to a Win32LogFile. Before each open, the path is converted from the
 * thread's ANSI code page and put into the extended-length form. Win32LogFile owns its handle
 * through UniqueFile, writes straight to it with WriteFile and reads its facts from the handle,
 * not the path. Only a file from CreateNew carries the DELETE access that Discard needs.
 */
#include "base/log_files_win32.h"

#include "base/long_path.h"
#include "base/win32_handles.h"

#include <windows.h>

namespace {

class Win32LogFile final : public LogFile {
public:
    explicit Win32LogFile(HANDLE file) : m_hFile(file) {}

    // Each write reaches the file at once: a run that hangs and is ended
    // from outside (a deployment's time limit) still leaves everything it
    // logged.
    void Write(const char* bytes, std::size_t count) override
    {
        DWORD written = 0;
        ::WriteFile(m_hFile.Get(), bytes, static_cast<DWORD>(count), &written, nullptr);
    }
    bool ReadFacts(LogFileFacts& facts) override
    {
        BY_HANDLE_FILE_INFORMATION info;
        if (!::GetFileInformationByHandle(m_hFile.Get(), &info))
            return false;
        facts.reparsePoint = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        facts.links = info.nNumberOfLinks;
        facts.volume = info.dwVolumeSerialNumber;
        facts.fileId = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        std::wstring buffer(1024, L'\0');
        // On success GetFinalPathNameByHandleW returns the length without the terminator, but when
        // the buffer is short it returns the needed size with it. A 1500-character path gives 1501
        // on the first call, then 1500 from a 1502-character buffer.
        DWORD length = ::GetFinalPathNameByHandleW(m_hFile.Get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED);
        if (length >= buffer.size()) {
            buffer.assign(length + 1, L'\0');
            length = ::GetFinalPathNameByHandleW(m_hFile.Get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                 FILE_NAME_NORMALIZED);
        }
        // A failed call returns 0, and a buffer that is still too short leaves length at least its
        // size. Both give an empty finalPath while the other facts stand.
        buffer.resize(length < buffer.size() ? length : 0);
        facts.finalPath = std::move(buffer);
        return true;
    }
    bool Truncate() override
    {
        LARGE_INTEGER start = {};
        // The pointer moves to 0 first, so SetEndOfFile cuts there and the next write starts at
        // the beginning.
        return ::SetFilePointerEx(m_hFile.Get(), start, nullptr, FILE_BEGIN) && ::SetEndOfFile(m_hFile.Get());
    }
    bool SeekToEnd() override
    {
        LARGE_INTEGER none = {};
        return ::SetFilePointerEx(m_hFile.Get(), none, nullptr, FILE_END) != FALSE;
    }
    void Discard() override
    {
        // Marks the file for deletion; it is removed once every handle on it, this one included,
        // is closed.
        FILE_DISPOSITION_INFO disposition = {TRUE};
        ::SetFileInformationByHandle(m_hFile.Get(), FileDispositionInfo, &disposition, sizeof disposition);
    }

private:
    UniqueFile m_hFile;
};

std::wstring WidePath(const std::string& path)
{
    const int length = ::MultiByteToWideChar(CP_THREAD_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_THREAD_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
    return MakeExtendedLengthPath(wide);
}

// Write, read its facts, and (for a file just created) delete it again. A
// link is opened as itself, never followed.
constexpr DWORD kAccess = GENERIC_WRITE | FILE_READ_ATTRIBUTES;
// There is no FILE_SHARE_DELETE, so while the log is open nobody else can delete or rename it.
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

}  // namespace

std::unique_ptr<LogFile> Win32LogFiles::OpenExisting(const std::string& path, OpenOutcome& outcome,
                                                     std::uint32_t& error)
{
    const HANDLE file = ::CreateFileW(WidePath(path).c_str(), kAccess, kShare, nullptr, OPEN_EXISTING, kFlags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
        // Only ERROR_FILE_NOT_FOUND counts as missing; a missing folder (ERROR_PATH_NOT_FOUND)
        // gives kFailed.
        outcome = error == ERROR_FILE_NOT_FOUND ? OpenOutcome::kMissing : OpenOutcome::kFailed;
        return nullptr;
    }
    outcome = OpenOutcome::kOpened;
    return std::make_unique<Win32LogFile>(file);
}

std::unique_ptr<LogFile> Win32LogFiles::CreateNew(const std::string& path, std::uint32_t& error)
{
    const HANDLE file =
        ::CreateFileW(WidePath(path).c_str(), kAccess | DELETE, kShare, nullptr, CREATE_NEW, kFlags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
        return nullptr;
    }
    return std::make_unique<Win32LogFile>(file);
}
