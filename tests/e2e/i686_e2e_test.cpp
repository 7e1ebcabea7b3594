// The shipped i686 executable end to end: 32-bit Wine in a 64-bit prefix,
// so the bootstrapper runs under WOW64 as on 64-bit Windows. The prefix (of
// its own, work32) registers .NET Framework 2.0 SP 2 in the 32-bit registry
// view and a Framework 4 in the 64-bit view only. Each 32-bit process costs
// about a minute under user-mode emulation: every run here checks as much
// as it can, and runs that need not wait for each other run side by side.
#include "dialog_driver_run.h"
#include "realistic_payload.h"
#include "signing.h"
#include "wine_harness.h"

#include <algorithm>
#include <cstdlib>
#include <future>
#include <thread>

namespace e2e {
namespace {

constexpr unsigned kTimeoutMs = 600000;
constexpr const char* kZeroGuid = "{00000000-0000-0000-0000-000000000000}";

// What the fake installer wrote down about itself.
struct Record {
    bool present = false;
    std::string commandLine;
    std::string folder;
    std::string bits;
    std::string wow64;
    std::vector<std::string> files;
};

Record ReadRecord(const fs::path& path)
{
    Record record;
    record.present = fs::exists(path);
    for (const auto& line : Lines(ReadFile(path))) {
        if (line.starts_with("commandline="))
            record.commandLine = line.substr(12);
        else if (line.starts_with("cwd="))
            record.folder = line.substr(4);
        else if (line.starts_with("bits="))
            record.bits = line.substr(5);
        else if (line.starts_with("wow64="))
            record.wow64 = line.substr(6);
        else if (line.starts_with("file="))
            record.files.push_back(line.substr(5));
    }
    std::sort(record.files.begin(), record.files.end());
    return record;
}

// The log's lines, and the position of the first that starts with a text.
struct Log {
    std::vector<std::string> lines;
    std::string text;

    explicit Log(const fs::path& path) : lines(Lines(ReadFile(path))), text(ReadFile(path)) {}
    long IndexOf(const std::string& prefix) const
    {
        const auto at = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.starts_with(prefix); });
        return at == lines.end() ? -1 : at - lines.begin();
    }
    bool Has(const std::string& prefix) const { return IndexOf(prefix) >= 0; }
};

const std::vector<std::string> kPayloadFiles = {"projectitems.xml", "tarnwick.wizard.exe", "tarnwick.wizard.exe.config"};

class I686E2eTest : public WineTest {
protected:
    fs::path Prefix() const { return WorkDir() / "prefix"; }
    fs::path Unsigned() const { return Win32Dir() / "vellox.exe"; }

    // A silent run with a log and a record of the fake installer, all named
    // after tag inside the test's folder.
    RunResult RunSilent(const fs::path& exe, const std::string& tag, const std::string& extra)
    {
        return Run(exe, "log " + WinPath(Dir() / (tag + ".log")) + " /IAgreeToTheEULA " + extra,
                   {.timeoutMs = kTimeoutMs,
                    .environment = {{"VELLOX_FAKE_RECORD", WinPath(Dir() / (tag + "-record.txt"))}}});
    }
};

