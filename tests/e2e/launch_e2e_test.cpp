// Starting the installer program: the fake installer in the payload records
// what it was given, and its exit code must come back unchanged.
#include "signing.h"
#include "wine_harness.h"

#include <algorithm>
#include <cstdlib>

namespace e2e {
namespace {

// Every path hangs off Dir(). The helpers below read two files after a run: the bootstrapper's
// log, and the record the fake installer writes as key=value lines.
class LaunchE2eTest : public WineTest {
protected:
    fs::path LogPath() const { return Dir() / "setup.log"; }
    fs::path RecordPath() const { return Dir() / "installer-record.txt"; }
    // Passed as the temporary folder. The bootstrapper makes its GUID-named folder inside it, so
    // an empty Base() after a run shows that folder was removed.
    fs::path Base() const { return Dir() / "base"; }

    // A silent run of exe with the log and a base folder of this test's own.
    RunResult RunSilent(const fs::path& exe, std::map<std::string, std::string> environment = {},
                        const std::string& extra = "")
    {
        // Base() must exist before BaseIsEmpty() runs, because the throwing fs::is_empty fails on
        // a missing path.
        fs::create_directories(Base());
        // environment is a by-value copy, so adding the record path never alters the caller's map.
        // Every run gets the path, so Recorded() always reads where the fake installer wrote.
        environment["VELLOX_FAKE_RECORD"] = WinPath(RecordPath());
        // extra is appended as it stands, so callers start it with a blank, as in " /dontrun".
        return Run(exe, "log " + WinPath(LogPath()) + " /IAgreeToTheEULA temp " + WinPath(Base()) + extra,
                   {.timeoutMs = 60000, .environment = environment});
    }

    std::vector<std::string> LogLines() const { return Lines(ReadFile(LogPath())); }
    // Rereads the log on every call and gives the index of the first line starting with prefix, or
    // -1. For example, with lines ["Started 5", "RunProgram returned 0"], IndexOf("RunProgram") is
    // 1. Tests compare these indices to check the order of log lines.
    long IndexOf(const std::string& prefix) const
    {
        const auto lines = LogLines();
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.starts_with(prefix); });
        return found == lines.end() ? -1 : found - lines.begin();
    }
    // Returns the text after the first "key=" line, so "cwd=C:\b" yields "C:\b". A missing key
    // gives an empty string, which callers treat as "not recorded".
    std::string Recorded(const std::string& key) const
    {
        for (const auto& line : Lines(ReadFile(RecordPath()))) {
            if (line.starts_with(key + "="))
                return line.substr(key.size() + 1);
        }
        return {};
    }
    // Sorted so the comparison does not depend on the order in which the installer listed the
    // folder.
    std::vector<std::string> RecordedFiles() const
    {
        std::vector<std::string> files;
        for (const auto& line : Lines(ReadFile(RecordPath()))) {
            if (line.starts_with("file="))
                files.push_back(line.substr(5));
        }
        std::sort(files.begin(), files.end());
        return files;
    }
    bool BaseIsEmpty() const { return fs::is_empty(Base()); }
};

TEST_F(LaunchE2eTest, InstallerGetsTheQuotedTargetTheForwardedLineAndTheTemporaryFolder)
{
    // The worked example's options, with an information block appended.
    const fs::path exe = Dir() / "setup.exe";
    // The information tool modifies the file in place, so it works on a copy in this test's
    // folder.
    fs::copy_file(SignedExe(), exe);
    WriteFile(Dir() / "information.xml", "<info/>");
    const std::string tool = AppendInfoTool().string();
    ASSERT_EQ(std::system(("'" + tool + "' '" + exe.string() + "' '" + (Dir() / "information.xml").string() + "'").c_str()), 0);
    fs::create_directories(Base());
    // No temp option is given here. The temporary folder comes from TEMP and TMP, which both point
    // at Base().
    const RunResult result =
        Run(exe, "log " + WinPath(LogPath()) + " /IAgreeToTheEULA",
            {.environment = {{"VELLOX_FAKE_RECORD", WinPath(RecordPath())}, {"TEMP", WinPath(Base())},
                             {"TMP", WinPath(Base())}}});
    ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0u)) << result.raw << ReadFile(LogPath());

    const std::string folder = Recorded("cwd");
    ASSERT_FALSE(folder.empty()) << ReadFile(LogPath());
    // The folder is a GUID in braces under the base folder.
    const std::string name = folder.substr(folder.rfind('\\') + 1);
    // 38 is 32 hex digits plus 4 hyphens plus 2 braces.
    EXPECT_EQ(name.size(), 38u) << folder;
    EXPECT_EQ(name.front(), '{');
    // The program path is quoted and lower-cased, and the log option is forwarded as /log with its
    // path quoted. TW_I="Mini" and its trailing blank come from the payload, not from this run's
    // arguments.
    const std::string commandLine = "\"" + folder + "\\tarnwick.wizard.exe\" /IAgreeToTheEULA /log \"" +
                                    WinPath(LogPath()) + "\" TW_I=\"Mini\" ";
    EXPECT_EQ(Recorded("commandline"), commandLine);
    // info.xml is the appended information block, extracted beside the payload files.
    EXPECT_EQ(RecordedFiles(),
              (std::vector<std::string>{"info.xml", "projectitems.xml", "tarnwick.wizard.exe", "tarnwick.wizard.exe.config"}));
    EXPECT_GE(IndexOf("RunProgram program '" + commandLine + "'"), 0) << ReadFile(LogPath());
    EXPECT_GE(IndexOf("RunProgram returned 0"), 0);
}

