/*
 * Drives the installer's start-up through the fakes that AppFixture provides: clock, dialogs,
 * threads, machine facts, registry, string table, launcher, file system, trust verifier, signer
 * reader and the program's own file. Most cases build an app with MakeApp, call InitInstance and
 * then ExitInstance, and judge the run by three things: the exit code, the logged text, and the
 * dialog journal. The fakes outlive each MakeApp call, so a loop over cases resets the parts it
 * changes before each iteration. ThreadedRunTest puts the worker on a real thread and uses yield
 * loops on fake counters to force one interleaving of the two threads. SignatureStepTest covers
 * the Authenticode step and the question asked when verification fails.
 */
#include "app_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace {

using StartupSequenceTest = AppFixture;

// Registry path that the ".NET Framework" case makes unopenable, so the framework check fails at
// its first lookup.
const std::wstring kNet20Key = L"Software\\Microsoft\\NET Framework Setup\\NDP\\v2.0.50727";

// Matches whole lines only, unlike find, which matches any substring. "Not signed correctly" and
// "Not signed correctly so failing now!" count as different lines here.
bool HasLine(const std::wstring& text, const std::wstring& line)
{
    for (const auto& l : Lines(text)) {
        if (l == line)
            return true;
    }
    return false;
}

// Returns the first line that begins with prefix. When nothing matches it returns lines.size(),
// and callers compare against that size instead of checking an optional.
std::size_t IndexOf(const std::vector<std::wstring>& lines, std::wstring_view prefix)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with(prefix))
            return i;
    }
    return lines.size();
}

TEST_F(StartupSequenceTest, SilentRunGoesThroughEveryStepInOrderAndShowsNothing)
{
    // A fixed tick count makes both the Started and the Ended line carry 4242, which the expected
    // order below requires.
    clock.ticks = 4242;
    // "log" takes the next argument as its path. The logged command line comes out rebuilt as
    // "/IAgreeToTheEULA /log \"c:\\setup.log\" TW_I=\"\"", with the agreement switch first.
    auto& app = MakeApp({L"log", L"c:\\setup.log", L"/IAgreeToTheEULA"});
    // InitInstance returns false even on a successful run; only ExitInstance carries the outcome.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.ExitInstance(), 0u);

    const auto lines = Lines(LoggedText());
    // Each entry is a line prefix. The command line is logged twice: first with an empty TW_I,
    // then with the name read from the signer after the signature step.
    const std::wstring expectedOrder[] = {
        L"Command line params /IAgreeToTheEULA /log \"c:\\setup.log\" TW_I=\"\" ",
        L"Temp folder '",
        L"Started 4242",
        L"Digital verification: 'The file \"C:\\Downloads\\setup.exe\" is signed and the signature was verified.",
        L"GetAuthenticodeInformation ",
        L"Digital verification: IssuerName 'Test Issuer'",
        L".NET 2.0 0",
        L".NET 2.0 Detected SP 2",
        L".NET Version OK",
        L"Free Disk Space",
        L"Free disk space requirement passed.",
        L"Run Embedded Resources ",
        L"Command line params /IAgreeToTheEULA /log \"c:\\setup.log\" TW_I=\"Corvane Setup\" ",
        L"Scanning for Signature",
        L"Enumerate Resources OK ",
        L"Extract File setup.exe 0",
        L"RunProgram",
        L"Remove folder 'Yes'",
        L"Deletion Folder of '",
        L"Ended 4242",
    };
    // Holds the absolute index just past the last match, so each search begins after the previous
    // match and duplicate prefixes must match distinct lines.
    std::size_t previous = 0;
    for (const auto& expected : expectedOrder) {
        const std::size_t at = IndexOf(std::vector(lines.begin() + static_cast<long>(previous), lines.end()), expected);
        // A miss makes at equal to the tail's size, so previous + at equals lines.size() and the
        // assertion stops the loop.
        ASSERT_LT(previous + at, lines.size()) << "missing or out of order: " << std::string(expected.begin(), expected.end());
        previous += at + 1;
    }
    // The splash exists but is never shown in a silent run.
    EXPECT_EQ(dialogs.journal,
              (std::vector<std::wstring>{L"init", L"splash created", L"splash ended", L"splash destroyed"}));
    // Exactly one worker start on the success path.
    EXPECT_EQ(threads.workersStarted, 1);
    EXPECT_FALSE(g_log.IsOpen());  // closed at exit
}

TEST_F(StartupSequenceTest, InteractiveRunShowsTheSplashUntilTheWorkerEnds)
{
    // No arguments means an interactive run, the only kind in which "splash shown" appears.
    auto& app = MakeApp({});
    app.InitInstance();
    EXPECT_EQ(app.ExitInstance(), 0u);
    EXPECT_EQ(dialogs.journal, (std::vector<std::wstring>{L"init", L"splash created", L"splash shown", L"splash ended",
                                                          L"splash destroyed"}));
}

TEST_F(StartupSequenceTest, HelpRequestStopsBeforeStartedAndIsReported)
{
    // The help switch ends start-up with 0x80030057.
    auto& app = MakeApp({L"/?"});
    app.InitInstance();
    EXPECT_EQ(app.ExitInstance(), 0x80030057u);
    const std::wstring text = LoggedText();
    // Ended is logged although Started never was, so the log is closed out even on this early
    // stop. No worker starts, and the last dialog entry is the error.
    EXPECT_EQ(text.find(L"Started"), std::wstring::npos);
    EXPECT_NE(text.find(L"Ended"), std::wstring::npos);
    EXPECT_EQ(threads.workersStarted, 0);
    EXPECT_EQ(dialogs.journal.back(), L"error");
}