TEST_F(I686E2eTest, TypicalSilentRunOnWow64ReadsThe32BitRegistryView)
{
    // The user's temporary folder is the base, as in a plain run. Beside it
    // runs a build that accepts only Framework 4.5, which the prefix holds
    // in the 64-bit view only.
    auto framework45 = std::async(std::launch::async, [this] {
        return RunSilent(SignedVariant("vellox_net45_full_only"), "net45", "");
    });
    const RunResult result =
        Run(SignedExe(), "log " + WinPath(Dir() / "typical.log") + " /IAgreeToTheEULA",
            {.timeoutMs = kTimeoutMs,
             .environment = {{"VELLOX_FAKE_RECORD", WinPath(Dir() / "typical-record.txt")}}});
    const Log log(Dir() / "typical.log");
    ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0u)) << result.raw << log.text;
    EXPECT_TRUE(result.dialogs.empty());

    EXPECT_TRUE(log.Has("Started ")) << log.text;
    EXPECT_TRUE(log.Has("Digital verification: 'The file \"" + WinPath(SignedExe()) +
                        "\" is signed and the signature was verified."))
        << log.text;
    // The 32-bit view's 2.0 SP 2, not the 64-bit view's SP 1.
    EXPECT_TRUE(log.Has(".NET 2.0 Detected SP 2")) << log.text;
    EXPECT_FALSE(log.Has(".NET 2.0 Detected SP 1"));
    EXPECT_TRUE(log.Has(".NET Version OK"));
    // x86: started as it is, redirection untouched.
    EXPECT_TRUE(log.Has("ProgramType 'x86'"));
    EXPECT_TRUE(log.Has("Swapping to x86"));
    EXPECT_FALSE(log.Has("Enabling 64Bit spawned processes"));
    EXPECT_FALSE(log.Has("Restoring 32Bit spawned processes"));

    const Record record = ReadRecord(Dir() / "typical-record.txt");
    ASSERT_TRUE(record.present) << log.text;
    const std::string name = record.folder.substr(record.folder.rfind('\\') + 1);
    const std::string temp = "C:\\users\\";
    ASSERT_TRUE(record.folder.starts_with(temp) && record.folder.ends_with("\\Temp\\" + name)) << record.folder;
    fs::path folder = Prefix() / "drive_c" / "users";
    for (std::string rest = record.folder.substr(temp.size()); !rest.empty();) {
        const auto cut = rest.find('\\');
        folder /= rest.substr(0, cut);
        rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
    }
    EXPECT_EQ(name.size(), 38u) << record.folder;
    EXPECT_EQ(name.front(), '{');
    const std::string commandLine = "\"" + record.folder + "\\tarnwick.wizard.exe\" /IAgreeToTheEULA /log \"" +
                                    WinPath(Dir() / "typical.log") + "\" TW_I=\"Mini\" ";
    EXPECT_EQ(record.commandLine, commandLine);
    EXPECT_EQ(record.files, kPayloadFiles);
    EXPECT_EQ(record.bits, "32");
    EXPECT_EQ(record.wow64, "1");
    EXPECT_TRUE(log.Has("RunProgram program '" + commandLine + "'"));
    EXPECT_TRUE(log.Has("RunProgram returned 0"));
    EXPECT_TRUE(log.Has("Remove folder 'Yes'"));
    EXPECT_TRUE(log.Has("Ended ")) << log.text;
    EXPECT_TRUE(fs::is_directory(folder.parent_path())) << folder;
    EXPECT_FALSE(fs::exists(folder)) << "the temporary folder was not removed";

    const RunResult only45 = framework45.get();
    const Log log45(Dir() / "net45.log");
    EXPECT_EQ(only45.exitCode, std::optional<std::uint32_t>(0x80110409u)) << only45.raw << log45.text;
    EXPECT_TRUE(log45.Has(".NET Version Not OK .NET (full) 4.5 0")) << log45.text;
    EXPECT_FALSE(log45.Has(".NET 4.5 Full Detected")) << log45.text;
    EXPECT_FALSE(fs::exists(Dir() / "net45-record.txt"));
}