TEST_F(LaunchE2eTest, ExitCodeOfTheInstallerIsTheBootstrappers)
{
    // Each case has three parts: the text the fake installer exits with, the unsigned code
    // expected back, and the same value as the log prints it, signed. For example, 0x80131700 is
    // 2148734720, and 2148734720 - 4294967296 = -2146232576.
    const struct {
        const char* code;
        std::uint32_t expected;
        const char* logged;
    } cases[] = {
        {"0", 0, "RunProgram returned 0"},
        {"5", 5, "RunProgram returned 5"},
        {"0xFFFFFFFF", 0xFFFFFFFF, "RunProgram returned -1"},
        {"0x80131700", 0x80131700, "RunProgram returned -2146232576"},
    };
    for (const auto& c : cases) {
        const RunResult result = RunSilent(SignedExe(), {{"VELLOX_FAKE_EXIT", c.code}});
        ASSERT_TRUE(result.exitCode.has_value()) << result.raw;
        EXPECT_EQ(*result.exitCode, c.expected) << c.code;
        EXPECT_GE(IndexOf(c.logged), 0) << c.code << "\n" << ReadFile(LogPath());
        // Checked for every code, including the failing ones, because the folder must go in each
        // case.
        EXPECT_TRUE(BaseIsEmpty()) << "the temporary folder was not removed";
    }
}

TEST_F(LaunchE2eTest, ArgumentWithABlankReachesTheInstallerWhole)
{
    const RunResult result = RunSilent(SignedExe(), {}, " \"INSTALLDIR=C:\\Tarnwick Other\" \"D=a b\\\\\" X=1");
    ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0u)) << result.raw << ReadFile(LogPath());
    std::vector<std::string> arguments;
    for (const auto& line : Lines(ReadFile(RecordPath()))) {
        if (line.starts_with("arg="))
            arguments.push_back(line.substr(4));
    }
    // Only the set of arguments is compared, so both sides are sorted.
    std::sort(arguments.begin(), arguments.end());
    const std::vector<std::string> expected = {
        "/IAgreeToTheEULA", "/log", "/temp", "D=a b\\", "INSTALLDIR=C:\\Tarnwick Other", "TW_I=Mini",
        "X=1",  WinPath(Base()), WinPath(LogPath())};
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(arguments, sorted) << ReadFile(RecordPath());
}

TEST_F(LaunchE2eTest, RestartCodesPassThroughWithoutAReport)
{
    // Interactive: a failure would show the report dialog and wait for it.
    for (const char* code : {"3010", "1641"}) {
        fs::create_directories(Base());
        // There is no /IAgreeToTheEULA, so the run is interactive. A report dialog would wait for
        // a press until the 30000 ms timeout.
        const RunResult result = Run(SignedExe(), "log " + WinPath(LogPath()) + " temp " + WinPath(Base()),
                                     {.timeoutMs = 30000, .environment = {{"VELLOX_FAKE_EXIT", code}}});
        ASSERT_TRUE(result.exitCode.has_value()) << result.raw;
        // strtoul with base 10 turns "3010" into 3010 to compare with the unsigned exit code.
        EXPECT_EQ(*result.exitCode, std::strtoul(code, nullptr, 10)) << code;
        EXPECT_FALSE(result.timedOut) << result.raw;
        // The splash may be seen; no report is.
        for (const auto& dialog : result.dialogs)
            EXPECT_EQ(dialog.find("exit code"), std::string::npos) << dialog;
        EXPECT_GE(IndexOf(std::string("A restart is needed to complete the installation (installer exit code ") + code +
                          ")"),
                  0)
            << ReadFile(LogPath());
        EXPECT_EQ(IndexOf("Corvane failed with exit code"), -1) << ReadFile(LogPath());
    }
}

