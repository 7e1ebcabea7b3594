#include "base/diagnostic_log.h"
#include "app/installer_app.h"
#include "base/phase_marks.h"
#include "launch/run_program.h"
#include "payload/embedded_information.h"
#include "payload/extract_payload.h"
#include "payload/temp_folder.h"

void CVelloxInstallerApp::WorkerThreadProc()
{
    m_nRunResult = RunEmbeddedResource(&m_nInstallerExitCode);
    // The result is stored before the event: the main thread reads it only
    // after seeing the event, and logs nothing before that.
    m_hWorkerDoneEvent->Set();
}

std::int32_t CVelloxInstallerApp::RunEmbeddedResource(std::uint32_t* installerExitCode)
{
    MarkPhase("worker-start");
    LogText("Run Embedded Resources \n");
    *installerExitCode = 0;

    std::int32_t result = ParseParameters();
    if (result != Status::kOk) {
        LogText("Failed to parse parameters\n");
        return result;
    }
    if (m_hInstance == 0) {
        LogText("RunEmbeddedResource hLibrary is not set\n");
        return Status::kOk;
    }

    result = SetTempFolder(m_services.fileSystem, m_strTempFolder);
    if (result != Status::kOk) {
        result = AskTempFolder(m_strTempFolder);
        if (result == Status::kOk)
            result = SetTempFolder(m_services.fileSystem, m_strTempFolder);
    }
    if (result != Status::kOk)
        return result;  // nothing was extracted, so nothing is removed

    if (m_bZeroGuid)
        UseZeroGuid();
    // A folder that cannot be made new (its name taken, by a planted folder
    // or another run's) ends the run: nothing there is the run's to remove.
    if (GetTempFolder(m_services.fileSystem).empty())
        return Status::kFail;
    MarkPhase("folder");
    // Its result does not matter.
    WriteEmbeddedInformation(m_services.fileSystem, m_services.codePage, m_services.ownFile);

    std::wstring runTarget;
    // The build configuration, never the resource bytes, tells how the files
    // are stored: a payload file may itself be a cabinet.
    CabinetDecoder* cabinets =
        m_services.strings.Load(StringId::kPayloadCompression) == L"MSZIP" ? &m_services.cabinets : nullptr;
    result = ExtractPayload({m_services.resources, m_services.fileSystem, m_services.codePage, cabinets}, m_hInstance,
                            m_resources, runTarget);
    MarkPhase("extraction");
    if (m_bRunInstaller && result == Status::kOk) {
        // The installer is started by a path that leads to the held folder
        // through real folders only, and runs only if the folder's own path
        // still names it once the process exists.
        const std::wstring startFolder = IsTempFolderIntact(m_services.fileSystem) ? GetStartFolder() : std::wstring();
        const std::wstring& tempFolder = GetTempFolder(m_services.fileSystem);
        // A payload without a program has no target, and fails to start.
        const bool inFolder = runTarget.compare(0, tempFolder.size(), tempFolder) == 0;
        if (startFolder.empty() || (!runTarget.empty() && !inFolder))
            result = Status::kFail;
        else
            result = RunProgram(
                LaunchServices{m_services.clock, m_services.strings, m_services.launcher, m_services.windows, m_services.wow64},
                startFolder, runTarget.empty() ? runTarget : startFolder + runTarget.substr(tempFolder.size()),
                m_strForwardedCommandLine, installerExitCode, *m_hInstallerShownEvent,
                [this] { return IsTempFolderIntact(m_services.fileSystem); });
    }

    // A folder that was swapped for another is not removed, and that fails
    // the run even when everything before succeeded.
    const bool removing = m_bRemoveTempFolder && IsTempFolderIntact(m_services.fileSystem);
    LogMessage("Remove folder '%s'\n", removing ? L"Yes" : L"No");
    if (m_bRemoveTempFolder && !removing) {
        LogText("Nothing removed: the path no longer names the folder created\n");
        GetHeldFolders().Clear();
        result = result == Status::kOk ? Status::kFail : result;
    }
    if (removing && RemoveTempFolder(m_services.fileSystem, m_services.clock, m_resources) != Status::kOk && result == Status::kOk)
        result = Status::kFail;
    MarkPhase("removal");
    return result;
}