// The base folder lies in the system folder, which a 32-bit process sees as
// syswow64 unless redirection is off: the payload is extracted there, and a
// 64-bit copy of the fake installer waits at the same path in the real
// system folder. The log shows redirection turned off around the start where
// the mode says so; the program started is the extracted one in every mode,
// because it is started by the held folder's real path, which redirection
// cannot lead elsewhere.
TEST_F(I686E2eTest, ProcessorModesOf64BitWindowsStartTheInstallerWithRedirectionAsTheModeSays)
{
    const struct {
        const char* mode;
        fs::path exe;
        bool redirectionOff;
        const char* modeLine;
    } cases[] = {
        {"x86", SignedExe(), false, "Swapping to x86"},
        {"x64", SignedVariant("vellox_x64_mode"), true, "Swapping to x64"},
        {"Any", SignedVariant("vellox_any_mode"), true, "Staying on Any"},
    };
    const fs::path windows = Prefix() / "drive_c" / "windows";
    for (const auto& c : cases) {
        const std::string folder = std::string("vellox-e2e-") + c.mode;
        fs::remove_all(windows / "system32" / folder);
        fs::remove_all(windows / "syswow64" / folder);
        fs::create_directories(windows / "system32" / folder / kZeroGuid);
        fs::copy_file(Win64Dir() / "tests" / "fixtures" / "fake_installer.exe",
                      windows / "system32" / folder / kZeroGuid / "tarnwick.wizard.exe");
    }

    std::vector<std::future<RunResult>> runs;
    for (const auto& c : cases) {
        const std::string base = std::string("C:\\windows\\system32\\vellox-e2e-") + c.mode;
        runs.push_back(std::async(std::launch::async, [this, &c, base] {
            return RunSilent(c.exe, c.mode, "/zeroguid temp " + base);
        }));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const RunResult result = runs[i].get();
        const Log log(Dir() / (std::string(c.mode) + ".log"));
        ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0u)) << c.mode << " " << result.raw << log.text;
        EXPECT_TRUE(log.Has(std::string("ProgramType '") + c.mode + "'")) << c.mode << log.text;
        EXPECT_TRUE(log.Has(c.modeLine)) << c.mode;

        const long program = log.IndexOf("RunProgram program '");
        const long enabling = log.IndexOf("Enabling 64Bit spawned processes");
        const long restoring = log.IndexOf("Restoring 32Bit spawned processes");
        const long returned = log.IndexOf("RunProgram returned 0");
        ASSERT_GE(program, 0) << c.mode << log.text;
        EXPECT_GT(returned, program) << c.mode << log.text;
        if (c.redirectionOff) {
            EXPECT_GT(enabling, program) << c.mode << log.text;
            EXPECT_GT(restoring, enabling) << c.mode;
            EXPECT_LT(restoring, returned) << c.mode;
        } else {
            EXPECT_EQ(enabling, -1) << c.mode << log.text;
            EXPECT_EQ(restoring, -1) << c.mode;
        }

        // Whatever the mode, the program started is the one extracted, in
        // syswow64 among the payload, by the held folder's real path: the
        // copy planted where the redirected path would lead without
        // redirection is never run.
        const Record record = ReadRecord(Dir() / (std::string(c.mode) + "-record.txt"));
        ASSERT_TRUE(record.present) << c.mode << log.text;
        EXPECT_EQ(record.folder, std::string("C:\\windows\\syswow64\\vellox-e2e-") + c.mode + "\\" + kZeroGuid)
            << c.mode;
        EXPECT_EQ(record.bits, "32") << c.mode;
        EXPECT_EQ(record.wow64, "1") << c.mode;
        EXPECT_EQ(record.files, kPayloadFiles) << c.mode;
        // The extracted folder is gone, the planted one is left alone.
        EXPECT_TRUE(fs::is_empty(windows / "syswow64" / (std::string("vellox-e2e-") + c.mode))) << c.mode;
        EXPECT_TRUE(fs::exists(windows / "system32" / (std::string("vellox-e2e-") + c.mode) / kZeroGuid /
                               "tarnwick.wizard.exe"))
            << c.mode;
    }
}

// Interactive: the report is shown, answered and photographed.
TEST_F(I686E2eTest, X32OnlyIsRefusedOnWow64WithTheProcessorModeReport)
{
    const fs::path base = Dir() / "base";
    fs::create_directories(base);
    const fs::path log = Dir() / "setup.log";
    const fs::path record = Dir() / "record.txt";
    const fs::path shots = WorkDir() / "screenshots";
    const DialogDriverRun driver = RunDialogDriver(
        Dir(), "",
        {.commandLine = "\"" + WinPath(SignedVariant("vellox_x32only_mode")) + "\" log " + WinPath(log) + " temp " +
                        WinPath(base),
         .steps = {"waitfor:1000", "shot:i686-report-processor-mode", "press:2"},
         .timeoutMs = kTimeoutMs,
         .prefix = Prefix(),
         .environment = "VELLOX_FAKE_RECORD=" + Quote(WinPath(record)),
         .shots = shots});

    const std::string raw = driver.result;
    const std::string message = "Corvane failed to switch into processor mode (x32Only)";
    EXPECT_EQ(raw.find("failed="), std::string::npos) << raw;
    EXPECT_NE(raw.find("dialog=Corvane\n"), std::string::npos) << raw;
    const auto lines = Lines(raw);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.starts_with("control=1000|") && l.ends_with("|1|" + message);
    })) << raw;
    EXPECT_NE(raw.find("exit=" + std::to_string(0x80004004u) + "\n"), std::string::npos) << raw;
    EXPECT_EQ(driver.photographs, std::vector<std::string>{"i686-report-processor-mode"});
    EXPECT_TRUE(fs::exists(shots / "i686-report-processor-mode.png"));

    const Log written(log);
    const long type = written.IndexOf("ProgramType 'x32Only'");
    ASSERT_GE(type, 0) << written.text;
    EXPECT_EQ(written.IndexOf("Swapping to 32Bit only"), type + 1);
    EXPECT_EQ(written.IndexOf("Incorrect processor mode with installation type"), type + 2);
    EXPECT_EQ(written.IndexOf("Run Program, Failed to set processor mode"), type + 3);
    EXPECT_TRUE(written.Has(message)) << written.text;
    EXPECT_FALSE(fs::exists(record)) << "the installer was started";
    EXPECT_TRUE(fs::is_empty(base));
}

