// The elevated run against another process that tries to make it write, run
// or trust what that process chose: links at the log's path, a link in the
// base path re-pointed while the run goes on, the own file swapped after the
// start.
//
// Wine cannot make junctions or Windows symbolic links, so host symbolic
// links stand in for them (Wine opens them as their targets and shows no
// reparse point), and a thread of this test, acting on the host the moment
// the run's log shows a given line, stands in for the other process.
#include "signing.h"
#include "wine_harness.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace e2e {
namespace {

// Watches a log file from a thread and acts the moment a line appears: each
// step's action runs once, with the first line that contains its text, and
// the steps in their order.
class LogWatcher {
public:
    struct Step {
        std::string text;
        std::function<void(const std::string&)> action;
    };
    LogWatcher(fs::path log, std::vector<Step> steps)
        : m_thread([this, log = std::move(log), steps = std::move(steps)] {
              std::size_t next = 0;
              while (!m_bStop && next < steps.size()) {
                  for (const std::string& line : Lines(ReadFile(log))) {
                      if (next < steps.size() && line.find(steps[next].text) != std::string::npos)
                          steps[next++].action(line);
                  }
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
              m_bActed = next == steps.size();
          })
    {
    }
    ~LogWatcher() { Finish(); }
    // Stops watching; true when every step ran.
    bool Finish()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_bActed;
    }

private:
    std::atomic<bool> m_bStop = false;
    std::atomic<bool> m_bActed = false;
    std::thread m_thread;
};

// The run's folder name ("{GUID}") in a log line that names a file in it.
std::string FolderNameIn(const std::string& line, const std::string& file)
{
    const std::size_t end = line.find("\\" + file);
    const std::size_t start = line.rfind('\\', end - 1) + 1;
    return line.substr(start, end - start);
}

class ElevatedRunE2eTest : public WineTest {
protected:
    fs::path LogPath() const { return Dir() / "setup.log"; }
    fs::path RecordPath() const { return Dir() / "installer.txt"; }
    fs::path GoPath() const { return Dir() / "go"; }
    std::string Log() const { return ReadFile(LogPath()); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    // A line of the fake installer's record ("cwd", "module", ...); empty
    // when it did not run.
    std::string Recorded(const std::string& key) const
    {
        for (const std::string& line : Lines(ReadFile(RecordPath()))) {
            if (line.starts_with(key + "="))
                return line.substr(key.size() + 1);
        }
        return {};
    }
    static fs::path FakeInstaller() { return Win64Dir() / "tests" / "fixtures" / "fake_installer.exe"; }
    // The other process's program: the fake installer, told apart by the
    // variable it records to (VELLOX_FAKE_RECORX, AttackerRecordPath()).
    fs::path AttackerRecordPath() const { return Dir() / "attacker-ran.txt"; }
    void WriteAttackerProgram(const fs::path& path) const
    {
        std::string bytes = ReadFile(FakeInstaller());
        const std::string name = "VELLOX_FAKE_RECORD";
        std::string wide;
        for (const char c : name)
            wide += std::string{c, '\0'};
        const std::size_t at = bytes.find(wide);
        ASSERT_NE(at, std::string::npos);
        bytes[at + wide.size() - 2] = 'X';
        WriteFile(path, bytes);
    }
    std::map<std::string, std::string> AttackerEnvironment() const
    {
        return {{"VELLOX_FAKE_RECORX", WinPath(AttackerRecordPath())}};
    }

    // A silent run of the signed default bootstrapper; its installer records
    // where it runs and, when told, waits for GoPath().
    RunResult RunSilent(const std::string& options, bool wait, std::map<std::string, std::string> environment = {})
    {
        RunOptions runOptions;
        runOptions.environment = std::move(environment);
        runOptions.environment["VELLOX_FAKE_RECORD"] = WinPath(RecordPath());
        if (wait)
            runOptions.environment["VELLOX_FAKE_WAIT_FOR"] = WinPath(GoPath());
        return Run(SignedExe(), "log " + WinPath(LogPath()) + " /IAgreeToTheEULA " + options, runOptions);
    }
};

// A base path through a link that nobody re-points: the installer starts
// where the folder really is, which the log gives, and the run succeeds.
TEST_F(ElevatedRunE2eTest, BaseThroughALinkStartsTheInstallerWhereTheFolderIs)
{
    const fs::path real = Dir() / "real";
    fs::create_directories(real);
    fs::create_directory_symlink(real, Dir() / "link");

    const RunResult result = RunSilent("temp " + WinPath(Dir() / "link"), false);
    EXPECT_EQ(result.exitCode, std::optional<std::uint32_t>(0u)) << result.raw << Log();
    const std::string folder = Recorded("cwd");
    EXPECT_EQ(folder.rfind(WinPath(real) + "\\{", 0), 0u) << folder;
    EXPECT_EQ(Recorded("module"), folder + "\\tarnwick.wizard.exe");
    EXPECT_TRUE(Logged("' is reached as '" + folder + "'")) << Log();
    EXPECT_TRUE(fs::is_empty(real)) << Log();
}

// Finding: the installer was started, and its current directory set, by the
// path checked a moment before; a junction in the base path re-pointed in
// between made the elevated run start the other process's program, and exit
// 0. Now the program is started through where the held folder really is,
// and a path found re-pointed ends the run with a failure.
TEST_F(ElevatedRunE2eTest, BaseLinkRepointedAtTheStartRunsNothingOfTheAttackers)
{
    const fs::path real = Dir() / "real";
    const fs::path attacker = Dir() / "attacker";
    fs::create_directories(real);
    fs::create_directories(attacker);
    WriteAttackerProgram(attacker / "staged.exe");
    const fs::path link = Dir() / "link";
    fs::create_directory_symlink(real, link);
    // Staged while the payload is written, so that re-pointing is one step
    // when the start comes.
    std::string guid;
    const fs::path staged = Dir() / "link.new";
    LogWatcher repoint(LogPath(), {{"projectitems.xml written Ok",
                                    [&](const std::string& line) {
                                        guid = FolderNameIn(line, "projectitems.xml");
                                        fs::create_directories(attacker / guid);
                                        fs::rename(attacker / "staged.exe", attacker / guid / "tarnwick.wizard.exe");
                                        fs::create_directory_symlink(attacker, staged);
                                    }},
                                   {"RunProgram program '", [&](const std::string&) {
                                        fs::rename(staged, link);
                                        WriteFile(GoPath(), "");
                                    }}});

    const RunResult result = RunSilent("temp " + WinPath(link), true, AttackerEnvironment());
    ASSERT_TRUE(repoint.Finish()) << Log();
    EXPECT_FALSE(fs::exists(AttackerRecordPath())) << "the attacker's program ran\n" << ReadFile(AttackerRecordPath());
    EXPECT_EQ(result.exitCode, std::optional<std::uint32_t>(0x80004005u)) << result.raw << Log();
    EXPECT_TRUE(Logged("is no longer the folder created")) << Log();
    EXPECT_TRUE(fs::exists(attacker / guid / "tarnwick.wizard.exe"));
}

// Finding: the log was opened by path with links followed: a symbolic link
// at the path made the elevated run overwrite its target, a hard link its
// twin, and a link to a missing file created that file. Now the log is only
// ever a plain file at the path itself; otherwise it stays in memory and the
// run goes on.
TEST_F(ElevatedRunE2eTest, LogPathNamingALinkWritesNothingThroughIt)
{
    const fs::path target = Dir() / "target.txt";
    const fs::path twin = Dir() / "twin.txt";
    const fs::path victim = Dir() / "victim.bat";
    WriteFile(target, "precious");
    WriteFile(twin, "twin");
    const struct {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"symbolic link", [&] { fs::create_symlink(target, LogPath()); }},
        {"hard link", [&] { fs::create_hard_link(twin, LogPath()); }},
        {"link to a missing file", [&] { fs::create_symlink(victim, LogPath()); }},
    };
    for (const auto& c : cases) {
        fs::remove(LogPath());
        c.arrange();
        const RunResult result = RunSilent("temp " + WinPath(Dir() / "base"), false);
        EXPECT_EQ(result.exitCode, std::optional<std::uint32_t>(0u)) << c.what << result.raw;
        EXPECT_EQ(ReadFile(target), "precious") << c.what;
        EXPECT_EQ(ReadFile(twin), "twin") << c.what;
        EXPECT_FALSE(fs::exists(victim)) << c.what;
        EXPECT_FALSE(Recorded("cwd").empty()) << c.what << ": the installer did not run";
    }
}

// Finding: while the installer ran the log was closed, and the reopen after
// it followed a link put in its place, appending the run's last lines to
// another file. Now the reopen writes only to the file first opened.
TEST_F(ElevatedRunE2eTest, LogSwappedForALinkWhileTheInstallerRunsIsNotReopened)
{
    const fs::path other = Dir() / "other.txt";
    WriteFile(other, "other");
    HostScript swap(Dir(), RecordPath(),
                    "mv " + Quote(LogPath().string()) + " " + Quote(LogPath().string() + ".away") + "\n" +
                        "ln -s " + Quote(other.string()) + " " + Quote(LogPath().string()),
                    GoPath());

    const RunResult result = RunSilent("temp " + WinPath(Dir() / "base"), true);
    ASSERT_TRUE(swap.Finish()) << swap.Output();
    EXPECT_EQ(result.exitCode, std::optional<std::uint32_t>(0u)) << result.raw;
    EXPECT_EQ(ReadFile(other), "other");
    const std::string first = ReadFile(LogPath().string() + ".away");
    EXPECT_NE(first.find("RunProgram program '"), std::string::npos) << first;
    EXPECT_EQ(first.find("RunProgram returned"), std::string::npos) << first;
}

// Finding: the signature, the signer and the information block were each
// read from the own file's path anew, and a running executable can be
// renamed: a genuine signed file put at the path in place of the tampered
// one that ran was verified in its stead, and the tampered payload ran, exit
// 0. Now the own file is held from the start and read only through that
// handle, and it is trusted only when it is the very file the program runs
// from.
TEST_F(ElevatedRunE2eTest, OwnFileSwappedForTheGenuineOneIsNeverVerifiedInItsPlace)
{
    const fs::path setup = Dir() / "setup.exe";
    const fs::path away = Dir() / "setup.away.exe";
    const fs::path resume = Dir() / "resume";
    const std::string genuine = ReadFile(SignedExe());
    const std::string tampered = Tampered(genuine);
    ASSERT_NE(tampered, genuine);
    const auto swap = [&] {
        fs::rename(setup, away);
        WriteFile(setup, genuine);
    };
    const struct {
        const char* what;
        bool beforeTheFirstInstruction;
        std::string account;
    } cases[] = {
        // Swapped while the process is created but has not run: the file
        // at the path is not the image.
        {"before the own file is opened", true, "is not the file this program was started from."},
        // Swapped once the run has logged its start: the held file, the
        // tampered one, is what is verified.
        {"once the run has started", false, "Error is: 0x80096010."},
    };
    for (const auto& c : cases) {
        for (const fs::path& path : {setup, away, resume, LogPath(), RecordPath()})
            fs::remove(path);
        WriteFile(setup, tampered);
        RunOptions options;
        options.environment["VELLOX_FAKE_RECORD"] = WinPath(RecordPath());
        std::thread beforeStart;
        std::optional<LogWatcher> afterStart;
        if (c.beforeTheFirstInstruction) {
            options.hold = resume;
            beforeStart = std::thread([&] {
                if (WaitForFile(resume.string() + ".created"))
                    swap();
                WriteFile(resume, "");
            });
        } else {
            afterStart.emplace(LogPath(), std::vector<LogWatcher::Step>{{"Started ", [&](const std::string&) { swap(); }}});
        }
        const RunResult result =
            Run(setup, "log " + WinPath(LogPath()) + " /IAgreeToTheEULA temp " + WinPath(Dir() / "base"), options);
        if (beforeStart.joinable())
            beforeStart.join();
        if (afterStart) {
            ASSERT_TRUE(afterStart->Finish()) << c.what << Log();
        }
        ASSERT_EQ(ReadFile(setup), genuine) << c.what << ": not swapped";
        EXPECT_EQ(result.exitCode, std::optional<std::uint32_t>(0x800B0100u)) << c.what << result.raw << Log();
        EXPECT_TRUE(Logged("Digital verification: '")) << Log();
        EXPECT_TRUE(Logged(c.account)) << c.what << Log();
        EXPECT_FALSE(Logged("is signed and the signature was verified")) << c.what << Log();
        EXPECT_TRUE(Logged("Not signed correctly so failing now!")) << c.what << Log();
        EXPECT_FALSE(fs::exists(RecordPath())) << c.what << ": the installer ran";
    }
}

}  // namespace
}  // namespace e2e
