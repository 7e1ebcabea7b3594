// Runs a program under the dialog driver (tests/ui_preview/dialog_driver.exe),
// which works through the program's dialogs by a script of steps, and
// photographs the screen whenever a step asks for it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

struct DialogDriverRun {
    std::string result;                    // the driver's result file
    int status = 0;                        // its exit status as std::system gives it
    std::string output;                    // what it and Wine printed
    std::vector<std::string> photographs;  // the screenshots taken, by name
};

struct DialogDriverRequest {
    std::string commandLine;  // the program's path first, in double quotes
    std::vector<std::string> steps;
    unsigned timeoutMs = 30000;
    std::filesystem::path prefix;
    std::string environment;  // "NAME=value ..." for the driver and the program
    std::filesystem::path shots;  // where "<name>.png" (trimmed) and "<name>.full.png" go
    // The host folder the driver and the program start in (as Wine maps
    // it); the run's folder when empty.
    std::filesystem::path startIn;
};

// Runs in dir, with its files there named "ui-command<id>.txt",
// "ui-result<id>.txt" and "ui-driver<id>.out", on the display named in the
// work folder's "display" file.
DialogDriverRun RunDialogDriver(const std::filesystem::path& dir, const std::string& id,
                                const DialogDriverRequest& request);

}  // namespace e2e