TEST_F(I686E2eTest, UnsignedSilentRunStopsAtTheSignature)
{
    const RunResult result = RunSilent(Unsigned(), "unsigned", "");
    const Log log(Dir() / "unsigned.log");
    ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0x800B0100u)) << result.raw << log.text;
    EXPECT_TRUE(log.Has("Digital verification: 'The file \"" + WinPath(Unsigned()) + "\" is not signed."))
        << log.text;
    EXPECT_TRUE(log.Has("Not signed correctly so failing now!"));
    EXPECT_FALSE(log.Has("Run Embedded Resources"));
    EXPECT_TRUE(log.Has("Ended "));
    EXPECT_FALSE(fs::exists(Dir() / "unsigned-record.txt"));
}

TEST_F(I686E2eTest, SignedFileWithAnInformationBlockVerifiesAndWritesTheBlock)
{
    const fs::path exe = Dir() / "signed.exe";
    ASSERT_EQ(SignWithTestCertificate(Unsigned(), exe, kSignedProgramName), "");
    const std::string information = "<info product=\"Corvane\">i686 block</info>";
    WriteFile(Dir() / "information.xml", information);
    const std::string tool = AppendInfoTool().string();
    ASSERT_EQ(std::system((Quote(tool) + " " + Quote(exe.string()) + " " + Quote((Dir() / "information.xml").string())).c_str()), 0);

    const fs::path base = Dir() / "base";
    fs::create_directories(base);
    const RunResult result = RunSilent(exe, "info", "/dontrun /keep temp " + WinPath(base));
    const Log log(Dir() / "info.log");
    ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0u)) << result.raw << log.text;
    EXPECT_TRUE(log.Has("Digital verification: 'The file \"" + WinPath(exe) + "\" is signed and the signature was verified."))
        << log.text;
    EXPECT_TRUE(log.Has("Digital verification: SubjectName 'Vellox Test Signer'")) << log.text;
    EXPECT_TRUE(log.Has("Found embedded information '" + information + "'")) << log.text;

    std::vector<fs::path> written;
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
        if (entry.path().filename() == "info.xml")
            written.push_back(entry.path());
    }
    ASSERT_EQ(written.size(), 1u) << log.text;
    EXPECT_EQ(ReadFile(written[0]), information);
    EXPECT_TRUE(fs::exists(written[0].parent_path() / "tarnwick.wizard.exe"));
}

// The own file is held from the start and trusted only when it is the file
// the 32-bit image was mapped from: a genuine signed file put at the path
// while the process was created, before its first instruction, is never
// verified in place of the tampered one that runs.
TEST_F(I686E2eTest, OwnFileSwappedBeforeItsFirstInstructionIsNotVerifiedInItsPlace)
{
    const fs::path genuine = Dir() / "genuine.exe";
    ASSERT_EQ(SignWithTestCertificate(Unsigned(), genuine, kSignedProgramName), "");
    const fs::path setup = Dir() / "setup.exe";
    WriteFile(setup, Tampered(ReadFile(genuine)));
    ASSERT_NE(ReadFile(setup), ReadFile(genuine));
    const fs::path resume = Dir() / "resume";
    std::thread swap([&] {
        if (WaitForFile(resume.string() + ".created", kTimeoutMs)) {
            fs::rename(setup, Dir() / "setup.away.exe");
            fs::copy_file(genuine, setup);
        }
        WriteFile(resume, "");
    });
    const RunResult result =
        Run(setup, "log " + WinPath(Dir() / "swap.log") + " /IAgreeToTheEULA temp " + WinPath(Dir() / "base"),
            {.timeoutMs = kTimeoutMs,
             .environment = {{"VELLOX_FAKE_RECORD", WinPath(Dir() / "swap-record.txt")}},
             .hold = resume});
    swap.join();
    const Log log(Dir() / "swap.log");
    ASSERT_EQ(ReadFile(setup), ReadFile(genuine)) << "not swapped";
    ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0x800B0100u)) << result.raw << log.text;
    EXPECT_TRUE(log.Has("Digital verification: 'The file \"" + WinPath(setup) +
                        "\" is not the file this program was started from."))
        << log.text;
    EXPECT_FALSE(log.Has("Digital verification: SubjectName")) << log.text;
    EXPECT_FALSE(fs::exists(Dir() / "swap-record.txt")) << "the installer was started";
}

