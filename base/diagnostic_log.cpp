/*
 * Keeps the process's one log. Text is held in memory until a file is opened, then converted to
 * ANSI with CR LF line ends and written. Open and Reopen use a file only once Refusal has checked,
 * through the open handle, that it is a plain single-named file at the recorded path; otherwise
 * the reason joins the pending text. Attach has to come first. The logging, opening and reopening
 * functions lose only the current line when memory runs out.
 */
#include "base/diagnostic_log.h"

#include "base/long_path.h"

#include <new>

DiagnosticLog g_log;

void DiagnosticLog::Attach(const CodePage* codePage, LogFiles* files)
{
    m_pCodePage = codePage;
    m_pFiles = files;
}

void DiagnosticLog::Write(std::wstring_view text)
{
    // While no file is open, text collects here; Open writes it all out before anything newer.
    if (m_pFile)
        WriteToFile(text);
    else
        m_strPendingLog.append(text);
}

void DiagnosticLog::WriteToFile(std::wstring_view text)
{
    // Reached only with a file open, and Open and Reopen open one only when a code page is
    // attached.
    const std::string ansi = m_pCodePage->ToAnsi(text);
    // Text-mode semantics of the C runtime: every LF becomes CR LF, whatever
    // precedes it.
    std::string bytes;
    bytes.reserve(ansi.size() + 8);
    for (const char c : ansi) {
        if (c == '\n')
            bytes.push_back('\r');
        bytes.push_back(c);
    }
    m_pFile->Write(bytes.data(), bytes.size());
}

std::wstring DiagnosticLog::Refusal(LogFile& file, LogFileFacts& facts) const
{
    // The checks run in order, and the first failure names the reason. The facts read stay with
    // the caller so they can be recorded.
    if (!file.ReadFacts(facts))
        return AsciiLiteral("what it is cannot be read").Widen();
    if (facts.reparsePoint)
        return AsciiLiteral("it is a link").Widen();
    if (facts.links != 1)
        return AsciiLiteral("the file has another name (a hard link)").Widen();
    if (facts.finalPath.empty())
        return AsciiLiteral("where it is cannot be read").Widen();
    // Comparing the handle's final path with the requested one catches a link anywhere on the way,
    // such as a junction in a parent folder.
    const std::wstring plain = PlainPathFromFinalPath(facts.finalPath);
    if (!SamePathText(plain, m_strLogPath))
        return Format("it leads to '%s'", plain);
    return {};
}

void DiagnosticLog::Open(const std::string& ansiPath)
{
    if (m_pFile && m_pCodePage->ToAnsi(m_strLogPath) == ansiPath)
        return;  // the second parse of the command line must not truncate again
    Close();
    // Cleared before any early return, so Reopen never goes back to a file from an earlier path.
    m_bOpenedOnce = false;
    if (!m_pCodePage || !m_pFiles)
        return;
    m_strLogPath = m_pCodePage->FromAnsi(ansiPath);
    LogFiles::OpenOutcome outcome = LogFiles::OpenOutcome::kFailed;
    std::uint32_t error = 0;
    LogFileFacts facts;
    std::wstring refusal;
    // Open comes before create. A present file is checked and then truncated through the same
    // handle; a missing one is created; any other failure is reported with its error.
    std::unique_ptr<LogFile> file = m_pFiles->OpenExisting(ansiPath, outcome, error);
    if (file) {
        refusal = Refusal(*file, facts);
        if (refusal.empty() && !file->Truncate())
            refusal = AsciiLiteral("it cannot be emptied").Widen();
    } else if (outcome == LogFiles::OpenOutcome::kMissing) {
        file = m_pFiles->CreateNew(ansiPath, error);
        if (!file) {
            refusal = Format("it cannot be created (%ld)", error);
        } else {
            // Created through a link on the way (a junction in a folder of
            // the path): somewhere nobody asked for, so it goes again.
            refusal = Refusal(*file, facts);
            if (!refusal.empty())
                file->Discard();
        }
    } else {
        refusal = Format("it cannot be opened (%ld)", error);
    }
    if (!refusal.empty()) {
        m_strPendingLog += Format("Log file '%s' is not used: %s\n", m_strLogPath, refusal);
        return;
    }
    m_pFile = std::move(file);
    m_bOpenedOnce = true;
    m_openedFacts = facts;
    // The pending text goes out first, so the file keeps every line in the order it was logged.
    WriteToFile(m_strPendingLog);
    m_strPendingLog.clear();
}

void DiagnosticLog::Close()
{
    m_pFile.reset();
}

void DiagnosticLog::Reopen()
{
    // Only a closed log whose file was once opened is reopened; without that first open there is
    // no identity to compare.
    if (m_pFile || !m_pCodePage || !m_pFiles || !m_bOpenedOnce)
        return;
    LogFiles::OpenOutcome outcome = LogFiles::OpenOutcome::kFailed;
    std::uint32_t error = 0;
    LogFileFacts facts;
    std::wstring refusal;
    std::unique_ptr<LogFile> file = m_pFiles->OpenExisting(m_pCodePage->ToAnsi(m_strLogPath), outcome, error);
    if (!file) {
        refusal = outcome == LogFiles::OpenOutcome::kMissing ? AsciiLiteral("it is gone").Widen()
                                                              : Format("it cannot be opened (%ld)", error);
    } else {
        refusal = Refusal(*file, facts);
        // The volume and file id must match those recorded at the first open, so a file swapped in
        // at the same path is refused.
        if (refusal.empty() && (facts.volume != m_openedFacts.volume || facts.fileId != m_openedFacts.fileId))
            refusal = AsciiLiteral("it is no longer the file first opened").Widen();
        // Later text is appended after what was already written instead of overwriting from the
        // start.
        if (refusal.empty() && !file->SeekToEnd())
            refusal = AsciiLiteral("its end cannot be found").Widen();
    }
    if (!refusal.empty()) {
        m_strPendingLog += Format("Log file '%s' is not reopened: %s\n", m_strLogPath, refusal);
        return;
    }
    m_pFile = std::move(file);
}

void DiagnosticLog::Reset()
{
    Close();
    m_bOpenedOnce = false;
    m_strLogPath.clear();
    m_strPendingLog.clear();
}

namespace {

// Logging cannot report its own failure: without memory for a line, the line
// is lost. (The Windows builds have no exceptions; there, running out of
// memory ends the process.)
template <typename Step>
void DroppingLineOnExhaustion(Step step)
{
#if defined(__cpp_exceptions)
    try {
        step();
    } catch (const std::bad_alloc&) {
    }
#else
    step();
#endif
}

}  // namespace

void LogText(std::wstring_view text)
{
    DroppingLineOnExhaustion([&] { g_log.Write(text); });
}

void LogFormatted(std::wstring_view format, std::span<const FormatArg> args)
{
    DroppingLineOnExhaustion([&] { g_log.Write(FormatArgs(format, args)); });
}

void LogText(AsciiLiteral text)
{
    DroppingLineOnExhaustion([&] { g_log.Write(text.Widen()); });
}

void LogFormatted(AsciiLiteral format, std::span<const FormatArg> args)
{
    DroppingLineOnExhaustion([&] { g_log.Write(FormatArgs(format.Widen(), args)); });
}

void OpenLog(const std::string& ansiPath)
{
    DroppingLineOnExhaustion([&] { g_log.Open(ansiPath); });
}

void CloseLog()
{
    g_log.Close();
}

void ReopenLog()
{
    DroppingLineOnExhaustion([] { g_log.Reopen(); });
}
