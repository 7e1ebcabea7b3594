/*
 * Helpers for end-to-end tests that run Windows programs under Wine by writing files and running
 * shell commands. WineTest::Run puts the program's command line into a per-run file in the test's
 * folder, runs run_driver.exe under wine64 with that file and a result path, and then parses the
 * result file's exit=, dialog= and timeout lines. HostScript writes a bash script that waits in
 * the background for a trigger file, and the script reports back through its .stop, .done and .ran
 * marker files. State shared across tests lives under WorkDir: the display file, the shared prefix
 * and the prefix template. Private prefixes are copied from the template, and their wineservers
 * are stopped in the WineTest destructor.
 */
#include "wine_harness.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

const char* const kWine = "/usr/lib/wine/wine64";
const char* const kWineServer = "/usr/lib/wine/wineserver";

std::string Trim(std::string text)
{
    // Only trailing newlines, carriage returns and spaces are stripped; leading whitespace is
    // kept.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string WineEnvironment(const fs::path& prefix)
{
    // Trimmed so that the line end of the display file does not end up inside DISPLAY.
    const std::string display = Trim(ReadFile(WorkDir() / "display"));
    // WINEDEBUG=-all silences Wine's debug channels, and the empty override disables mscoree and
    // mshtml, so Wine does not offer to install their runtimes.
    return "WINEPREFIX=" + Quote(prefix.string()) + " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' DISPLAY=" +
           Quote(display);
}

fs::path SharedPrefix()
{
    return WorkDir() / "prefix";
}

}  // namespace

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        // A quote closes the quoting, adds an escaped quote and reopens it, so it's becomes
        // 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string Capture(const std::string& command)
{
    std::string output;
    // Standard error is merged into the pipe, and pclose as the deleter also waits for the child
    // to end.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"), ::pclose);
    if (!pipe)
        return "could not run: " + command;
    std::array<char, 4096> buffer;
    // Reads until fread returns 0 (end or error); the command's exit status is discarded.
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;)
        output.append(buffer.data(), n);
    return output;
}

fs::path Win64Dir() { return VELLOX_WIN64_DIR; }
fs::path Win32Dir() { return VELLOX_WIN32_DIR; }
fs::path AppendInfoTool() { return VELLOX_APPEND_INFO_TOOL; }
fs::path WorkDir()
{
    // The i686 suite shares this harness with a prefix and display of its own.
    if (const char* dir = std::getenv("VELLOX_E2E_WORK"); dir != nullptr && *dir != '\0')
        return dir;
    return VELLOX_E2E_WORK_DIR;
}

