// The release archives as a product team gets them: each unpacked into an
// empty folder, a bootstrapper packed, signed and given an information block
// with nothing but what the archive holds (the Windows tools under Wine, the
// signing helpers on the host, as on a build machine with a shell), then run
// under 32-bit Wine. Only the payload, the certificate tools the helpers call
// (openssl, osslsigncode) and Wine come from elsewhere.
#include "wine_harness.h"

#include <future>
#include <set>

#include <sys/wait.h>

namespace e2e {
namespace {

constexpr unsigned kTimeoutMs = 600000;
const std::string kVersion = VELLOX_PROJECT_VERSION;

struct Shell {
    int code = -1;
    std::string output;
};

// A host command in folder: its exit code and what it printed.
Shell InFolder(const fs::path& folder, const std::string& command)
{
    const fs::path out = folder / "shell.out";
    const int status = std::system(("cd " + Quote(folder.string()) + " && " + command + " >" + Quote(out.string()) +
                                    " 2>&1 </dev/null")
                                       .c_str());
    return Shell{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out)};
}

class ReleaseE2eTest : public WineTest {
protected:
    // The archive unpacked into an empty folder of its own: its top folder.
    fs::path Unpack(const std::string& suffix)
    {
        const std::string name = "vellox-" + kVersion + "-" + suffix;
        const fs::path archive = Win32Dir() / "release" / (name + (suffix == "windows" ? ".zip" : ".tar.gz"));
        EXPECT_TRUE(fs::exists(archive)) << archive << " is not built";
        const fs::path into = Dir() / ("unpacked-" + suffix);
        fs::create_directories(into);
        const Shell unpacked = InFolder(into, "cmake -E tar xf " + Quote(archive.string()));
        EXPECT_EQ(unpacked.code, 0) << unpacked.output;
        std::set<std::string> files;
        for (const auto& entry : fs::directory_iterator(into / name))
            files.insert(entry.path().filename().string());
        const std::string exe = suffix == "windows" ? ".exe" : "";
        EXPECT_EQ(files, (std::set<std::string>{"README.md", "vellox-stub.exe", "vellox-pack" + exe,
                                                "vellox-append-info" + exe, "sign_bootstrapper.sh",
                                                "make_test_certificate.sh"}));
        return into / name;
    }

    // The product's files, as a team would have them.
    fs::path Payload()
    {
        const fs::path payload = Dir() / "payload";
        fs::create_directories(payload / "data");
        fs::copy_file(Win32Dir() / "tests" / "fixtures" / "fake_installer.exe", payload / "Setup.exe",
                      fs::copy_options::overwrite_existing);
        WriteFile(payload / "Setup.exe.config", "<configuration/>");
        WriteFile(payload / "data" / "items.xml", "<items/>");
        WriteFile(Dir() / "info.xml", "<info>release</info>");
        return payload;
    }

    RunResult RunSigned(const fs::path& exe, const std::string& tag)
    {
        return Run(exe, "log " + WinPath(Dir() / (tag + ".log")) + " /IAgreeToTheEULA",
                   {.timeoutMs = kTimeoutMs,
                    .environment = {{"VELLOX_FAKE_RECORD", WinPath(Dir() / (tag + "-record.txt"))}}});
    }

