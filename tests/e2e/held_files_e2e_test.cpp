// Files held for a moment by another process, and processes the installer
// leaves running: the start is tried again, the removal waits for the
// helpers that run from the folder and tries held files again, within their
// bounds, and nothing else is waited for.
#include "signing.h"
#include "wine_harness.h"

#include <algorithm>
#include <future>

namespace e2e {
namespace {

class HeldFilesE2eTest : public WineTest {
protected:
    fs::path LogPath() const { return Dir() / "setup.log"; }
    fs::path Base() const { return Dir() / "base"; }
    fs::path Ready() const { return Dir() / "ready.txt"; }
    static fs::path Holder() { return Win64Dir() / "tests" / "fixtures" / "file_holder.exe"; }

    RunResult RunSilent(const fs::path& exe, std::map<std::string, std::string> environment)
    {
        fs::create_directories(Base());
        return Run(exe, "log " + WinPath(LogPath()) + " /IAgreeToTheEULA temp " + WinPath(Base()),
                   {.timeoutMs = 90000, .environment = environment});
    }
    std::string Log() const { return ReadFile(LogPath()); }
    // The log's line that starts with prefix and holds part, or "".
    std::string LineWith(const std::string& prefix, const std::string& part) const
    {
        for (const auto& line : Lines(Log())) {
            if (line.starts_with(prefix) && line.find(part) != std::string::npos)
                return line;
        }
        return {};
    }
    bool BaseIsEmpty() const { return fs::is_empty(Base()); }
};

TEST_F(HeldFilesE2eTest, InstallerHeldByAScannerJustBeforeItsStartIsStartedOnceLetGo)
{
    // The holder takes the installer as soon as the run has written it; the
    // run then writes 64 MB more before it starts the installer.
    fs::create_directories(Base());
    auto holder = std::async(std::launch::async, [this] {
        return Run(Holder(), "\"" + WinPath(Base()) + "\\*\\tarnwick.wizard.exe\" 1000 \"" + WinPath(Ready()) + "\" wait",
                   {.timeoutMs = 120000});
    });
    ASSERT_TRUE(WaitForFile(Ready().string() + ".polling", 60000));
    const RunResult result = RunSilent(SignedVariant("vellox_installer_then_bulk"), {});
    const RunResult held = holder.get();
    ASSERT_EQ(held.exitCode, std::optional<std::uint32_t>(0u)) << held.raw;
    ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0u)) << result.raw << Log();
    EXPECT_NE(LineWith("Retrying '", "tarnwick.wizard.exe', held by another process (error "), "") << Log();
    EXPECT_NE(LineWith("Retrying '", "tarnwick.wizard.exe' succeeded after "), "") << Log();
    EXPECT_NE(LineWith("RunProgram returned 0", ""), "") << Log();
    EXPECT_TRUE(BaseIsEmpty());
}

TEST_F(HeldFilesE2eTest, PayloadFileHeldDuringTheRemovalIsDeletedOnceLetGo)
{
    // The installer leaves a holder (a program outside the folder) on one of
    // the payload files, and ends once it holds it.
    const RunResult result = RunSilent(SignedExe(), {{"VELLOX_FAKE_HELPER", WinPath(Holder())},
                                                     {"VELLOX_FAKE_HELPER_ARGS", "projectitems.xml 1500 \"" +
                                                                                     WinPath(Ready()) + "\""},
                                                     {"VELLOX_FAKE_HELPER_READY", WinPath(Ready())}});
    ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0u)) << result.raw << Log();
    EXPECT_NE(LineWith("Retrying '", "projectitems.xml', held by another process (error "), "") << Log();
    EXPECT_NE(LineWith("Retrying '", "projectitems.xml' succeeded after "), "") << Log();
    // The holder runs from elsewhere: not waited for.
    EXPECT_EQ(LineWith("Waiting for '", ""), "") << Log();
    EXPECT_TRUE(BaseIsEmpty()) << Log();
}

TEST_F(HeldFilesE2eTest, HolderThatNeverLetsGoEndsTheRunAsBeforeAfterTheBound)
{
    const RunResult result = RunSilent(SignedExe(), {{"VELLOX_FAKE_HELPER", WinPath(Holder())},
                                                     {"VELLOX_FAKE_HELPER_ARGS", "projectitems.xml 20000 \"" +
                                                                                     WinPath(Ready()) + "\""},
                                                     {"VELLOX_FAKE_HELPER_READY", WinPath(Ready())},
                                                     {"VELLOX_FAKE_EXIT", "0"}});
    ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0u)) << result.raw << Log();
    EXPECT_NE(LineWith("Retrying '", "projectitems.xml', held by another process (error "), "") << Log();
    EXPECT_NE(LineWith("Retrying '", "projectitems.xml' gave up after "), "") << Log();
    // What stays is what the holder holds, and the folder around it.
    EXPECT_FALSE(BaseIsEmpty());
    bool heldFileStays = false;
    for (const auto& entry : fs::recursive_directory_iterator(Base()))
        heldFileStays = heldFileStays || entry.path().filename() == "projectitems.xml";
    EXPECT_TRUE(heldFileStays);
    EXPECT_NE(LineWith("Ended ", ""), "") << Log();
}

TEST_F(HeldFilesE2eTest, HelperLeftRunningFromTheFolderIsWaitedForBeforeTheRemoval)
{
    const fs::path done = Dir() / "helper-done.txt";
    const RunResult result = RunSilent(SignedExe(), {{"VELLOX_FAKE_HELPER", "self"},
                                                     {"VELLOX_FAKE_HELPER_MS", "3000"},
                                                     {"VELLOX_FAKE_HELPER_DONE", WinPath(done)},
                                                     {"VELLOX_FAKE_EXIT", "7"}});
    // The installer's exit code, not the helper's.
    ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(7u)) << result.raw << Log();
    EXPECT_TRUE(fs::exists(done)) << "the run ended before the helper\n" << Log();
    EXPECT_NE(LineWith("Waiting for '", "tarnwick.wizard.exe' (pid "), "") << Log();
    EXPECT_NE(LineWith("Programs started from the folder ended after ", ""), "") << Log();
    EXPECT_TRUE(BaseIsEmpty()) << Log();
}

TEST_F(HeldFilesE2eTest, ProgramStartedOutsideTheFolderIsNotWaitedFor)
{
    // Like the installed product that an installer starts as it ends, from
    // the product's own folder. (Started with the run's folder as its current
    // directory it would hold that folder, and the removal would try again
    // until the program ends or 10 s have passed.)
    const fs::path outside = Dir() / "product.exe";
    fs::copy_file(Win64Dir() / "tests" / "fixtures" / "fake_installer.exe", outside);
    const fs::path done = Dir() / "product-done.txt";
    const RunResult result = RunSilent(SignedExe(), {{"VELLOX_FAKE_HELPER", WinPath(outside)},
                                                     {"VELLOX_FAKE_HELPER_MS", "8000"},
                                                     {"VELLOX_FAKE_HELPER_CWD", WinPath(Dir())},
                                                     {"VELLOX_FAKE_HELPER_DONE", WinPath(done)}});
    ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0u)) << result.raw << Log();
    EXPECT_FALSE(fs::exists(done)) << "the run waited for a program outside the folder\n" << Log();
    EXPECT_EQ(LineWith("Waiting for '", ""), "") << Log();
    EXPECT_TRUE(BaseIsEmpty()) << Log();
    // Not killed either: it ends on its own.
    EXPECT_TRUE(WaitForFile(done, 30000));
}

}  // namespace
}  // namespace e2e
