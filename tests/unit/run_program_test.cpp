/*
 * Tests RunProgram, which starts the installer suspended in the temporary folder with the quoted
 * target plus the forwarded line. It then calls the given folder check, lets the installer take
 * the foreground, and resumes it. It polls until the installer shows a visible main window or
 * ends, then reports the exit code. The fakes record each step in one journal so the order can be
 * compared. Also tested are the window iterator, dropping profiler variables from the environment,
 * and the failure statuses.
 */
#include "app_fixture.h"
#include "fakes/fake_launch.h"
#include "launch/run_program.h"

#include <gtest/gtest.h>

namespace {

class RunProgramTest : public AppFixture {
protected:
    // The launcher sees the window fake, so windows can appear during its polls.
    RunProgramTest() : wow64(api) { launcher.windows = &windows; }

    std::int32_t Run(const std::wstring& target = L"C:\\T\\{G}\\setup.exe",
                     const std::wstring& line = L"/log \"c:\\l.txt\" TW_I=\"Mini\" ")
    {
        // The callback stands in for the folder check. It writes 'folder check' into the
        // launcher's journal, so its place among start, resume and terminate can be checked, and
        // it answers with folderInPlace.
        return RunProgram(LaunchServices{strings, launcher, windows, wow64}, L"C:\\T\\{G}", target, line, &exitCode,
                          shown, [this] {
                              launcher.journal.push_back(L"folder check");
                              return folderInPlace;
                          });
    }

    FakeWow64Api api;
    Wow64 wow64;
    FakeWindowSystem windows;
    FakeProcessLauncher launcher;
    FakeEvent shown{openEvents};
    int openEvents = 0;
    // Starts at 0xDEAD so a test can see whether RunProgram overwrote it; the failure cases here
    // all expect 0.
    std::uint32_t exitCode = 0xDEAD;
    bool folderInPlace = true;
};

TEST_F(RunProgramTest, StartsInTheTemporaryFolderWithTheQuotedTargetAndForwardedLine)
{
    launcher.exitCode = 5;
    // The command line is the target in quotes, a blank, then the forwarded line as given. The
    // change to the folder comes first, and no process handle is left open.
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(launcher.startedCommandLine, L"\"C:\\T\\{G}\\setup.exe\" /log \"c:\\l.txt\" TW_I=\"Mini\" ");
    EXPECT_EQ(launcher.journal.front(), L"chdir C:\\T\\{G}");
    EXPECT_EQ(exitCode, 5u);
    EXPECT_EQ(launcher.openProcesses, 0);
    EXPECT_FALSE(shown.signalled);
    EXPECT_EQ(LoggedText(), L"RunProgram program '\"C:\\T\\{G}\\setup.exe\" /log \"c:\\l.txt\" TW_I=\"Mini\" '\n"
                            L"ProgramType 'x86'\nSwapping to x86\nRunProgram returned 5\n");
}

TEST_F(RunProgramTest, EmptyForwardedLineStillGetsTheBlank)
{
    Run(L"C:\\a.exe", L"");
    EXPECT_EQ(launcher.startedCommandLine, L"\"C:\\a.exe\" ");
}

TEST_F(RunProgramTest, ExitCodeIsLoggedSigned)
{
    launcher.exitCode = 0xFFFFFFFF;
    // The raw value 0xFFFFFFFF is handed back unchanged, while the log prints it as a signed -1.
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(exitCode, 0xFFFFFFFFu);
    EXPECT_NE(LoggedText().find(L"RunProgram returned -1\n"), std::wstring::npos);
}

TEST_F(RunProgramTest, LogIsClosedWhileTheInstallerRunsAndAppendedToAfter)
{
    OpenLog("c:\\l.txt");
    launcher.endsAfterPolls = 2;
    // OpenLog makes the first of the two opens, and the reopen appends, so the start line and the
    // result line land in the same file.
    Run();
    // The second open is the append after the installer ended.
    EXPECT_EQ(logFiles.opens, 2);
    EXPECT_TRUE(g_log.IsOpen());
    const std::string& file = logFiles.files["c:\\l.txt"];
    EXPECT_NE(file.find("RunProgram program"), std::string::npos);
    EXPECT_NE(file.find("RunProgram returned 0\r\n"), std::string::npos);
}

TEST_F(RunProgramTest, FailedPollEndsTheWatchWithThePlatformErrorAndAnUnknownExitCode)
{
    const struct {
        std::uint32_t error;
        std::int32_t status;
    } cases[] = {{6, 6}, {0, static_cast<std::int32_t>(0x80004005)}};  // an error of 0 is still a failure
    // A failed poll returns the platform error, or a fixed failure status when that error is 0.
    // The watch stops at the failing second poll, never waits without limit, closes its handles
    // and reports exit code 0.
    for (const auto& c : cases) {
        launcher = FakeProcessLauncher();
        launcher.windows = &windows;
        launcher.endsAfterPolls = 1000;  // no window and no end: a spinning watch would poll on
        launcher.pollFailsAt = 2;
        launcher.waitError = c.error;
        g_log.Reset();
        EXPECT_EQ(Run(), c.status) << c.error;
        EXPECT_EQ(launcher.polls, 2) << c.error;
        EXPECT_EQ(exitCode, 0u);
        const auto& journal = launcher.journal;
        EXPECT_EQ(std::count(journal.begin(), journal.end(), L"wait forever"), 0) << c.error;
        EXPECT_EQ(launcher.openProcesses, 0);
        EXPECT_FALSE(shown.signalled);
        // The logged 'returned 0' is the exit code, not the status the call gives back.
        EXPECT_NE(LoggedText().find(L"RunProgram returned 0\n"), std::wstring::npos);
    }
}

TEST_F(RunProgramTest, WindowSetsTheEventOnceAndPollingStops)
{
    launcher.endsAfterPolls = 1000;
    launcher.windowAfterPolls = 3;
    // With a window appearing at the third poll, there are three 100 ms waits and three window
    // enumerations; then the event is set and the last wait has no limit.
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(shown.signalled);
    EXPECT_EQ(launcher.polls, 3);
    EXPECT_EQ(windows.enumerations, 3);
    const auto& journal = launcher.journal;
    EXPECT_EQ(std::count(journal.begin(), journal.end(), L"wait 100"), 3);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), L"wait forever"), 1);
}

