// Locks down DLL loading, wires the Windows services to the portable
// application object and runs it (called by the entry point in
// app/entry_win32.cpp).
#include "base/cabinet_decoder_win32.h"
#include "base/clock_win32.h"
#include "base/code_page_win32.h"
#include "base/log_files_win32.h"
#include "base/own_file_win32.h"
#include "base/diagnostic_log.h"
#include "base/win32_handles.h"
#include "app/entry_win32.h"
#include "app/installer_app.h"
#include "base/phase_marks.h"
#include "base/system_paths_win32.h"
#include "base/threads_win32.h"
#include "launch/process_launcher_win32.h"
#include "launch/window_system_win32.h"
#include "launch/wow64_api_win32.h"
#include "checks/machine_facts_win32.h"
#include "checks/registry_win32.h"
#include "payload/file_system_win32.h"
#include "payload/resource_store_win32.h"
#include "trust/signer_reader_win32.h"
#include "trust/trust_verifier_win32.h"
#include "ui/dialogs_win32.h"
#include "ui/string_table_win32.h"

#include <windows.h>

namespace {

// The executable runs elevated from wherever it was downloaded: a DLL planted
// beside it must never load. Looked up at run time because systems without
// the update that added the call must still start; there LoadSystemLibrary
// names the system folder's file by its full path instead.
void RestrictDllSearchToSystemFolder()
{
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (!kernel)
        return;
    const auto setDirectories = Procedure<SetDefaultDllDirectoriesFn>(kernel, "SetDefaultDllDirectories");
    if (setDirectories)
        setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

int RunBootstrapper(HINSTANCE instance, std::vector<std::wstring> arguments, const wchar_t* commandLine)
{
    MarkPhase("entry");
    RestrictDllSearchToSystemFolder();
    // First, before anything of the run: the own file is held from here on,
    // and every later look at it goes through this handle.
    Win32OwnFile ownFile;

    Win32Clock clock;
    ThreadCodePage codePage;
    Win32LogFiles logFiles;
    g_log.Attach(&codePage, &logFiles);
    Win32StringTable strings(instance);
    Win32SystemPaths paths;
    Win32Threads threads;
    Win32CabinetDecoder cabinets;
    Win32Dialogs dialogs(instance, strings, cabinets);
    Win32ProcessLauncher launcher;
    Win32WindowSystem windows;
    Win32Wow64Api wow64Api;
    Wow64 wow64(wow64Api);

    Win32Registry registry;
    Win32MachineFacts machine;
    Win32ResourceStore resources;
    Win32FileSystem fileSystem;
    Win32TrustVerifier trustVerifier;
    Win32SignerReader signerReader;

    CVelloxInstallerApp app(AppServices{clock, codePage, strings, paths, threads, dialogs, ownFile, registry, machine,
                                        resources, fileSystem, trustVerifier, signerReader, launcher, windows, wow64,
                                        cabinets},
                            reinterpret_cast<std::uintptr_t>(instance), std::move(arguments), commandLine);
    app.InitInstance();
    const std::uint32_t exitCode = app.ExitInstance();
    g_log.Attach(nullptr, nullptr);
    return static_cast<int>(exitCode);
}
