// Every platform service of the run as a fake, and the bundle the
// application object takes.
#pragma once

#include "app/installer_app.h"
#include "fakes/fake_cabinet_decoder.h"
#include "fakes/fake_code_page.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_launch.h"
#include "fakes/fake_log_files.h"
#include "fakes/fake_machine_facts.h"
#include "fakes/fake_own_file.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_resource_store.h"
#include "fakes/fake_trust.h"

// Owns one fake of each platform service, so a test can set answers on any fake and read back what
// it recorded, and builds the application's service bundle from them.
struct FakeServices {
    // The thread fake gets its time from this object's clock; the pointer is set in the body, once
    // every member has been built.
    FakeServices() { threads.clock = &clock; }
    AppServices Services()
    {
        // The bundle takes wow64, which wraps wow64Api, rather than the raw fake.
        return AppServices{clock,     codePage, strings,   paths,      threads,       dialogs,
                           ownFile,   registry, machine,   resources,  fileSystem,    trustVerifier,
                           signerReader, launcher, windows, wow64, cabinets};
    }

    FakeClock clock;
    FakeCodePage codePage;
    FakeLogFiles logFiles;
    FakeStringTable strings;
    FakeSystemPaths paths;
    FakeThreads threads;
    FakeDialogs dialogs;
    FakeOwnFile ownFile;
    FakeProcessLauncher launcher;
    FakeWindowSystem windows;
    FakeWow64Api wow64Api;
    // Members are built in declaration order, so wow64Api must stay declared above this line;
    // otherwise Wow64 would be built from a fake that does not exist yet.
    Wow64 wow64{wow64Api};
    FakeRegistry registry;
    FakeMachineFacts machine;
    FakeResourceStore resources;
    FakeFileSystem fileSystem;
    FakeTrustVerifier trustVerifier;
    FakeSignerReader signerReader;
    FakeCabinetDecoder cabinets;
};