TEST_F(RunProgramTest, WindowOfAnotherProcessOrWithoutVisibleStyleDoesNotCount)
{
    // Window 1 is visible but belongs to process 999, and window 2 is the installer's but its
    // style lacks the visible bit. Neither sets the event, so polling runs until the installer
    // ends at poll 4.
    windows.windows = {{1, 999, WindowSystem::kVisibleStyle}, {2, FakeProcessLauncher::kProcessId, 0x00CF0000}};
    launcher.endsAfterPolls = 4;
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(shown.signalled);
    EXPECT_EQ(launcher.polls, 4);
    EXPECT_EQ(std::count(launcher.journal.begin(), launcher.journal.end(), L"wait forever"), 0);
}

TEST_F(RunProgramTest, FailuresAndTheirStatuses)
{
    struct Case {
        const char* what;
        std::wstring programType;
        bool startFails;
        bool exitCodeFails;
        std::int32_t status;
        const wchar_t* line;
        bool started;
    } cases[] = {
        {"mode refused", L"x64", false, false, static_cast<std::int32_t>(0x80004004),
         L"Run Program, Failed to set processor mode\n", false},
        {"creation failed", L"x86", true, false, static_cast<std::int32_t>(0x80070057), L"Run Program returned error\n",
         false},
        {"exit code unreadable", L"x86", false, true, 6, L"RunProgram returned 0\n", true},
    };
    // Entry 0 of the string table gives the program type, and x64 is refused before anything
    // starts. A failed start gives its own status, and an unreadable exit code returns 6 after a
    // normal run. Every case zeroes the exit code and leaves the log open.
    for (const auto& c : cases) {
        g_log.Reset();
        OpenLog("c:\\l.txt");
        logFiles.opens = 0;
        launcher = FakeProcessLauncher();
        launcher.windows = &windows;
        launcher.startFails = c.startFails;
        launcher.exitCodeFails = c.exitCodeFails;
        launcher.exitCode = 9;
        strings.entries[0] = c.programType;
        exitCode = 0xDEAD;
        EXPECT_EQ(Run(), c.status) << c.what;
        EXPECT_EQ(exitCode, 0u) << c.what;
        EXPECT_NE(LoggedText().find(c.line), std::wstring::npos) << c.what;
        EXPECT_EQ(launcher.openProcesses, 0) << c.what;
        EXPECT_EQ(launcher.polls > 0, c.started) << c.what;
        // Before a start the log is never closed; after one it is reopened.
        EXPECT_EQ(logFiles.opens, c.started ? 1 : 0) << c.what;
        EXPECT_TRUE(g_log.IsOpen()) << c.what;
    }
    // Nothing is started when the mode is refused.
    strings.entries[0] = L"x64";
    launcher = FakeProcessLauncher();
    Run();
    EXPECT_EQ(std::count(launcher.journal.begin(), launcher.journal.end(), L"start"), 0);
}

