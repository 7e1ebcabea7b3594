// The diagnostic log: a plain text file named on the command line, in the
// thread's ANSI code page with CR LF line ends. Until a file is open, text
// collects in memory and is written when the file is first opened.
//
// There is no lock: the start-up sequence guarantees that only one thread
// logs at a time (the main thread is silent while the worker runs).
#pragma once

#include "base/ascii_literal.h"
#include "base/code_page.h"
#include "base/format.h"
#include "base/log_files.h"

#include <memory>
#include <string>
#include <string_view>

class DiagnosticLog {
public:
    // The conversions and files the log uses; until attached, every text
    // stays pending and opening fails.
    void Attach(const CodePage* codePage, LogFiles* files);

    void Write(std::wstring_view text);
    // Truncates path and writes the pending text, unless the same path (byte
    // for byte) is open already. Only a plain file is used: an existing one
    // that is itself no link, has no other name and is where the path says
    // (no link on the way), truncated through the handle that was checked;
    // or a new one created where nothing was. Otherwise the text stays in
    // memory, with one line there that says why.
    void Open(const std::string& ansiPath);
    void Close();
    // Appends to the file first opened, if the recorded path still leads to
    // that very file by the same rules; otherwise nothing is opened (a line
    // in memory says why). Text logged while closed stays pending in memory.
    void Reopen();

    bool IsOpen() const { return m_pFile != nullptr; }
    const std::wstring& GetPendingText() const { return m_strPendingLog; }
    const std::wstring& GetPath() const { return m_strLogPath; }

    // Closes the file and forgets all state (for tests and a fresh run).
    void Reset();

private:
    void WriteToFile(std::wstring_view text);
    // Why the open file cannot serve as the log at m_strLogPath (empty when
    // it can); the facts read go to facts.
    std::wstring Refusal(LogFile& file, LogFileFacts& facts) const;

    const CodePage* m_pCodePage = nullptr;
    LogFiles* m_pFiles = nullptr;
    std::unique_ptr<LogFile> m_pFile;  // open exactly when non-null
    // The file first opened at m_strLogPath; only it is ever reopened.
    bool m_bOpenedOnce = false;
    LogFileFacts m_openedFacts;
    std::wstring m_strLogPath;
    std::wstring m_strPendingLog;
};

// The process's one log.
extern DiagnosticLog g_log;

void LogText(std::wstring_view text);
void LogFormatted(std::wstring_view format, std::span<const FormatArg> args);

template <typename... Args>
void LogMessage(std::wstring_view format, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        LogFormatted(format, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        LogFormatted(format, list);
    }
}

// The same for the log's fixed texts written in the source: narrow ASCII
// literals take half the space of wide ones in the executable, and each
// character is widened as it is, so the log is the same.
void LogText(AsciiLiteral text);
void LogFormatted(AsciiLiteral format, std::span<const FormatArg> args);

template <typename... Args>
void LogMessage(AsciiLiteral format, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        LogFormatted(format, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        LogFormatted(format, list);
    }
}

void OpenLog(const std::string& ansiPath);
void CloseLog();
void ReopenLog();
