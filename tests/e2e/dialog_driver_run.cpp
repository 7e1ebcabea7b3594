/*
 * Runs the dialog driver under Wine as a host shell command and acts as the driver's photographer
 * while it runs. The request is written to a command file, and a background thread waits for the
 * driver through std::system. Meanwhile the calling thread polls for a "shot" file naming a
 * screenshot, takes it with ImageMagick on the recorded display, and deletes the request. Once the
 * driver exits, its result file and output are read back.
 */
#include "dialog_driver_run.h"

#include "wine_harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace e2e {
namespace {

std::string Trimmed(std::string text)
{
    // Strips only trailing line ends, such as the newline the display file ends with. Other spaces
    // are kept.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

}  // namespace

DialogDriverRun RunDialogDriver(const fs::path& dir, const std::string& id, const DialogDriverRequest& request)
{
    const fs::path commandFile = dir / ("ui-command" + id + ".txt");
    const fs::path resultFile = dir / ("ui-result" + id + ".txt");
    const fs::path shotFile = dir / ("ui-result" + id + ".txt.shot");
    const fs::path driverOut = dir / ("ui-driver" + id + ".out");
    WriteFile(commandFile, request.commandLine + "\n");
    // The old result file is removed so that a driver that writes none leaves an empty result
    // instead of an earlier one.
    fs::remove(resultFile);
    fs::create_directories(request.shots);

    const std::string display = Trimmed(ReadFile(WorkDir() / "display"));
    // The timeout is the driver's limit in seconds plus a minute. For example, 30000 ms gives
    // "timeout 90". request.environment goes in unquoted, so it must be shell "NAME=value" words;
    // empty is allowed.
    std::string command = "cd " + Quote((request.startIn.empty() ? dir : request.startIn).string()) + " && " +
                          request.environment +
                          " WINEPREFIX=" + Quote(request.prefix.string()) +
                          " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' DISPLAY=" + Quote(display) +
                          " timeout " + std::to_string(request.timeoutMs / 1000 + 60) + " /usr/lib/wine/wine64 " +
                          Quote((Win64Dir() / "tests" / "ui_preview" / "dialog_driver.exe").string()) + " " +
                          Quote(WinPath(commandFile)) + " " + Quote(WinPath(resultFile)) + " " +
                          std::to_string(request.timeoutMs);
    for (const auto& step : request.steps)
        command += " " + Quote(step);
    // stdin from /dev/null keeps Wine from waiting on the terminal.
    command += " >" + Quote(driverOut.string()) + " 2>&1 </dev/null";

    DialogDriverRun run;
    // Atomic because the driver thread sets it while this thread polls it.
    std::atomic<bool> done = false;
    std::thread driver([&] {
        run.status = std::system(command.c_str());
        done = true;
    });
    while (!done) {
        if (fs::exists(shotFile)) {
            const std::string name = Trimmed(ReadFile(shotFile));
            const fs::path full = request.shots / (name + ".full.png");
            const std::string shot = "DISPLAY=" + Quote(display) + " import -window root " + Quote(full.string()) +
                                     " && convert " + Quote(full.string()) + " -trim +repage " +
                                     Quote((request.shots / (name + ".png")).string());
            // EXPECT rather than ASSERT: an ASSERT would return while the driver thread is still
            // joinable, and its destructor would terminate the process.
            EXPECT_EQ(std::system(shot.c_str()), 0) << "screenshot " << name;
            run.photographs.push_back(name);
            // Removing the request keeps the next poll from photographing it again.
            fs::remove(shotFile);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    driver.join();
    // Read only after join, once the driver has finished writing.
    run.result = ReadFile(resultFile);
    run.output = ReadFile(driverOut);
    return run;
}

}  // namespace e2e