TEST_F(RunProgramTest, InstallerMayTakeTheForegroundBeforeTheWaitStarts)
{
    for (const bool allowed : {true, false}) {
        g_log.Reset();
        launcher = FakeProcessLauncher();
        launcher.windows = &windows;
        // The window fake writes into the launcher's journal, so the foreground permission lands
        // in one ordered list with start and resume.
        windows.journal = &launcher.journal;
        windows.mayHandOnForeground = allowed;
        EXPECT_EQ(Run(), 0) << allowed;
        const auto& journal = launcher.journal;
        const auto start = std::find(journal.begin(), journal.end(), L"start");
        ASSERT_NE(start, journal.end());
        ASSERT_LT(start + 4, journal.end());
        // Before the program runs at all, once its folder is known to be in place.
        EXPECT_EQ(start[1], L"folder check") << allowed;
        EXPECT_EQ(start[2], L"allow foreground 4242") << allowed;
        EXPECT_EQ(start[3], L"resume") << allowed;
        EXPECT_EQ(start[4], L"wait 100") << allowed;
        // A refusal is logged and changes nothing else.
        EXPECT_EQ(LoggedText().find(L"AllowSetForegroundWindow failed 5\n") != std::wstring::npos, !allowed);
        EXPECT_EQ(exitCode, 0u);
    }
    // Nothing to allow when nothing started.
    launcher = FakeProcessLauncher();
    launcher.startFails = true;
    windows.journal = &launcher.journal;
    Run();
    EXPECT_EQ(std::count_if(launcher.journal.begin(), launcher.journal.end(),
                            [](const std::wstring& e) { return e.starts_with(L"allow"); }),
              0);
}

TEST_F(RunProgramTest, EmptyRunTargetGivesTwoQuotes)
{
    launcher.startFails = true;
    // An empty target is still quoted, so the logged command line opens with two quotes. The start
    // is made to fail so the run ends early.
    EXPECT_EQ(Run(L"", L"x "), static_cast<std::int32_t>(0x80070057));
    EXPECT_NE(LoggedText().find(L"RunProgram program '\"\" x '\n"), std::wstring::npos);
}

TEST(WindowIterator, CollectsAcceptedWindowsUpToCapacityInOrder)
{
    FakeWindowSystem windows;
    // The process id is h % 2, so handles 1, 3 and 5 belong to process 1, and handles 2 and 4
    // belong to process 0.
    for (WindowHandle h = 1; h <= 5; ++h)
        windows.windows.push_back({h, static_cast<std::uint32_t>(h % 2), WindowSystem::kVisibleStyle});
    CMainWindowIterator odd(windows, 1, true, 2);
    EXPECT_EQ(odd.FirstWindow(), 1u);
    EXPECT_EQ(odd.NextWindow(), 3u);
    EXPECT_EQ(odd.NextWindow(), 0u);  // capacity 2 stops at window 3
    EXPECT_EQ(odd.FirstWindow(), 1u);  // a fresh enumeration starts over

    windows.windows[0].style = 0;
    CMainWindowIterator any(windows, 1, false, 1024);
    EXPECT_EQ(any.FirstWindow(), 1u);  // not visible, but visibility is not asked
    CMainWindowIterator visible(windows, 1, true, 1024);
    EXPECT_EQ(visible.FirstWindow(), 3u);
    // Windows 2 and 4 belong to process 0 and are visible, while no window has process 7.
    EXPECT_TRUE(HasVisibleMainWindow(windows, 0));
    EXPECT_FALSE(HasVisibleMainWindow(windows, 7));
}

}  // namespace