    void ExpectRanSigned(const RunResult& result, const fs::path& exe, const std::string& tag)
    {
        const std::string log = ReadFile(Dir() / (tag + ".log"));
        ASSERT_EQ(result.exitCode, std::optional<std::uint32_t>(0u)) << tag << ": " << result.raw << log;
        EXPECT_NE(log.find("Digital verification: 'The file \"" + WinPath(exe) + "\" is signed and the signature was verified."),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Found embedded information '<info>release</info>'"), std::string::npos) << log;
        std::set<std::string> files;
        for (const auto& line : Lines(ReadFile(Dir() / (tag + "-record.txt")))) {
            if (line.starts_with("file="))
                files.insert(line.substr(5));
        }
        EXPECT_EQ(files, (std::set<std::string>{"data", "info.xml", "setup.exe", "setup.exe.config"})) << tag;
    }
};

TEST_F(ReleaseE2eTest, EachArchiveAloneMakesASignedBootstrapperThatRuns)
{
    const fs::path payload = Payload();

    // Linux: the tools as unpacked, run from their folder.
    const fs::path linux = Unpack("linux-x86_64");
    const fs::path linuxOut = Dir() / "linux";
    fs::create_directories(linuxOut);
    const Shell version = InFolder(linux, "./vellox-pack --version");
    EXPECT_EQ(version.output, "vellox-pack " + kVersion + "\n");
    for (const std::string& step :
         {"./vellox-pack --stub vellox-stub.exe --payload-dir " + Quote(payload.string()) +
              " --program Setup.exe --product-name 'Release Test' --output " + Quote((linuxOut / "setup.exe").string()),
          "./make_test_certificate.sh " + Quote((linuxOut / "certs").string()),
          "./sign_bootstrapper.sh --cert " + Quote((linuxOut / "certs" / "test-cert.pem").string()) + " --key " +
              Quote((linuxOut / "certs" / "test-key.pem").string()) + " --name 'Release Setup' " +
              Quote((linuxOut / "setup.exe").string()) + " " + Quote((linuxOut / "setup-signed.exe").string()),
          "./vellox-append-info " + Quote((linuxOut / "setup-signed.exe").string()) + " " +
              Quote((Dir() / "info.xml").string())}) {
        const Shell done = InFolder(linux, step);
        ASSERT_EQ(done.code, 0) << step << "\n" << done.output;
    }
    // Under emulation each 32-bit process takes about a minute: the Linux
    // bootstrapper runs while the Windows tools work.
    const fs::path linuxExe = linuxOut / "setup-signed.exe";
    auto linuxRun = std::async(std::launch::async, [&] { return RunSigned(linuxExe, "linux"); });

    // Windows: the tools of the zip under Wine; the helpers from the zip
    // through the host's shell.
    const fs::path windows = Unpack("windows");
    const fs::path windowsOut = Dir() / "windows";
    fs::create_directories(windowsOut);
    EXPECT_EQ(WineCommand(Quote((windows / "vellox-pack.exe").string()) + " --stub " +
                          Quote(WinPath(windows / "vellox-stub.exe")) + " --payload-dir " + Quote(WinPath(payload)) +
                          " --program Setup.exe --product-name " + Quote("Release Test") + " --output " +
                          Quote(WinPath(windowsOut / "setup.exe"))),
              0)
        << ReadFile(Dir() / "wine-commands.out");
    for (const std::string& step :
         {"bash make_test_certificate.sh " + Quote((windowsOut / "certs").string()),
          "bash sign_bootstrapper.sh --cert " + Quote((windowsOut / "certs" / "test-cert.pem").string()) + " --key " +
              Quote((windowsOut / "certs" / "test-key.pem").string()) + " --name 'Release Setup' " +
              Quote((windowsOut / "setup.exe").string()) + " " + Quote((windowsOut / "setup-signed.exe").string())}) {
        const Shell done = InFolder(windows, step);
        ASSERT_EQ(done.code, 0) << step << "\n" << done.output;
    }
    EXPECT_EQ(WineCommand(Quote((windows / "vellox-append-info.exe").string()) + " " +
                          Quote(WinPath(windowsOut / "setup-signed.exe")) + " " + Quote(WinPath(Dir() / "info.xml"))),
              0)
        << ReadFile(Dir() / "wine-commands.out");
    // Both builds of the packer write the same bootstrapper.
    EXPECT_TRUE(ReadFile(windowsOut / "setup.exe") == ReadFile(linuxOut / "setup.exe"));

    const fs::path windowsExe = windowsOut / "setup-signed.exe";
    const RunResult windowsResult = RunSigned(windowsExe, "windows");
    ExpectRanSigned(linuxRun.get(), linuxExe, "linux");
    ExpectRanSigned(windowsResult, windowsExe, "windows");
}

}  // namespace
}  // namespace e2e