std::string WinPath(const fs::path& path)
{
    // A relative path is made absolute against the current directory and normalised, so
    // /tmp/a/../b becomes Z:\tmp\b.
    std::string text = "Z:" + fs::absolute(path).lexically_normal().string();
    for (char& c : text) {
        if (c == '/')
            c = '\\';
    }
    return text;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of the statement; a write failure goes
    // unreported.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // A last line without a line end is still returned; empty text gives no lines.
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool WaitForFile(const fs::path& path, unsigned timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The file is checked at least once, and an existing file returns true even when timeoutMs is
    // 0.
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

HostScript::HostScript(const fs::path& dir, const fs::path& when, const std::string& script, const fs::path& then)
{
    // Numbers the scripts within the process so that several in one folder get distinct base
    // names.
    static int counter = 0;
    m_base = dir / ("host-script" + std::to_string(++counter));
    const std::string base = m_base.string();
    // The loop waits up to 12000 times 0.01 s, about two minutes. FOLDER comes from the record's
    // cwd=Z: line, so cwd=Z:\tmp\x gives /tmp/x. set -e in the subshell stops at the first failing
    // command, so .ran exists only on full success, while then and .done are always touched.
    const std::string text =
        "for _ in $(seq 12000); do\n"
        "  [ -e " + Quote(when.string()) + " ] && break\n"
        "  [ -e " + Quote(base + ".stop") + " ] && break\n"
        "  sleep 0.01\n"
        "done\n"
        "if [ -e " + Quote(when.string()) + " ]; then\n"
        "  FOLDER=$(sed -n 's/^cwd=Z://p' " + Quote(when.string()) + " | tr '\\\\' / | tr -d '\\r')\n"
        "  (set -ex\n" + script + "\n) && touch " + Quote(base + ".ran") + "\n"
        "fi\n"
        "touch " + Quote(then.string()) + " " + Quote(base + ".done") + "\n";
    WriteFile(base + ".sh", text);
    // The trailing & makes std::system return once bash is launched, not when the script ends.
    const std::string command = "bash " + Quote(base + ".sh") + " >" + Quote(base + ".out") + " 2>&1 </dev/null &";
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "could not start " << base << ".sh";
}

HostScript::~HostScript()
{
    // Ensures the background script has ended before the object goes away.
    if (!m_bFinished)
        Finish();
}

bool HostScript::Finish()
{
    m_bFinished = true;
    // The .stop file ends the wait loop early; the 150 s limit leaves room beyond the script's
    // two-minute loop.
    WriteFile(m_base.string() + ".stop", "");
    if (!WaitForFile(m_base.string() + ".done", 150000))
        ADD_FAILURE() << m_base << ".sh did not end";
    return fs::exists(m_base.string() + ".ran");
}

std::string HostScript::Output() const
{
    return ReadFile(m_base.string() + ".out");
}

WineTest::WineTest()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder is named Suite.Test and is cleared first, so files from an earlier run cannot
    // satisfy this one.
    m_dir = WorkDir() / "tests" / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    // The test is marked failed, but construction continues.
    if (!fs::exists(WorkDir() / "display") || !fs::exists(SharedPrefix()))
        ADD_FAILURE() << "the shared Wine prefix is not prepared: run the tests through ctest (fixture e2e_prefix)";
}

WineTest::~WineTest()
{
    // Waited for, so that nothing of the test still runs in its prefix when
    // the next test starts.
    for (const auto& prefix : m_privatePrefixes) {
        const std::string server = "WINEPREFIX=" + Quote(prefix.string()) + " " + kWineServer;
        // -k kills the server and -w waits until it has exited.
        const std::string command = server + " -k >/dev/null 2>&1; " + server + " -w >/dev/null 2>&1";
        [[maybe_unused]] const int status = std::system(command.c_str());
    }
}

RunResult WineTest::Run(const fs::path& exe, const std::string& arguments, const RunOptions& options)
{
    // Atomic: a test may run several programs at once from threads.
    static std::atomic<int> counter = 0;
    // The id gives each run its own command, result and output files.
    const std::string id = std::to_string(++counter);
    const fs::path commandFile = m_dir / ("command" + id + ".txt");
    const fs::path resultFile = m_dir / ("result" + id + ".txt");
    const fs::path outputFile = m_dir / ("driver" + id + ".out");
    // The exe path is double-quoted for the Windows command line; arguments are appended verbatim.
    std::string commandLine = "\"" + WinPath(exe) + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    WriteFile(commandFile, commandLine + "\n");
    // Removes a stale result, so an empty report means this driver wrote nothing.
    fs::remove(resultFile);

    // The outer timeout is timeoutMs/1000 + 60 seconds, so the default 60000 gives 120.
    // Environment names are written unquoted, and only their values are quoted.
    std::string command = "cd " + Quote(m_dir.string()) + " && " + WineEnvironment(options.prefix.empty() ? SharedPrefix() : options.prefix);
    for (const auto& [name, value] : options.environment)
        command += " " + name + "=" + Quote(value);
    // The outer time-out only guards against a hung Wine; the driver itself
    // ends the program after timeoutMs.
    command += " timeout " + std::to_string(options.timeoutMs / 1000 + 60) + " " + kWine + " " +
               Quote((Win64Dir() / "tests" / "fixtures" / "run_driver.exe").string()) + " " +
               Quote(WinPath(commandFile)) + " " + Quote(WinPath(resultFile)) + " " +
               std::to_string(options.timeoutMs);
    if (options.nativeStart)
        command += " native";
    if (!options.hold.empty())
        command += " " + Quote("hold:" + WinPath(options.hold));
    for (const int id : options.presses)
        command += " press:" + std::to_string(id);
    command += " >" + Quote(outputFile.string()) + " 2>&1 </dev/null";
    // The status is ignored; the outcome comes only from the result file.
    [[maybe_unused]] const int status = std::system(command.c_str());

    RunResult result;
    result.raw = ReadFile(resultFile);
    for (const auto& line : Lines(result.raw)) {
        // rfind at position 0 is a prefix test, so exit=259 gives 259. A timed-out run leaves
        // exitCode empty.
        if (line.rfind("exit=", 0) == 0)
            result.exitCode = static_cast<std::uint32_t>(std::stoul(line.substr(5)));
        else if (line.rfind("dialog=", 0) == 0)
            result.dialogs.push_back(line.substr(7));
        else if (line == "timeout")
            result.timedOut = true;
    }
    if (result.raw.empty())
        ADD_FAILURE() << "the driver wrote no result; its output: " << ReadFile(outputFile);
    return result;
}

int WineTest::WineCommand(const std::string& arguments, const fs::path& prefix)
{
    const std::string command = WineEnvironment(prefix.empty() ? SharedPrefix() : prefix) + " " + kWine + " " +
                                arguments + " >>" + Quote((m_dir / "wine-commands.out").string()) + " 2>&1 </dev/null";
    // Returns std::system's raw status, not the program's exit code.
    return std::system(command.c_str());
}

fs::path WineTest::PrivatePrefix()
{
    // Copies are numbered by count: prefix1, prefix2, and so on.
    const fs::path copy = m_dir / ("prefix" + std::to_string(m_privatePrefixes.size() + 1));
    fs::remove_all(copy);
    // From the set-up's template, which no wineserver uses: the shared
    // prefix's own server may be rewriting its registry files right now.
    const std::string command = "cp -a " + Quote((WorkDir() / "prefix-template").string()) + " " + Quote(copy.string());
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "could not copy the prefix";
    // Recorded before its server starts, so the destructor still tries to stop it if the start
    // fails.
    m_privatePrefixes.push_back(copy);
    // One warm server for the test's every command: without it each Wine
    // command starts a session of its own (server, wineboot, services) while
    // the previous one may still be shutting down.
    const std::string server = "WINEPREFIX=" + Quote(copy.string()) + " " + kWineServer + " -p >/dev/null 2>&1 </dev/null";
    // -p keeps the server running persistently instead of exiting when its last client leaves.
    if (std::system(server.c_str()) != 0)
        ADD_FAILURE() << "could not start the wineserver of " << copy;
    return copy;
}

}  // namespace e2e