TEST_F(StartupSequenceTest, SilentFailureIsOnlyLogged)
{
    // String 114 is a format whose %s receives the whole command line as typed.
    strings.entries[114] = L"Command line '%s' incorrect.";
    auto& app = MakeApp({L"/?", L"/IAgreeToTheEULA"});
    app.InitInstance();
    EXPECT_EQ(app.ExitInstance(), 0x80030057u);
    // In a silent run only "init" is journalled; the error text goes to the log instead of a
    // dialog.
    EXPECT_EQ(dialogs.journal, std::vector<std::wstring>{L"init"});
    EXPECT_NE(LoggedText().find(L"Command line '/? /IAgreeToTheEULA' incorrect.\n"), std::wstring::npos);
}

TEST_F(StartupSequenceTest, EventOrThreadFailureStopsBeforeTheSplashWithTheErrorAsHresult)
{
    // failEvent picks which event creation fails: 1 for the done event, 2 for the shown event, 0
    // for neither. error is the last-error value the fake reports at that point.
    struct Case {
        const char* what;
        int failEvent;
        bool failThread;
        std::uint32_t error;
        std::uint32_t exitCode;
    } cases[] = {
        {"done event", 1, false, 8, 0x80070008u},
        {"shown event", 2, false, 8, 0x80070008u},
        {"worker thread", 0, true, 8, 0x80070008u},
        // A failure without an error code must not end as success.
        {"done event, no error", 1, false, 0, 0x80004005u},
        {"shown event, no error", 2, false, 0, 0x80004005u},
        {"worker thread, no error", 0, true, 0, 0x80004005u},
    };
    // The thread fake, the journal and the log are shared by every case, so each one is rebuilt
    // before the next app is made.
    for (const auto& c : cases) {
        g_log.Reset();
        threads = FakeThreads();
        dialogs.journal.clear();
        threads.failEventNumber = c.failEvent;
        threads.failStartWorker = c.failThread;
        threads.error = c.error;
        auto& app = MakeApp({});
        app.InitInstance();
        EXPECT_EQ(app.ExitInstance(), c.exitCode) << c.what;
        EXPECT_EQ(threads.workersStarted, 0) << c.what;
        EXPECT_EQ(dialogs.journal, (std::vector<std::wstring>{L"init", L"error"})) << c.what;
        // Releasing both holders lets openEvents count only handles the app leaked. Every event
        // created before the failing step must already be accounted for.
        app.m_hWorkerDoneEvent.reset();
        app.m_hInstallerShownEvent.reset();
        EXPECT_EQ(threads.openEvents, 0) << c.what;
    }
}

TEST_F(StartupSequenceTest, AdministratorSwitchZeroSkipsTheCheck)
{
    // Only the exact text "0" skips the administrator check. A leading space, "00", an empty entry
    // or a missing entry 145 all keep it.
    const struct {
        std::optional<std::wstring> entry;
        bool checked;
    } cases[] = {{L"0", false}, {L"1", true}, {L" 0", true}, {L"00", true}, {L"", true}, {std::nullopt, true}};
    // Membership 0 makes every check that runs fail with 0x80110413, so the exit code and the
    // query count both show whether the check ran.
    machine.membership = 0;
    for (const auto& c : cases) {
        g_log.Reset();
        machine.membershipQueries = 0;
        // Entry 145 is set for each case or removed for the nullopt case, since a value left by a
        // previous case would otherwise stay.
        if (c.entry)
            strings.entries[145] = *c.entry;
        else
            strings.entries.erase(145);
        auto& app = MakeApp({L"/IAgreeToTheEULA"});
        app.InitInstance();
        const std::wstring entry = c.entry.value_or(L"absent");
        const std::string name(entry.begin(), entry.end());
        EXPECT_EQ(machine.membershipQueries, c.checked ? 1 : 0) << name;
        EXPECT_EQ(app.ExitInstance(), c.checked ? 0x80110413u : 0u) << name;
    }
}

TEST_F(StartupSequenceTest, ChecksRunInOrderAndTheFirstFailureEndsTheStartUp)
{
    // The checks run in this order: administrator, framework, installer (by OS version), then disk
    // space. Each flag tells whether that check ran before the failure.
    const struct {
        const char* what;
        std::function<void()> breakMachine;
        std::uint32_t exitCode;
        bool frameworkChecked, installerChecked, diskChecked;
    } cases[] = {
        {"all pass", [] {}, 0u, true, true, true},
        {"not an administrator", [this] { machine.membership = 0; }, 0x80110413u, false,
         false, false},
        {"no .NET Framework", [this] { registry.unopenable.insert(kNet20Key); }, 0x80110409u, true, false,
         false},
        {"Windows 2000 without MSI.DLL", [this] { machine.osVersion = OsVersion{2, 5, 0}; },
         1613u, true, true, false},
        {"too little disk space", [this] { machine.freeBytes = 500u << 20; }, 0x80030070u,
         true, true, true},
    };
    for (const auto& c : cases) {
        g_log.Reset();
        threads.workersStarted = 0;
        // Every case starts from passing defaults; only breakMachine changes one fact.
        machine = FakeMachineFacts();
        registry.unopenable.clear();
        c.breakMachine();
        auto& app = MakeApp({L"/IAgreeToTheEULA"});
        app.InitInstance();
        EXPECT_EQ(app.ExitInstance(), c.exitCode) << c.what;
        // The worker starts only when every check has passed.
        EXPECT_EQ(threads.workersStarted, c.exitCode == 0 ? 1 : 0) << c.what;
        const std::wstring text = LoggedText();
        EXPECT_EQ(HasLine(text, L".NET 2.0 0"), c.frameworkChecked) << c.what;
        // The installer check has no log line of its own here, so the count of OS version queries
        // shows whether it ran.
        EXPECT_EQ(machine.osVersionQueries > 0, c.installerChecked) << c.what;
        EXPECT_EQ(HasLine(text, L"Free Disk Space"), c.diskChecked) << c.what;
    }
}