namespace {

// How long the worker waits for the main thread to move the splash, read
// from the clock: a pause lasts at least one timer tick, often longer than
// asked, so a count of pauses would say little about the time.
constexpr std::uint32_t kMainThreadWaitMs = 3000;
constexpr std::uint32_t kPauseMs = 10;
// What the main thread has acted on before it has been round its loop.
constexpr std::int32_t kNotActedOn = -1;

// "X:" with nothing after it: what the prompt's label asks for.
bool IsBareDrive(const std::wstring& answer)
{
    return answer.size() == 2 && answer[1] == L':' &&
           ((answer[0] >= L'A' && answer[0] <= L'Z') || (answer[0] >= L'a' && answer[0] <= L'z'));
}

}  // namespace

void CVelloxInstallerApp::WaitForMainThreadAt(std::int32_t depth)
{
    // The main thread looks at the counter only when it wakes. Should it
    // not answer, the worker goes on once the time is up.
    m_services.threads.WakeMainThread();
    const std::uint32_t start = m_services.clock.GetTickCount();
    while (m_nSplashPromptDepth != depth && m_services.clock.GetTickCount() - start < kMainThreadWaitMs)
        m_services.threads.Pause(kPauseMs);
}

void CVelloxInstallerApp::ChangePromptDepth(std::int32_t step)
{
    // The prompt is made only once the splash has been hidden: made while
    // the other thread was still creating or hiding the splash, the dialog
    // could fail to be created at all (seen under Wine on a busy machine).
    WaitForMainThreadAt(m_nPromptDepth += step);
}

TempFolderAnswer CVelloxInstallerApp::ShowTempFolderPrompt(const std::wstring& title, const std::wstring& folder)
{
    TempFolderAnswer answer = m_services.dialogs.AskTempFolder(title, folder);
    if (answer.outcome != TempFolderAnswer::Outcome::kNotCreated)
        return answer;
    // Made while the main thread was still at the splash (it had not
    // answered in time, or was busy again): once more, after it has been
    // round its loop.
    const std::int32_t depth = m_nPromptDepth;
    m_nSplashPromptDepth = kNotActedOn;
    WaitForMainThreadAt(depth);
    answer = m_services.dialogs.AskTempFolder(title, folder);
    if (answer.outcome == TempFolderAnswer::Outcome::kNotCreated)
        LogMessage("AskTempFolder prompt could not be created %ld\n", answer.error);
    return answer;
}

std::int32_t CVelloxInstallerApp::AskTempFolder(std::wstring& folder)
{
    if (m_bSilent) {
        LogText("Not Prompting the user as silent installation\n");
        return Status::kFail;
    }
    const std::wstring title = m_services.strings.Load(StringId::kProductName);
    // The main thread hides the splash while the prompt is open and shows
    // it again after.
    ChangePromptDepth(+1);
    const TempFolderAnswer answer = ShowTempFolderPrompt(title, folder);
    ChangePromptDepth(-1);
    // Not a user's cancel: the run ends with the platform's error.
    if (answer.outcome == TempFolderAnswer::Outcome::kNotCreated)
        return Status::FromPlatformErrorAsHResult(answer.error);
    if (answer.outcome != TempFolderAnswer::Outcome::kAccepted)
        return Status::kFail;
    // A blank answer would resolve to the current directory, which nobody
    // chose: it fails like an unusable base, without a further probe.
    if (answer.folder.find_first_not_of(L" \t") == std::wstring::npos) {
        LogText("AskTempFolder answer is empty\n");
        return Status::kFail;
    }
    // A drive names its root. Full-path resolution would give the drive's
    // current directory instead, a folder nobody chose here.
    if (IsBareDrive(answer.folder)) {
        folder = answer.folder + L"\\";
        return Status::kOk;
    }
    // Resolved as the temp option is: taken as typed, a relative answer meant
    // one folder to the extraction and another to the installer's start and
    // the removal, once the current directory had moved.
    const std::optional<std::wstring> fullPath = m_services.paths.FullPath(answer.folder);
    if (!fullPath) {
        LogMessage("AskTempFolder answer too long '%s'\n", answer.folder);
        return Status::kFail;
    }
    folder = *fullPath;
    return Status::kOk;
}