TEST_F(LaunchE2eTest, LogIsClosedWhileTheInstallerRunsAndAppendedToAfterIt)
{
    // The fake installer is given the log's path. Its line must land between the bootstrapper's
    // start and return lines, which can only happen if the bootstrapper does not hold the file
    // while the installer runs.
    const RunResult result = RunSilent(SignedExe(), {{"VELLOX_FAKE_APPEND_LOG", WinPath(LogPath())}});
    ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0u)) << result.raw;
    const long started = IndexOf("RunProgram program '");
    const long installer = IndexOf("Fake installer was here");
    const long returned = IndexOf("RunProgram returned 0");
    ASSERT_GE(started, 0) << ReadFile(LogPath());
    EXPECT_LT(started, installer) << ReadFile(LogPath());
    EXPECT_LT(installer, returned) << ReadFile(LogPath());
    // "Ended " must follow the return line.
    EXPECT_LT(returned, IndexOf("Ended "));
}

TEST_F(LaunchE2eTest, InstallerWithAWindowEndsNormally)
{
    const RunResult result =
        RunSilent(SignedExe(), {{"VELLOX_FAKE_WINDOW_MS", "200"}, {"VELLOX_FAKE_EXIT", "7"}});
    ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(7u)) << result.raw;
    EXPECT_GE(IndexOf("RunProgram returned 7"), 0);
}

TEST_F(LaunchE2eTest, DontRunStartsNothingAndStillRemovesTheFolder)
{
    const RunResult result = RunSilent(SignedExe(), {}, " /dontrun");
    ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0u)) << result.raw;
    // No record file means the installer never started.
    EXPECT_FALSE(fs::exists(RecordPath()));
    EXPECT_EQ(IndexOf("RunProgram"), -1);
    // Even without a run, the temporary folder is still removed.
    EXPECT_GE(IndexOf("Remove folder 'Yes'"), 0);
    EXPECT_TRUE(BaseIsEmpty());
}

TEST_F(LaunchE2eTest, PayloadWithoutAProgramFailsToStart)
{
    const RunResult result = RunSilent(SignedVariant("vellox_no_program"));
    ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0x80070057u)) << result.raw << ReadFile(LogPath());
    // The program name is logged as an empty quoted string followed by a blank.
    EXPECT_GE(IndexOf("RunProgram program '\"\" "), 0) << ReadFile(LogPath());
    EXPECT_GE(IndexOf("Run Program returned error"), 0);
    EXPECT_TRUE(BaseIsEmpty());
}

TEST_F(LaunchE2eTest, ProcessorModeThatDoesNotFitStartsNothing)
{
    // The x86_64 build runs without WOW64, i.e. as on 32-bit Windows, where
    // an installer that needs 64-bit Windows is refused. The mode's letter
    // case does not matter.
    for (const auto& [variant, mode] : {std::pair{"vellox_x64_mode", "x64"}, std::pair{"vellox_upper_x64_mode", "X64"}}) {
        // IndexOf finds the first match, and the checks below use fixed offsets from it. A log
        // left by the previous variant could otherwise supply the matched lines.
        fs::remove(LogPath());
        const RunResult result = RunSilent(SignedVariant(variant));
        ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0x80004004u)) << variant << result.raw
                                                                            << ReadFile(LogPath());
        EXPECT_FALSE(fs::exists(RecordPath())) << variant;
        // The next three lines must follow this one directly, at type + 1, + 2 and + 3, with
        // nothing between them.
        const long type = IndexOf(std::string("ProgramType '") + mode + "'");
        EXPECT_GE(type, 0) << ReadFile(LogPath());
        EXPECT_EQ(IndexOf("Swapping to x64"), type + 1) << variant;
        EXPECT_EQ(IndexOf("Incorrect processor mode with installation type"), type + 2) << variant;
        EXPECT_EQ(IndexOf("Run Program, Failed to set processor mode"), type + 3) << variant;
        // The message names the mode as the build gives it.
        EXPECT_GE(IndexOf(std::string("Corvane failed to switch into processor mode (") + mode + ")"), 0) << variant;
        EXPECT_TRUE(BaseIsEmpty()) << variant;
    }
}

TEST_F(LaunchE2eTest, ModeTextNamingNoModeRunsAsAny)
{
    const RunResult result = RunSilent(SignedVariant("vellox_amd64_mode"));
    ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0u)) << result.raw << ReadFile(LogPath());
    const long type = IndexOf("ProgramType 'amd64'");
    EXPECT_GE(type, 0) << ReadFile(LogPath());
    // "amd64" matches no mode, so the run stays on Any. The installer then runs, which the record
    // file shows.
    EXPECT_EQ(IndexOf("Staying on Any"), type + 1) << ReadFile(LogPath());
    EXPECT_TRUE(fs::exists(RecordPath()));
}

}  // namespace
}  // namespace e2e