// ExitCodeOf returns the run result when it is nonzero and the installer's code otherwise. For
// example, run result 1 with installer code 7 gives 1.
TEST(ExitCode, RunResultWinsOverTheInstallersCode)
{
    const struct {
        std::int32_t runResult;
        std::uint32_t installerCode;
        std::uint32_t exitCode;
        bool reported;
    } cases[] = {
        {0, 0, 0, false},
        {0, 5, 5, true},
        {0, 0xFFFFFFFF, 0xFFFFFFFF, true},
        {0, 0x80131700, 0x80131700, true},
        {1, 0, 1, false},
        {1, 7, 1, true},
        {static_cast<std::int32_t>(0x80004005), 0, 0x80004005, true},
        {static_cast<std::int32_t>(0x80004005), 3, 0x80004005, true},
        // A restart is success for deployment tools; another installation in
        // progress (1618) is not.
        {0, 3010, 3010, false},
        {0, 1641, 1641, false},
        {0, 1618, 1618, true},
        {0, 3011, 3011, true},
        {static_cast<std::int32_t>(0x80004005), 3010, 0x80004005, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExitCodeOf(c.runResult, c.installerCode), c.exitCode);
        EXPECT_EQ(NeedsReport(c.runResult, c.installerCode), c.reported);
    }
}

TEST_F(StartupSequenceTest, InstallerAskingForARestartIsNotReportedAsAFailure)
{
    // String 112 formats a failure report from the program name and the installer's code in hex.
    strings.entries[112] = L"%s failed with exit code 0x%8x.";
    const struct {
        std::uint32_t installerCode;
        bool silent;
        bool reported;
    } cases[] = {
        {3010, false, false}, {3010, true, false}, {1641, false, false},
        {1641, true, false},  {1618, false, true}, {1618, true, true},
    };
    for (const auto& c : cases) {
        g_log.Reset();
        ResetTempFolder();
        dialogs.journal.clear();
        // A fresh launcher per case; exitCode is what the launched installer returns.
        launcher = FakeProcessLauncher();
        launcher.exitCode = c.installerCode;
        auto& app = MakeApp(c.silent ? std::vector<std::wstring>{L"/IAgreeToTheEULA"} : std::vector<std::wstring>{});
        app.InitInstance();
        const std::string what = std::to_string(c.installerCode) + (c.silent ? " silent" : " interactive");
        // The exit code stays the installer's own.
        EXPECT_EQ(app.ExitInstance(), c.installerCode) << what;
        const std::wstring text = LoggedText();
        const std::wstring restartLine = L"A restart is needed to complete the installation (installer exit code " +
                                         std::to_wstring(c.installerCode) + L")";
        // Restart codes log the restart line in place of the failure report, and the two never
        // appear together.
        EXPECT_EQ(HasLine(text, restartLine), !c.reported) << what;
        EXPECT_EQ(text.find(L"Corvane failed with exit code") != std::wstring::npos, c.reported) << what;
        const bool dialogShown =
            std::find(dialogs.journal.begin(), dialogs.journal.end(), L"error") != dialogs.journal.end();
        // An error dialog appears only for a reported code in an interactive run. Silent runs just
        // log it.
        EXPECT_EQ(dialogShown, c.reported && !c.silent) << what;
    }
}

TEST_F(StartupSequenceTest, WorkerWithoutModuleHandleEndsEarlyWithSuccess)
{
    // The second argument 0 leaves the worker without a module handle. It logs that fact, then
    // stops before the signature scan and before any folder removal, and the run still exits with
    // 0.
    auto& app = MakeApp({L"/IAgreeToTheEULA"}, 0);
    app.InitInstance();
    EXPECT_EQ(app.ExitInstance(), 0u);
    const std::wstring text = LoggedText();
    EXPECT_TRUE(HasLine(text, L"RunEmbeddedResource hLibrary is not set"));
    EXPECT_EQ(text.find(L"Scanning for Signature"), std::wstring::npos);
    EXPECT_EQ(text.find(L"Remove folder"), std::wstring::npos);
}

TEST_F(StartupSequenceTest, DontRunSkipsTheInstallerAndKeepLeavesTheFolder)
{
    // /dontrun skips RunProgram while extraction still happens. /keep logs "Remove folder 'No'"
    // and deletes nothing.
    auto& app = MakeApp({L"/dontrun", L"/keep", L"/IAgreeToTheEULA"});
    app.InitInstance();
    EXPECT_EQ(app.ExitInstance(), 0u);
    const std::wstring text = LoggedText();
    EXPECT_EQ(text.find(L"RunProgram"), std::wstring::npos);
    EXPECT_TRUE(HasLine(text, L"Remove folder 'No'"));
    EXPECT_NE(text.find(L"Extract File setup.exe 0"), std::wstring::npos);
    EXPECT_EQ(text.find(L"Deletion Folder of"), std::wstring::npos);
}