namespace {

// The program is made suspended, and runs only once the folder has been
// found in place after its creation.
TEST_F(RunProgramTest, ProgramRunsOnlyWhenTheFolderIsInPlaceOnceItExists)
{
    const struct {
        const char* what;
        bool inPlace;
        bool resumeFails;
        std::int32_t status;
        std::vector<std::wstring> journal;
        const wchar_t* lastLine;
    } cases[] = {
        {"in place", true, false, 0, {L"start", L"folder check", L"resume"}, L"RunProgram returned 0"},
        {"moved", false, false, static_cast<std::int32_t>(0x80004005), {L"start", L"folder check", L"terminate"},
         L"RunProgram did not let the installer run: its folder is not where it was"},
        {"resume fails", true, true, static_cast<std::int32_t>(0x80070057),
         {L"start", L"folder check", L"resume", L"terminate"}, L"RunProgram cannot resume the installer 5"},
    };
    // Each case checks the order around the folder check. A moved folder terminates the installer
    // before resume, with a fixed failure status. A failed resume terminates it afterwards,
    // logging error 5 and failing.
    for (const auto& c : cases) {
        g_log.Reset();
        launcher = FakeProcessLauncher();
        launcher.windows = &windows;
        launcher.resumeFails = c.resumeFails;
        folderInPlace = c.inPlace;
        EXPECT_EQ(Run(), c.status) << c.what;
        std::vector<std::wstring> journal;
        // Folder changes, waits and handle closing are dropped, so only start, folder check,
        // resume and terminate are compared.
        for (const std::wstring& entry : launcher.journal) {
            if (entry != L"chdir C:\\T\\{G}" && !entry.starts_with(L"wait") && entry != L"handles closed")
                journal.push_back(entry);
        }
        EXPECT_EQ(journal, c.journal) << c.what;
        EXPECT_EQ(launcher.openProcesses, 0) << c.what;
        EXPECT_EQ(Lines(LoggedText()).back(), c.lastLine) << c.what;
    }
}

// The profiler variables of the user's environment would load the user's
// library into the elevated installer; nothing else is touched, and an
// environment without them is inherited as it is.
TEST_F(RunProgramTest, ProfilerVariablesAreDroppedFromTheInstallersEnvironment)
{
    // The names removed are COR_ENABLE_PROFILING, COR_PROFILER and its PATH, PATH_32 and PATH_64
    // forms, ignoring case, as cor_profiler shows. Longer names, other suffixes, prefixed names
    // and entries that begin with '=' are kept, in their order.
    launcher.environment = std::vector<std::wstring>{
        L"=C:=C:\\w",       L"COR_ENABLE_PROFILING=1", L"Path=C:\\bin", L"cor_profiler={X}",
        L"COR_PROFILER_PATH_64=C:\\u\\p.dll", L"COR_PROFILER_PATH_32=C:\\u\\p32.dll", L"COR_PROFILER_PATH=C:\\u\\p.dll",
        L"COR_PROFILER_PATHX=keep", L"COR_PROFILER_PATH_16=keep", L"MY_COR_PROFILER=keep", L"=COR_PROFILER=keep"};
    EXPECT_EQ(Run(), 0);
    const std::vector<std::wstring> kept = {L"=C:=C:\\w", L"Path=C:\\bin", L"COR_PROFILER_PATHX=keep",
                                            L"COR_PROFILER_PATH_16=keep", L"MY_COR_PROFILER=keep",
                                            L"=COR_PROFILER=keep"};
    EXPECT_EQ(launcher.startedEnvironment, std::optional<std::vector<std::wstring>>(kept));
    const std::vector<std::wstring> lines = Lines(LoggedText());
    // The log lines after the first are the removals, one per dropped name, in the environment's
    // order.
    const std::vector<std::wstring> dropped(lines.begin() + 1, lines.begin() + 6);
    EXPECT_EQ(dropped, (std::vector<std::wstring>{
                           L"RunProgram removed 'COR_ENABLE_PROFILING' from the installer's environment",
                           L"RunProgram removed 'cor_profiler' from the installer's environment",
                           L"RunProgram removed 'COR_PROFILER_PATH_64' from the installer's environment",
                           L"RunProgram removed 'COR_PROFILER_PATH_32' from the installer's environment",
                           L"RunProgram removed 'COR_PROFILER_PATH' from the installer's environment"}));

    g_log.Reset();
    launcher = FakeProcessLauncher();
    launcher.windows = &windows;
    EXPECT_EQ(Run(), 0);
    // With no profiler variable present, no environment is handed to the start, so the inherited
    // one stays, and nothing about the environment is logged.
    EXPECT_FALSE(launcher.startedEnvironment.has_value());
    EXPECT_EQ(LoggedText().find(L"environment"), std::wstring::npos);
}

TEST_F(RunProgramTest, EnvironmentThatCannotBeReadStartsNothing)
{
    launcher.environment.reset();
    // An environment that cannot be read fails with the same status as a failed start, and no
    // command line reaches the launcher.
    EXPECT_EQ(Run(), static_cast<std::int32_t>(0x80070057));
    EXPECT_TRUE(launcher.startedCommandLine.empty());
    EXPECT_EQ(Lines(LoggedText()).back(), L"RunProgram cannot read the environment");
}

}  // namespace
