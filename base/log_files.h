// Opening the diagnostic log's file. The stream is byte-exact: the log itself
// turns line feeds into CR LF, so the result is the same on every platform.
//
// The run is elevated and the log's path is the user's to choose, so the file
// is opened as itself: a link at the path is never followed where the
// platform shows links, and what was opened can be asked where it really is,
// how many names it has and which file it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class LogStream {
public:
    virtual ~LogStream() = default;  // closes (and so flushes) the file
    // A failed write is not reported: the log has nobody to tell.
    virtual void Write(const char* bytes, std::size_t count) = 0;
};

// What an open log file is, read through its handle.
struct LogFileFacts {
    bool reparsePoint = false;  // the entry is a link (or another reparse point) itself
    std::uint32_t links = 0;    // how many names the file has
    std::wstring finalPath;     // where the platform says it is ("\\?\C:\..."); empty when it cannot say
    // The same file while it exists, whatever its path: volume and file id.
    std::uint64_t volume = 0;
    std::uint64_t fileId = 0;
};

class LogFile : public LogStream {
public:
    // False when the facts cannot be read.
    virtual bool ReadFacts(LogFileFacts& facts) = 0;
    // Cuts the file to nothing; later writes start at its beginning.
    virtual bool Truncate() = 0;
    // Later writes go to the end of the file.
    virtual bool SeekToEnd() = 0;
    // Deletes the file this object created, through its own handle.
    virtual void Discard() = 0;
};

class LogFiles {
public:
    virtual ~LogFiles() = default;
    enum class OpenOutcome { kOpened, kMissing, kFailed };
    // path is in the thread's ANSI code page. Opens the existing entry at the
    // path itself for writing, with read and write sharing; a link the
    // platform shows is opened as the link. Null unless outcome is kOpened;
    // kMissing when there is no entry of that name, else kFailed with the
    // platform's error (a folder cannot be opened as a file).
    virtual std::unique_ptr<LogFile> OpenExisting(const std::string& path, OpenOutcome& outcome,
                                                  std::uint32_t& error) = 0;
    // Creates the path as a new file; any entry of that name (a link
    // included, never followed) makes it fail. Null with the platform's error.
    virtual std::unique_ptr<LogFile> CreateNew(const std::string& path, std::uint32_t& error) = 0;
};