TEST_F(StartupSequenceTest, WorkerStoresItsResultBeforeSignallingDone)
{
    // WorkerThreadProc is called directly on the test thread. The nonzero presets show whether the
    // worker overwrote both result fields before signalling the done event.
    auto& app = MakeApp({L"/IAgreeToTheEULA"});
    std::uint32_t error = 0;
    // The start-up creates both events before it starts the worker.
    app.m_hWorkerDoneEvent = threads.CreateManualResetEvent(error);
    app.m_hInstallerShownEvent = threads.CreateManualResetEvent(error);
    app.m_nRunResult = 12345;
    app.m_nInstallerExitCode = 99;
    app.WorkerThreadProc();
    EXPECT_EQ(app.m_nRunResult, 0);
    EXPECT_EQ(app.m_nInstallerExitCode, 0u);
    // The fixture's events are FakeEvent objects, so the cast reads their signalled flag.
    EXPECT_TRUE(static_cast<FakeEvent*>(app.m_hWorkerDoneEvent.get())->signalled);
}

TEST_F(StartupSequenceTest, TemporaryFolderPrompt)
{
    auto& silent = MakeApp({L"/IAgreeToTheEULA"});
    // ParseParameters has to run first, so that AskTempFolder knows the run is silent. It then
    // refuses with 0x80004005, logs the refusal and opens no dialog.
    silent.ParseParameters();
    std::wstring folder = L"Q:\\x";
    EXPECT_EQ(silent.AskTempFolder(folder), static_cast<std::int32_t>(0x80004005));
    EXPECT_TRUE(HasLine(LoggedText(), L"Not Prompting the user as silent installation"));
    EXPECT_TRUE(dialogs.journal.empty());

    auto& app = MakeApp({});
    app.ParseParameters();
    dialogs.tempFolderAnswer = L"D:\\Setup";
    EXPECT_EQ(app.AskTempFolder(folder), 0);
    EXPECT_EQ(folder, L"D:\\Setup");
    // The journal entry carries the program name and the folder proposed before the answer.
    EXPECT_EQ(dialogs.journal.back(), L"prompt: Corvane | Q:\\x");
    // The prompt depth is back to 0 once the prompt has returned.
    EXPECT_EQ(app.m_nPromptDepth, 0);

    // With no answer set, the fake cancels; the call fails and the folder keeps its last accepted
    // value.
    dialogs.tempFolderAnswer.reset();
    EXPECT_EQ(app.AskTempFolder(folder), static_cast<std::int32_t>(0x80004005));
    EXPECT_EQ(folder, L"D:\\Setup");
}

TEST_F(StartupSequenceTest, PromptWakesTheMainThreadAfterEachChangeOfTheDepth)
{
    auto& app = MakeApp({});
    app.ParseParameters();
    std::vector<std::int32_t> depthsAtWake;
    // Records the prompt depth at every wake-up of the main thread, so the test can see the order
    // of the raises and the wake-ups.
    threads.onWake = [&] { depthsAtWake.push_back(app.m_nPromptDepth); };
    int wakesBeforePrompt = -1;
    dialogs.onAskTempFolder = [&] { wakesBeforePrompt = threads.wakes; };
    dialogs.tempFolderAnswer = L"D:\\Setup";
    std::wstring folder = L"Q:\\x";
    EXPECT_EQ(app.AskTempFolder(folder), 0);
    // One wake with depth 1 has come before the dialog, which lets the main thread hide the splash
    // first.
    EXPECT_EQ(wakesBeforePrompt, 1);  // the splash is hidden before the prompt is used
    EXPECT_EQ(depthsAtWake, (std::vector<std::int32_t>{1, 0}));

    // A cancelled prompt lowers the counter and wakes the main thread too.
    depthsAtWake.clear();
    dialogs.tempFolderAnswer.reset();
    EXPECT_NE(app.AskTempFolder(folder), 0);
    EXPECT_EQ(depthsAtWake, (std::vector<std::int32_t>{1, 0}));
}

// The worker on a thread of its own, as in the product.
class ThreadedRunTest : public AppFixture {
protected:
    // Puts the worker on a real thread; the base fixture runs it inside the start call.
    ThreadedRunTest() { threads.realWorker = true; }
};

TEST_F(ThreadedRunTest, SplashIsDecidedFromTheOptionsAsTheyWereBeforeTheWorkerStarted)
{
    // The worker's second parse is held in the middle, with the option
    // fields reset, until the main thread has decided on the splash and
    // waits; the worker's fields must not decide it.
    for (const bool silent : {true, false}) {
        g_log.Reset();
        ResetTempFolder();
        threads = FakeThreads();
        threads.realWorker = true;
        dialogs.journal.clear();
        // onTempFolder fires once per parameter parse. The first parse belongs to the main thread
        // and the second to the worker.
        int parses = 0;
        std::atomic<bool> workerParsing = false;
        paths.onTempFolder = [&] {
            // The worker is held in its second parse until the main thread has begun a wait, so
            // the splash decision falls inside that parse.
            if (++parses == 2) {
                workerParsing = true;
                while (threads.waits == 0)
                    std::this_thread::yield();
            }
        };
        // The main thread cannot create the splash until the worker has entered its parse, which
        // fixes the interleaving from both sides.
        dialogs.onCreateSplash = [&] {
            while (!workerParsing)
                std::this_thread::yield();
        };
        auto& app = MakeApp(silent ? std::vector<std::wstring>{L"/IAgreeToTheEULA"} : std::vector<std::wstring>{});
        app.InitInstance();
        // Joining before ExitInstance makes sure the worker's result and log lines are complete.
        threads.JoinWorker();
        EXPECT_EQ(app.ExitInstance(), 0u) << silent;
        EXPECT_EQ(parses, 2) << silent;
        const std::vector<std::wstring> shown = {L"init", L"splash created", L"splash shown", L"splash ended",
                                                 L"splash destroyed"};
        const std::vector<std::wstring> hidden = {L"init", L"splash created", L"splash ended", L"splash destroyed"};
        EXPECT_EQ(dialogs.journal, silent ? hidden : shown) << silent;
        // The hooks capture this iteration's locals by reference, so they are cleared before those
        // locals go out of scope.
        paths.onTempFolder = nullptr;
        dialogs.onCreateSplash = nullptr;
    }
}