// The realistic payload, compressed, decoded by the 32-bit cabinet decoder:
// signed with an information block, every file as packed and the installer
// run; one corrupted data block; a cabinet library planted beside it.
TEST_F(I686E2eTest, CompressedRealisticPayloadDecodesExactlyAndRefusesACorruptBlock)
{
    const auto files = RealisticFiles(Win32Dir());
    if (files.empty())
        GTEST_SKIP() << "no realistic payload in the i686 build: run scripts/install-deps.sh and configure again";
    const fs::path exe = Dir() / "realistic.exe";
    ASSERT_EQ(SignWithTestCertificate(RealisticExe(Win32Dir()), exe, kSignedProgramName), "");
    const std::string information = "<info>compressed i686</info>";
    WriteFile(Dir() / "information.xml", information);
    const std::string tool = AppendInfoTool().string();
    ASSERT_EQ(std::system((Quote(tool) + " " + Quote(exe.string()) + " " + Quote((Dir() / "information.xml").string())).c_str()), 0);
    const fs::path corrupted = Dir() / "corrupted.exe";
    WriteFile(Dir() / "corrupted-unsigned.exe", WithOneDataBlockCorrupted(ReadFile(RealisticExe(Win32Dir()))));
    ASSERT_EQ(SignWithTestCertificate(Dir() / "corrupted-unsigned.exe", corrupted, kSignedProgramName), "");
    const fs::path plantedDir = Dir() / "planted";
    fs::create_directories(plantedDir);
    ASSERT_EQ(SignWithTestCertificate(RealisticExe(Win32Dir()), plantedDir / "realistic.exe", kSignedProgramName), "");
    fs::copy_file(Win32Dir() / "tests" / "fixtures" / "cabinet.dll", plantedDir / "cabinet.dll");
    for (const char* base : {"base", "corrupted-base", "planted-base"})
        fs::create_directories(Dir() / base);

    auto corrupt = std::async(std::launch::async, [&] {
        return RunSilent(corrupted, "corrupted", "/keep temp " + WinPath(Dir() / "corrupted-base"));
    });
    auto planted = std::async(std::launch::async, [&] {
        return Run(plantedDir / "realistic.exe",
                   "log " + WinPath(Dir() / "planted.log") + " /IAgreeToTheEULA /dontrun /keep temp " +
                       WinPath(Dir() / "planted-base"),
                   {.timeoutMs = kTimeoutMs, .environment = {{"WINEDLLOVERRIDES", "mscoree,mshtml=;cabinet=n,b"}}});
    });
    const RunResult result = RunSilent(exe, "realistic", "/keep temp " + WinPath(Dir() / "base"));
    const Log log(Dir() / "realistic.log");
    ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0u)) << result.raw << log.text;
    EXPECT_TRUE(ReadRecord(Dir() / "realistic-record.txt").present) << log.text;
    const auto folderIn = [](const fs::path& base) {
        return fs::is_empty(base) ? fs::path() : fs::directory_iterator(base)->path();
    };
    const fs::path folder = folderIn(Dir() / "base");
    for (const auto& [name, source] : files)
        EXPECT_TRUE(ReadFile(folder / name) == ReadFile(source)) << name;
    EXPECT_EQ(ReadFile(folder / "info.xml"), information);

    const RunResult bad = corrupt.get();
    const Log badLog(Dir() / "corrupted.log");
    EXPECT_EQ(bad.exitCode, std::optional<std::uint32_t>(0x80040167u)) << bad.raw << badLog.text;
    EXPECT_FALSE(fs::exists(Dir() / "corrupted-record.txt")) << "the installer ran";
    EXPECT_TRUE(badLog.Has("Extract File mscorlib.dll 80040167")) << badLog.text;
    EXPECT_FALSE(fs::exists(folderIn(Dir() / "corrupted-base") / "mscorlib.dll"));

    const RunResult plantedResult = planted.get();
    EXPECT_EQ(plantedResult.exitCode, std::optional<std::uint32_t>(0u)) << plantedResult.raw;
    EXPECT_FALSE(fs::exists(plantedDir / "cabinet.dll.loaded")) << "the planted library was loaded";
    const fs::path plantedFolder = folderIn(Dir() / "planted-base");
    EXPECT_TRUE(ReadFile(plantedFolder / "mscorlib.dll") == ReadFile("/usr/lib/mono/4.5/mscorlib.dll"));
}

}  // namespace
}  // namespace e2e