TEST_F(ThreadedRunTest, PromptOpensOnlyOnceTheSplashIsHiddenAndTheWorkerGoesOnOnceItIsBack)
{
    // The main thread makes the splash only once the worker has raised the
    // prompt count and woken it, so the worker reaches its prompt first. Window work of
    // the two threads must not overlap (a dialog made while the other thread
    // hid the splash could fail to be created), so the prompt waits until
    // the splash is hidden, and the worker's next step until it is shown
    // again. Nothing but the worker's wake-ups arrives for the main thread.
    dialogs.tempFolderAnswer = L"D:\\Setup";
    auto& app = MakeApp({L"temp", L"Q:\\x", L"/dontrun"});
    // Up to 30 s, the main thread waits for the worker's first wake-up before making the splash,
    // so the prompt count is raised first.
    dialogs.onCreateSplash = [&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (threads.wakes == 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
    };
    bool hiddenBeforePrompt = false;
    bool shownBeforeNextStep = false;
    // Records whether the splash had been hidden when the prompt opened.
    dialogs.onAskTempFolder = [&] { hiddenBeforePrompt = dialogs.HasEntry(L"splash hidden"); };
    // File calls under the answered folder are the worker's next step. The check repeats on each
    // such call until it holds once.
    fileSystem.beforeCall = [&](const std::string&, const std::wstring& path) {
        if (path.starts_with(L"D:\\Setup") && !shownBeforeNextStep)
            shownBeforeNextStep = dialogs.HasEntry(L"splash shown", L"splash hidden");
    };
    app.InitInstance();
    threads.JoinWorker();
    EXPECT_EQ(app.ExitInstance(), 0u);
    EXPECT_TRUE(hiddenBeforePrompt);
    EXPECT_TRUE(shownBeforeNextStep);
    // Exactly one prompt, with the folder given by the temp option.
    EXPECT_EQ(std::count(dialogs.journal.begin(), dialogs.journal.end(), L"prompt: Corvane | Q:\\x"), 1);
    std::vector<std::wstring> splash;
    // Keeps the splash entries in journal order so their sequence can be compared whole.
    for (const auto& entry : dialogs.journal) {
        if (entry.starts_with(L"splash"))
            splash.push_back(entry);
    }
    // The prompt came first, so the splash was not shown before it.
    EXPECT_EQ(splash, (std::vector<std::wstring>{L"splash created", L"splash hidden", L"splash shown",
                                                 L"splash ended", L"splash destroyed"}));
}

TEST_F(ThreadedRunTest, FailedWaitDoesNotEndTheRunWhileTheWorkerRuns)
{
    // The main thread's wait fails while the worker is held at its first
    // file step. The worker goes on once the main thread waits for it alone,
    // or, should the main thread not do so, once the run has returned.
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<bool> returned = false;
    bool held = false;
    // Only the worker's first file call is held; main-thread calls and later calls pass at once.
    fileSystem.beforeCall = [&](const std::string&, const std::wstring&) {
        if (std::this_thread::get_id() == mainThread || held)
            return;
        held = true;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Released by the main thread's first event wait, by the run having returned, or after 30
        // s.
        while (threads.eventWaits == 0 && !returned && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
    };
    // The main thread's first wait returns kWaitFailed.
    threads.waitScript = {[] { return Threads::kWaitFailed; }};
    auto& app = MakeApp({L"/IAgreeToTheEULA"});
    app.InitInstance();
    // Read before returned is set, so it is true only if InitInstance itself waited for the
    // worker.
    const bool workerDoneAtReturn = static_cast<FakeEvent*>(app.m_hWorkerDoneEvent.get())->signalled;
    returned = true;
    threads.JoinWorker();
    EXPECT_TRUE(workerDoneAtReturn);
    EXPECT_EQ(app.ExitInstance(), 0u);  // the worker's result
    const auto lines = Lines(LoggedText());
    ASSERT_GE(lines.size(), 3u);
    // The last three log lines are the worker's folder removal, the account of the failed wait,
    // and Ended.
    EXPECT_TRUE(lines[lines.size() - 3].starts_with(L"Remove Folder '")) << lines[lines.size() - 3];
    EXPECT_EQ(lines[lines.size() - 2], L"WaitForWorker wait failed 8, waited for the worker alone");
    EXPECT_EQ(lines.back(), L"Ended 1000");
}

TEST_F(StartupSequenceTest, WorkerDoesNotWaitLongForAMainThreadThatNeverAnswers)
{
    // Here the worker runs inside the start call, before the main thread
    // waits: nobody moves the splash, and the prompt still opens, 3 s later
    // by the clock, and so does the rest of the run. The fake's pauses last
    // a timer tick each, as Sleep's do.
    dialogs.tempFolderAnswer = L"D:\\Setup";
    auto& app = MakeApp({L"temp", L"Q:\\x", L"/dontrun"});
    // The clock only moves with the fake's pauses, so tick differences measure how long the worker
    // waited.
    const std::uint32_t start = clock.ticks;
    std::uint32_t atPrompt = 0;
    dialogs.onAskTempFolder = [&] { atPrompt = clock.ticks; };
    app.InitInstance();
    EXPECT_EQ(app.ExitInstance(), 0u);
    EXPECT_EQ(std::count(dialogs.journal.begin(), dialogs.journal.end(), L"prompt: Corvane | Q:\\x"), 1);
    // At least the 3000-tick wait, and less than one further pause past it. No ticks pass after
    // the prompt.
    EXPECT_GE(atPrompt - start, 3000u);
    EXPECT_LT(atPrompt - start, 3016u);  // the pause that reached it was the last
    // None after the prompt, as the count is back to what the main thread
    // last saw.
    EXPECT_EQ(clock.ticks, atPrompt);
}

TEST_F(StartupSequenceTest, PromptThatCannotBeCreatedIsMadeOnceMoreThenEndsTheRunWithTheError)
{
    // The main thread never answers here, so the second attempt comes when
    // the wait for it is up. A second failure is the platform's, not a
    // user's cancel: no message 104 about the build.
    const struct {
        // The number of prompt creations that fail. One failure is recovered by the second
        // attempt; two end the run.
        int notCreated;
        std::uint32_t exitCode;
        bool loggedFailure;
    } cases[] = {
        {1, 0, false},
        {2, 0x80070578u, true},  // HRESULT of ERROR_INVALID_WINDOW_HANDLE
    };
    for (const auto& c : cases) {
        g_log.Reset();
        ResetTempFolder();
        dialogs.journal.clear();
        dialogs.lastMessage.clear();
        dialogs.tempFolderAnswer = L"D:\\Setup";
        dialogs.promptsNotCreated = c.notCreated;
        std::vector<std::uint32_t> attempts;
        auto& app = MakeApp({L"temp", L"Q:\\x", L"/dontrun", L"log", L"c:\\setup.log"});
        // Set after MakeApp so that it logs only this run's wake-ups, each with its tick.
        threads.onWake = [&] { attempts.push_back(clock.ticks); };
        app.InitInstance();
        EXPECT_EQ(app.ExitInstance(), c.exitCode) << c.notCreated;
        EXPECT_EQ(std::count(dialogs.journal.begin(), dialogs.journal.end(), L"prompt: Corvane | Q:\\x"), 2);
        // Woken for the prompt, again for the second attempt, and for its end.
        ASSERT_EQ(attempts.size(), 3u) << c.notCreated;
        // The second attempt comes at least 3000 ticks after the first wake-up.
        EXPECT_GE(attempts[1] - attempts[0], 3000u) << c.notCreated;
        const std::wstring text = LoggedText();
        EXPECT_EQ(HasLine(text, L"AskTempFolder prompt could not be created 1400"), c.loggedFailure);
        // With both attempts failed, the run stops before the signature scan.
        EXPECT_EQ(text.find(L"Scanning for Signature") == std::wstring::npos, c.loggedFailure);
        EXPECT_EQ(text.find(L"Incorrect Corvane build"), std::wstring::npos) << c.notCreated;
        // The prompt depth is back to 0 even after a failed prompt.
        EXPECT_EQ(app.m_nPromptDepth, 0);
        threads.onWake = nullptr;
    }
}

TEST_F(StartupSequenceTest, PromptAnswerIsResolvedToAFullPathLikeTheTempOption)
{
    // The fake resolves as _wfullpath does: against the current directory
    // C:\work, or drive D:'s own current directory.
    paths.driveCurrentDirectories[L'D'] = L"D:\\data";
    // 300 characters are refused as too long, and the log carries the whole answer.
    const std::wstring tooLong(300, L'a');
    const struct {
        std::wstring answer;
        std::int32_t result;
        std::wstring folder;  // afterwards; the old one when refused
        std::wstring logged;
    } cases[] = {
        {L"D:\\Setup", 0, L"D:\\Setup", L""},
        {L"rel", 0, L"C:\\work\\rel", L""},
        // A drive alone, as the label asks, is its root, not its current
        // directory.
        {L"C:", 0, L"C:\\", L""},
        {L"d:", 0, L"d:\\", L""},
        {L"D:rel", 0, L"D:\\data\\rel", L""},
        {L"\\rel", 0, L"C:\\rel", L""},
        {L"", static_cast<std::int32_t>(0x80004005), L"Q:\\x", L"AskTempFolder answer is empty\n"},
        {L"   ", static_cast<std::int32_t>(0x80004005), L"Q:\\x", L"AskTempFolder answer is empty\n"},
        {L" \t ", static_cast<std::int32_t>(0x80004005), L"Q:\\x", L"AskTempFolder answer is empty\n"},
        {tooLong, static_cast<std::int32_t>(0x80004005), L"Q:\\x", L"AskTempFolder answer too long '" + tooLong + L"'\n"},
    };
    // One app serves every case; only the log is reset, so each case's logged text is its own.
    auto& app = MakeApp({});
    for (const auto& c : cases) {
        g_log.Reset();
        std::wstring folder = L"Q:\\x";
        dialogs.tempFolderAnswer = c.answer;
        EXPECT_EQ(app.AskTempFolder(folder), c.result) << std::string(c.answer.begin(), c.answer.end());
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(LoggedText(), c.logged);
    }
}

}  // namespace

namespace {

using SignatureStepTest = AppFixture;

// The status text that becomes the question's body, trailing newline included.
const std::wstring kNotSignedText = L"The file \"C:\\Downloads\\setup.exe\" is not signed.\n";
const std::wstring kQuestionHeading = L"Verification of Corvane failed. Do you wish continue?";

TEST_F(SignatureStepTest, SilentRunWithAnyUnverifiedStatusStopsWithNoSignatureAndShowsNothing)
{
    // Each outcome has a different status, yet every silent run ends with 0x800B0100. For example,
    // status 0x80096010 still exits with 0x800B0100.
    const TrustOutcome outcomes[] = {{0x800B0100, 0x800B0100}, {0x80096010, 0}, {0x800B0111, 0}};
    for (const auto& outcome : outcomes) {
        g_log.Reset();
        dialogs.journal.clear();
        trustVerifier.outcome = outcome;
        auto& app = MakeApp({L"/IAgreeToTheEULA"});
        app.InitInstance();
        EXPECT_EQ(app.ExitInstance(), 0x800B0100u) << std::hex << outcome.status;
        const std::wstring text = LoggedText();
        EXPECT_TRUE(HasLine(text, L"Not signed correctly so failing now!")) << text;
        EXPECT_EQ(text.find(L"GetAuthenticodeInformation"), std::wstring::npos);
        // The bare "Not signed correctly" line belongs to the interactive question, so a silent
        // run must not log it.
        EXPECT_EQ(text.find(L"Not signed correctly\n"), std::wstring::npos);
        EXPECT_EQ(dialogs.journal, std::vector<std::wstring>{L"init"});
        EXPECT_EQ(threads.workersStarted, 0);
    }
}

TEST_F(SignatureStepTest, AcceptedQuestionDrainsTheQueueAndGoesOnAsIfVerified)
{
    trustVerifier.outcome = {0x800B0100, 0x800B0100};
    // Signer reading fails, so TW_I falls back to "Mini" after the user accepts.
    signerReader.openFailure = SignerOpenFailure::kQueryObject;
    dialogs.questionAnswer = Dialogs::kOk;
    auto& app = MakeApp({L"log", L"c:\\setup.log"});
    app.InitInstance();
    EXPECT_EQ(app.ExitInstance(), 0u);
    ASSERT_GE(dialogs.journal.size(), 2u);
    EXPECT_EQ(dialogs.journal[1], L"question: " + kQuestionHeading + L" | " + kNotSignedText);
    // One drain after the answer, besides the wait loop's one per wake-up.
    EXPECT_EQ(threads.dispatches, 1 + static_cast<int>(threads.waits));
    EXPECT_EQ(threads.workersStarted, 1);
    const auto lines = Lines(LoggedText());
    const std::size_t asked = IndexOf(lines, L"Not signed correctly");
    ASSERT_LT(asked, lines.size());
    EXPECT_EQ(lines[asked], L"Not signed correctly");
    // The status line comes before the question's line, and "Digital verification: Failed" comes
    // after it.
    EXPECT_LT(IndexOf(lines, L"Digital verification: 'The file"), asked);
    EXPECT_LT(asked, IndexOf(lines, L"Digital verification: Failed"));
    EXPECT_TRUE(HasLine(LoggedText(), L"Command line params /log \"c:\\setup.log\" TW_I=\"Mini\" "));
}

TEST_F(SignatureStepTest, DeclinedQuestionStopsWithNoSignatureAndOnlyLogsTheReport)
{
    const struct {
        TrustOutcome outcome;
        int answer;
    } cases[] = {
        {{0x800B0100, 0x800B0100}, Dialogs::kCancel},
        {{0x800B0111, 0}, Dialogs::kCancel},  // distrust still ends with the no-signature code
        {{0x80096010, 0}, 0},                 // any result other than Yes
    };
    // String 113 formats the logged report, with the code printed as lowercase hex.
    strings.entries[113] = L"Failed to run %s error 0x%8x.";
    for (const auto& c : cases) {
        g_log.Reset();
        dialogs.journal.clear();
        threads = FakeThreads();
        trustVerifier.outcome = c.outcome;
        dialogs.questionAnswer = c.answer;
        auto& app = MakeApp({});
        app.InitInstance();
        EXPECT_EQ(app.ExitInstance(), 0x800B0100u) << std::hex << c.outcome.status;
        ASSERT_EQ(dialogs.journal.size(), 2u) << std::hex << c.outcome.status;
        EXPECT_TRUE(dialogs.journal[1].starts_with(L"question: " + kQuestionHeading + L" | "));
        // A declined question drains nothing and starts no worker.
        EXPECT_EQ(threads.dispatches, 0);
        EXPECT_EQ(threads.workersStarted, 0);
        const std::wstring text = LoggedText();
        EXPECT_TRUE(HasLine(text, L"Not signed correctly"));
        EXPECT_EQ(text.find(L"GetAuthenticodeInformation"), std::wstring::npos);
        EXPECT_TRUE(HasLine(text, L"Failed to run Corvane error 0x800b0100.")) << text;  // the report, logged
    }
}

// The own file is trusted only when the file held since the start is the
// one the program runs from; otherwise nothing of it is verified or read,
// and the run goes on as for an unsigned file, with the reason as account.
TEST_F(SignatureStepTest, OwnFileNotHeldAsTheRunningImageCountsAsUnverifiedAndNothingOfItIsRead)
{
    const struct {
        // The account text is logged after "Digital verification: '" and becomes the question's
        // body. kNotOpened prints its error in decimal and kImageUnknown in hex.
        OwnFileState state;
        std::uint32_t error;
        std::wstring account;
    } states[] = {
        {OwnFileState::kPathNotWhole, 0, L"The program's own path could not be read whole.\n"},
        {OwnFileState::kNotOpened, 5,
         L"The program's own file \"C:\\Downloads\\setup.exe\" could not be opened (error 5).\n"},
        {OwnFileState::kNotTheImage, 0xC00000D4,
         L"The file \"C:\\Downloads\\setup.exe\" is not the file this program was started from.\n"},
        {OwnFileState::kImageUnknown, 0xC000007A,
         L"Whether the file \"C:\\Downloads\\setup.exe\" is the one this program was started from could not be "
         L"found out (0xc000007a).\n"},
    };
    const struct {
        const char* what;
        std::vector<std::wstring> arguments;
        int answer;
        std::uint32_t exitCode;
    } cases[] = {
        {"silent", {L"/IAgreeToTheEULA"}, Dialogs::kOk, 0x800B0100u},
        {"asked, No", {}, Dialogs::kCancel, 0x800B0100u},
        {"asked, Yes", {}, Dialogs::kOk, 0u},
    };
    for (const auto& s : states) {
    for (const auto& c : cases) {
        g_log.Reset();
        ResetTempFolder();
        dialogs.journal.clear();
        threads = FakeThreads();
        trustVerifier.paths.clear();
        signerReader.openedData.clear();
        ownFile = FakeOwnFile();
        ownFile.state = s.state;
        ownFile.error = s.error;
        // kPathNotWhole comes with no path at all.
        if (s.state == OwnFileState::kPathNotWhole)
            ownFile.path = std::nullopt;
        const std::wstring& account = s.account;
        dialogs.questionAnswer = c.answer;
        auto& app = MakeApp(c.arguments);
        app.InitInstance();
        EXPECT_EQ(app.ExitInstance(), c.exitCode) << c.what;

        const std::wstring text = LoggedText();
        // The account is matched without its trailing newline because the log line continues after
        // it.
        EXPECT_TRUE(HasLine(text, L"Digital verification: '" + account.substr(0, account.size() - 1))) << text;
        // None of the own file's content is verified or read in any of these states, not even
        // after a Yes.
        EXPECT_TRUE(trustVerifier.paths.empty()) << c.what;  // nothing else is verified in its place
        EXPECT_TRUE(signerReader.openedData.empty()) << c.what;
        EXPECT_TRUE(ownFile.reads.empty()) << c.what;
        EXPECT_EQ(text.find(L"GetAuthenticodeInformation"), std::wstring::npos) << c.what;
        EXPECT_EQ(text.find(L"Scanning for Signature"), std::wstring::npos) << c.what;
        // Empty arguments mark the interactive cases, which are the ones that ask the question.
        if (c.arguments.empty()) {
            ASSERT_GE(dialogs.journal.size(), 2u) << c.what;
            EXPECT_EQ(dialogs.journal[1], L"question: " + kQuestionHeading + L" | " + account) << c.what;
        } else {
            EXPECT_TRUE(HasLine(text, L"Not signed correctly so failing now!")) << text;
            EXPECT_EQ(dialogs.journal, std::vector<std::wstring>{L"init"});
        }
        if (c.exitCode == 0) {
            // Yes goes on without a signer: the default program name, the
            // payload extracted as always.
            EXPECT_TRUE(HasLine(text, L"Digital verification: Failed")) << text;
            EXPECT_TRUE(HasLine(text, L"Command line params TW_I=\"Mini\" ")) << text;
            EXPECT_TRUE(HasLine(text, L"Extract File setup.exe 0")) << text;
        } else {
            EXPECT_EQ(threads.workersStarted, 0) << c.what;
        }
    }
    }
}

// The verifier, the signer and the information block all read the file held
// since the start: the verifier gets its handle (with the path, a long one in
// the extended form), the others read through it.
TEST_F(SignatureStepTest, TheHeldOwnFileIsVerifiedAndReadThroughItsHandle)
{
    // Over 300 characters of path, handed to the verifier with the "\\?\" extended prefix.
    const std::wstring ownPath = L"C:\\Downloads\\" + std::wstring(300, L'p') + L"\\setup.exe";
    const std::wstring extended = L"\\\\?\\" + ownPath;
    ownFile.path = ownPath;
    auto& app = MakeApp({L"/IAgreeToTheEULA", L"/dontrun"});
    app.InitInstance();
    EXPECT_EQ(app.ExitInstance(), 0u);
    EXPECT_EQ(trustVerifier.paths, std::vector<std::wstring>{extended});
    // The verifier receives the held file's native handle, which must be nonzero.
    EXPECT_EQ(trustVerifier.handles, std::vector<std::uintptr_t>{ownFile.NativeHandle()});
    EXPECT_NE(ownFile.NativeHandle(), 0u);
    EXPECT_EQ(signerReader.openedData, std::vector<std::string>{kFakeSignedData});
    // The information block's window: the last 4,116 bytes but one.
    const std::pair<std::uint64_t, std::size_t> window{ownFile.bytes.size() - 4117, 4116};
    EXPECT_NE(std::find(ownFile.reads.begin(), ownFile.reads.end(), window), ownFile.reads.end());
    EXPECT_TRUE(HasLine(LoggedText(), L"Digital verification: 'The file \"" + ownPath +
                                          L"\" is signed and the signature was verified."))
        << LoggedText();
}

TEST_F(SignatureStepTest, QuestionCarriesTheFailureTextOfTheStatus)
{
    trustVerifier.outcome = {0x80096010, 0};
    dialogs.questionAnswer = Dialogs::kCancel;
    auto& app = MakeApp({});
    app.InitInstance();
    // Without a status text, the question's body falls back to "Error is:" followed by the status
    // in hex.
    EXPECT_EQ(dialogs.journal.at(1), L"question: " + kQuestionHeading + L" | Error is: 0x80096010.\n");
    // A short path reaches the verifier as it is, with no extended prefix.
    EXPECT_EQ(trustVerifier.paths, std::vector<std::wstring>{L"C:\\Downloads\\setup.exe"});
}

}  // namespace
