/*
 * Exercises the installer's temporary folder through PayloadFixture, whose FakeFileSystem journals
 * every call and whose g_log collects the lines that LoggedText returns. SetTempFolder stores a
 * base, then proves it writable by creating it and a randomly named probe file that does not stay.
 * GetTempFolder then forms base\{GUID} once, as a brand-new folder with its own descriptor, and
 * holds it open. RemoveTempFolder first deletes the files named in list, then walks the tree from
 * outside it; links are removed without being followed, and host links and over-long paths are
 * skipped. Whole runs through MakeApp check that the held folder is still the one at its path
 * before the installer starts and again afterwards, and they start it by the folder's final path.
 */
#include "payload_fixture.h"

#include "payload/payload_paths.h"
#include "payload/temp_folder_access.h"

#include <gtest/gtest.h>

namespace {

using TempFolderTest = PayloadFixture;

// Exact match on one journal entry such as "List <path>"; a prefix or another spelling of the path
// does not count.
bool Called(const FakeFileSystem& files, const std::wstring& call)
{
    return std::find(files.journal.begin(), files.journal.end(), call) != files.journal.end();
}

TEST_F(TempFolderTest, WritableBaseIsProbedWithARandomNameThatDoesNotStay)
{
    fileSystem.journal.clear();
    // Clearing the journal and the folder state first means the checks below see only what this
    // SetTempFolder does.
    ResetTempFolder();
    fileSystem.AddFolder(L"C:\\Base");
    EXPECT_EQ(SetTempFolder(fileSystem, L"C:\\Base\\"), 0);
    EXPECT_EQ(GetBaseFolder(), L"C:\\Base\\");
    EXPECT_TRUE(Called(fileSystem, L"CreateOneFolder C:\\Base\\"));
    // The probe name is the base as given, trailing backslash included, joined to the fake's first
    // GUID text with no extra separator.
    EXPECT_TRUE(Called(fileSystem, L"ProbeNewFile C:\\Base\\{00000001-0000-0000-0000-0000000000AB}"));
    // Nothing remains under the base, so the probe file is removed after the test write; success
    // logs nothing.
    EXPECT_TRUE(fileSystem.PathsUnder(L"C:\\Base").empty());
    EXPECT_EQ(LoggedText(), L"");
}

TEST_F(TempFolderTest, BaseThatCannotBeWrittenFails)
{
    const struct {
        const char* what;
        std::wstring base;
        std::function<void(FakeFileSystem&)> arrange;
    } cases[] = {
        {"missing drive", L"Q:\\x", [](FakeFileSystem&) {}},
        {"read-only folder", L"D:\\ro", [](FakeFileSystem& files) { files.AddFolder(L"D:\\ro"); files.Fail("ProbeNewFile"); }},
        {"parent missing", L"C:\\no\\such", [](FakeFileSystem&) {}},
    };
    // Log and folder state are reset per case, but fileSystem is not rebuilt, so folders added by
    // an earlier case stay for the later ones.
    for (const auto& c : cases) {
        g_log.Reset();
        ResetTempFolder();
        c.arrange(fileSystem);
        EXPECT_EQ(SetTempFolder(fileSystem, c.base), static_cast<std::int32_t>(0x80004005)) << c.what;
        EXPECT_EQ(GetBaseFolder(), c.base) << c.what;  // stored even on failure
        // Each failure logs the same single line, whatever its cause.
        EXPECT_EQ(LoggedText(), L"SetTempFolder has failed\n") << c.what;
    }
}

TEST_F(TempFolderTest, BaseWhoseFolderWouldExceedThePathLimitIsRefused)
{
    // Base + "\" + 38-character GUID text must fit 259 characters.
    const std::wstring fits = L"C:\\" + std::wstring(217, L'a');
    // Worked numbers: fits is 3 + 217 = 220 characters, and 220 + 1 + 38 = 259, the limit. tooLong
    // is 221 characters, which gives 260, so it is refused.
    const std::wstring tooLong = L"C:\\" + std::wstring(218, L'b');
    fileSystem.AddFolder(fits);
    fileSystem.AddFolder(tooLong);
    fileSystem.journal.clear();
    // The length check comes before any file-system call, and it logs the base ahead of the common
    // failure line.
    EXPECT_EQ(SetTempFolder(fileSystem, tooLong), static_cast<std::int32_t>(0x80004005));
    EXPECT_EQ(LoggedText(), Format(L"SetTempFolder path too long '%s'\nSetTempFolder has failed\n", tooLong));
    EXPECT_TRUE(fileSystem.journal.empty());  // nothing created or probed under it
    const std::wstring huge = L"C:\\" + std::wstring(300, L'c');
    // 303 characters, far over the limit, meets the same refusal.
    EXPECT_EQ(SetTempFolder(fileSystem, huge), static_cast<std::int32_t>(0x80004005));

    ResetTempFolder();
    ASSERT_EQ(SetTempFolder(fileSystem, fits), 0);
    // The folder formed under the fitting base is exactly at the 259-character limit.
    EXPECT_EQ(GetTempFolder(fileSystem).size(), 259u);
}

TEST_F(TempFolderTest, FolderIsFormedOnceAsANewFolderWithItsOwnAccessList)
{
    fileSystem.journal.clear();
    // GetTempFolder forms the folder on its first call only; the second call returns the same path
    // without another CreateNewFolder.
    const std::wstring first = GetTempFolder(fileSystem);
    EXPECT_EQ(first, kFolder);
    EXPECT_EQ(GetTempFolder(fileSystem), first);
    EXPECT_TRUE(fileSystem.IsFolder(first));
    EXPECT_EQ(std::count(fileSystem.journal.begin(), fileSystem.journal.end(), L"CreateNewFolder " + first), 1);
    EXPECT_TRUE(Called(fileSystem, L"CreateFolderTree " + std::wstring(kBase)));  // missing parents first
    // One descriptor is applied, at creation, and it matches the non-elevated one built from the
    // token's owner.
    ASSERT_EQ(fileSystem.descriptors.size(), 1u);
    EXPECT_EQ(fileSystem.descriptors[0].first, first);
    EXPECT_EQ(fileSystem.descriptors[0].second, TempFolderSecurityDescriptor(fileSystem.tokenOwner));
    EXPECT_EQ(fileSystem.heldNow, 1);  // held from its creation on
}

// A name that is taken (planted in advance, or another run's) is never
// reused: nothing there is opened, changed or deleted.
TEST_F(TempFolderTest, TakenNamesAreNeverReused)
{
    const std::wstring zero = std::wstring(kBase) + L"\\{00000000-0000-0000-0000-000000000000}";
    const struct {
        const char* what;
        std::function<void()> plant;
    } planted[] = {
        {"folder with a planted library", [&] { fileSystem.AddFile(zero + L"\\version.dll", "planted"); }},
        {"file", [&] { fileSystem.AddFile(zero, "planted"); }},
        {"link to another folder", [&] { fileSystem.AddLink(zero, L"C:\\Elsewhere"); }},
        {"host link to another folder", [&] { fileSystem.AddLink(zero, L"C:\\Elsewhere", true, true); }},
    };
    // Each kind of planted entry gets a fresh world holding outside data that must survive;
    // UseZeroGuid then fixes the folder name on the planted path.
    for (const auto& c : planted) {
        FreshWorld();
        fileSystem.AddFile(L"C:\\Elsewhere\\data.txt", "keep");
        c.plant();
        const auto before = fileSystem.nodes.size();
        UseZeroGuid();
        fileSystem.journal.clear();
        // An existing entry of any kind makes GetTempFolder give up with an empty path. With the
        // zero GUID it logs one line, and the repeated call does not try again.
        EXPECT_EQ(GetTempFolder(fileSystem), L"") << c.what;
        EXPECT_EQ(GetTempFolder(fileSystem), L"") << c.what;  // tried once
        EXPECT_EQ(LoggedText(), L"GetTempFolder '" + zero + L"' exists already, not reused\n") << c.what;
        // An unchanged node count and no held handle show that nothing was created, opened or
        // deleted at the taken name.
        EXPECT_EQ(fileSystem.nodes.size(), before) << c.what;
        EXPECT_EQ(fileSystem.heldNow, 0) << c.what;
        EXPECT_EQ(RemoveTempFolder(fileSystem, list), 0) << c.what;  // nothing of the run's to remove
        EXPECT_EQ(fileSystem.Contents(L"C:\\Elsewhere\\data.txt"), "keep") << c.what;
        // Only creation attempts reach the file system; nothing lists, opens or removes anything.
        for (const auto& call : fileSystem.journal)
            EXPECT_TRUE(call.starts_with(L"CreateFolderTree") || call.starts_with(L"CreateNewFolder")) << c.what;
    }

    // A random name that is taken: another is drawn, a few times at most.
    FreshWorld();
    fileSystem.AddFolder(kFolder);
    // kFolder is the first name drawn. With it taken, the next draw gives {00000002-…}, and one
    // line records the refusal.
    EXPECT_EQ(GetTempFolder(fileSystem), std::wstring(kBase) + L"\\{00000002-0000-0000-0000-0000000000AB}");
    EXPECT_EQ(LoggedText(), L"GetTempFolder '" + std::wstring(kFolder) + L"' exists already, not reused\n");

    FreshWorld();
    fileSystem.Fail("CreateGuid");  // the fixed fallback name every time
    fileSystem.AddFolder(std::wstring(kBase) + L"\\{66EC6C3A-0B4A-4CAB-A24A-53B2D4176CD1}");
    // With GUIDs failing, every attempt names the same taken folder, so GetTempFolder stops after
    // kTempFolderAttempts tries, logging one line for each.
    EXPECT_EQ(GetTempFolder(fileSystem), L"");
    EXPECT_EQ(Lines(LoggedText()).size(), static_cast<std::size_t>(kTempFolderAttempts));

    FreshWorld();
    fileSystem.Fail("CreateNewFolder");
    EXPECT_EQ(GetTempFolder(fileSystem), L"");
    // A failing CreateNewFolder ends with an empty path; the logged line gives the path, then the
    // failure code reported by the fake.
    EXPECT_EQ(LoggedText(), L"GetTempFolder cannot create '" + std::wstring(kFolder) + L"' 5\n");
}

TEST_F(TempFolderTest, FolderNames)
{
    // Zero GUID: a fixed name, while the probe still uses a random one.
    ResetTempFolder();
    ASSERT_EQ(SetTempFolder(fileSystem, L"C:\\T\\"), 0);
    UseZeroGuid();
    EXPECT_EQ(GetTempFolder(fileSystem), L"C:\\T\\{00000000-0000-0000-0000-000000000000}");

    // No GUID from the platform: the fixed fallback names folder and probe.
    ResetTempFolder();
    fileSystem.Fail("CreateGuid");
    fileSystem.journal.clear();
    // A base without a trailing backslash gets one separator added, unlike "C:\\T\\" above, which
    // is used as is.
    ASSERT_EQ(SetTempFolder(fileSystem, L"C:\\T"), 0);
    EXPECT_TRUE(Called(fileSystem, L"ProbeNewFile C:\\T\\{00000001-0000-0000-0000-000000000001}"));
    EXPECT_EQ(GetTempFolder(fileSystem), L"C:\\T\\{66EC6C3A-0B4A-4CAB-A24A-53B2D4176CD1}");

    Guid guid{0x0F8FAD5B, 0xD9CB, 0x469F, {0xA1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0E}};
    // GuidText gives braces and uppercase hex: data1 as 8 digits, data2 and data3 as 4 each, then
    // data4's first two bytes, then its last six. So 0x0F8FAD5B with data4 starting A1 65 gives
    // "0F8FAD5B-…-A165-…".
    EXPECT_EQ(GuidText(guid), L"{0F8FAD5B-D9CB-469F-A165-70867728950E}");
}

TEST_F(TempFolderTest, NoFolderIsFormedWithoutABase)
{
    ResetTempFolder();
    // Without a base, no folder is formed and no descriptor is applied.
    EXPECT_EQ(GetTempFolder(fileSystem), L"");
    EXPECT_TRUE(fileSystem.descriptors.empty());
    CResource resource(102, L"TOOLKIT", kModule);
    resource.m_strName = L"a.exe";
    std::wstring path = L"stale";
    // GetFilePath fails and clears the out path rather than leave its old value.
    EXPECT_FALSE(GetFilePath(fileSystem, resource, path));
    EXPECT_EQ(path, L"");  // never a bare name that would land in the current directory
}

TEST_F(TempFolderTest, RemovalDeletesNamedFilesThenTheWholeTreeFromOutsideIt)
{
    AddPayload({{L"setup.exe", "p"}, {L"bin\\x.dll", "x"}});
    std::wstring runTarget;
    // The extracted payload files are the ones RemoveTempFolder deletes by name ("Manual
    // Deletion"); the files added afterwards are found only by the tree walk.
    ASSERT_EQ(Extract(runTarget), 0);
    // Things the installer left behind.
    fileSystem.AddFile(InFolder(L"logs\\deep\\run.log"), "log");
    fileSystem.AddFile(InFolder(L"info.xml"), "<i/>");
    fileSystem.journal.clear();
    g_log.Reset();

    EXPECT_EQ(RemoveTempFolder(fileSystem, list), 0);
    EXPECT_FALSE(fileSystem.Exists(kFolder));
    EXPECT_TRUE(fileSystem.IsFolder(kBase));
    // The current directory has been moved to a root, so the process is outside the tree while
    // that tree is removed.
    EXPECT_EQ(fileSystem.currentFolders, std::vector<std::wstring>{L"\\"});

    const std::wstring text = LoggedText();
    const std::size_t manual = text.find(L"Manual Deletion of '" + InFolder(L"bin\\x.dll") + L"'\n");
    const std::size_t tree = text.find(L"Deletion Folder of '" + std::wstring(kFolder) + L"'\n");
    const std::size_t sub = text.find(L"Deletion subfolder Folder of '" + InFolder(L"logs") + L"'\n");
    const std::size_t deep = text.find(L"Remove Folder '" + InFolder(L"logs\\deep") + L"'\n");
    const std::size_t logs = text.find(L"Remove Folder '" + InFolder(L"logs") + L"'\n");
    const std::size_t root = text.find(L"Remove Folder '" + std::wstring(kFolder) + L"'\n");
    // find gives each message's position, so these checks order the messages. A missing message is
    // npos, which would let a later EXPECT_LT pass, so the last one, root, is checked against npos
    // separately.
    EXPECT_LT(manual, tree);
    EXPECT_LT(tree, sub);
    EXPECT_LT(sub, deep);  // children go before their parent
    EXPECT_LT(deep, logs);
    EXPECT_LT(logs, root);
    EXPECT_NE(root, std::wstring::npos);
    EXPECT_NE(text.find(L"Deletion file '" + InFolder(L"info.xml") + L"'\n"), std::wstring::npos);
}

TEST_F(TempFolderTest, UndeletableFileStaysWithItsFolders)
{
    GetTempFolder(fileSystem);
    fileSystem.AddFile(InFolder(L"a.txt"), "a");
    // The third argument makes this file undeletable; its folder and the root then stay, since
    // neither is empty.
    fileSystem.AddFile(InFolder(L"sub\\busy.dll"), "b", true);
    fileSystem.AddFile(InFolder(L"z.txt"), "z");
    DeleteFolderTree(GetHeldFolders(), kFolder);
    EXPECT_TRUE(fileSystem.Exists(InFolder(L"sub\\busy.dll")));
    EXPECT_TRUE(fileSystem.IsFolder(InFolder(L"sub")));
    EXPECT_TRUE(fileSystem.IsFolder(kFolder));
    EXPECT_FALSE(fileSystem.Exists(InFolder(L"a.txt")));
    EXPECT_FALSE(fileSystem.Exists(InFolder(L"z.txt")));  // the walk went on after the failure
    // Every handle the walk held is closed, even though some folders stay.
    EXPECT_EQ(fileSystem.heldNow, 0);
}

TEST_F(TempFolderTest, SubFolderThatCannotBeOpenedIsRemovedWhenEmptyOrSaysWhyItStays)
{
    // Neither can be opened to be listed (in use elsewhere, no access).
    GetTempFolder(fileSystem);
    fileSystem.AddFolder(InFolder(L"empty"));
    fileSystem.AddFile(InFolder(L"full\\f.txt"), "f");
    // OpenFolder fails for both, so neither can be listed; the walk still tries Remove Folder on
    // each.
    fileSystem.Fail("OpenFolder", InFolder(L"empty"));
    fileSystem.Fail("OpenFolder", InFolder(L"full"));
    DeleteFolderTree(GetHeldFolders(), kFolder);
    EXPECT_FALSE(fileSystem.Exists(InFolder(L"empty")));
    EXPECT_TRUE(fileSystem.Exists(InFolder(L"full\\f.txt")));
    const std::wstring text = LoggedText();
    for (const wchar_t* name : {L"empty", L"full"}) {
        EXPECT_NE(text.find(L"Deletion subfolder Folder of '" + InFolder(name) + L"'\nRemove Folder '" +
                            InFolder(name) + L"'\n"),
                  std::wstring::npos)
            << text;
    }
    // Only the non-empty folder, whose removal fails, adds the line saying why it stays, right
    // after its Remove Folder line.
    EXPECT_NE(text.find(L"Remove Folder '" + InFolder(L"full") +
                        L"'\nFolder stays, it could not be opened to be emptied '" + InFolder(L"full") + L"'\n"),
              std::wstring::npos)
        << text;
    EXPECT_EQ(text.find(L"could not be opened to be emptied '" + InFolder(L"empty")), std::wstring::npos) << text;
    EXPECT_EQ(fileSystem.heldNow, 0);
}

TEST_F(TempFolderTest, LinksAreRemovedAndNeverFollowed)
{
    // Precious data outside the folder, reached through a junction to a
    // folder and a link to a file inside it.
    fileSystem.AddFile(L"C:\\Precious\\data.txt", "keep");
    fileSystem.AddFile(L"C:\\Precious\\sub\\more.txt", "keep");
    fileSystem.AddFile(L"C:\\Single.txt", "keep");
    GetTempFolder(fileSystem);
    // Two arguments make a folder link the platform shows as a link; a third argument of false
    // makes a file link instead.
    fileSystem.AddLink(InFolder(L"junction"), L"C:\\Precious");
    fileSystem.AddLink(InFolder(L"file.lnk"), L"C:\\Single.txt", false);
    fileSystem.AddFile(InFolder(L"plain.txt"), "p");

    DeleteFolderTree(GetHeldFolders(), kFolder);
    EXPECT_FALSE(fileSystem.Exists(kFolder));
    EXPECT_EQ(fileSystem.Contents(L"C:\\Precious\\data.txt"), "keep");
    EXPECT_EQ(fileSystem.Contents(L"C:\\Precious\\sub\\more.txt"), "keep");
    EXPECT_EQ(fileSystem.Contents(L"C:\\Single.txt"), "keep");
    const std::wstring text = LoggedText();
    EXPECT_NE(text.find(L"Deletion link '" + InFolder(L"junction") + L"'\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"Deletion link '" + InFolder(L"file.lnk") + L"'\n"), std::wstring::npos);
    // The junction is deleted as a link and never listed, so nothing behind it is touched.
    EXPECT_FALSE(Called(fileSystem, L"List " + InFolder(L"junction")));
}

TEST_F(TempFolderTest, LinksThePlatformCannotRemoveAloneAreLeftUntouched)
{
    // Shown as plain entries; deleting the file one would delete its target.
    fileSystem.AddFile(L"C:\\Precious\\data.txt", "keep");
    fileSystem.AddFile(L"C:\\Single.txt", "keep");
    GetTempFolder(fileSystem);
    // A fourth argument of true makes host links, which the platform shows as plain entries. The
    // walk leaves both in place and logs each, while the plain file is deleted.
    fileSystem.AddLink(InFolder(L"hostdir"), L"C:\\Precious", true, true);
    fileSystem.AddLink(InFolder(L"hostfile"), L"C:\\Single.txt", false, true);
    fileSystem.AddFile(InFolder(L"plain.txt"), "p");

    DeleteFolderTree(GetHeldFolders(), kFolder);
    EXPECT_EQ(fileSystem.Contents(L"C:\\Precious\\data.txt"), "keep");
    EXPECT_EQ(fileSystem.Contents(L"C:\\Single.txt"), "keep");
    EXPECT_FALSE(fileSystem.Exists(InFolder(L"plain.txt")));
    const std::wstring text = LoggedText();
    EXPECT_NE(text.find(L"Deletion skipped, link to elsewhere '" + InFolder(L"hostdir") + L"'\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"Deletion skipped, link to elsewhere '" + InFolder(L"hostfile") + L"'\n"), std::wstring::npos);
}

// Another process swaps things in the folder while the installer runs; the
// removal deletes only the run's own entries.
TEST_F(TempFolderTest, PayloadFilesSwappedForLinksLoseOnlyTheLink)
{
    AddPayload({{L"setup.exe", "p"}, {L"bin\\x.dll", "x"}, {L"data.bin", "d"}});
    std::wstring runTarget;
    ASSERT_EQ(Extract(runTarget), 0);
    fileSystem.AddFile(L"C:\\Precious\\x.dll", "keep");
    fileSystem.AddFile(L"C:\\Precious\\data.bin", "keep");
    fileSystem.Remove(InFolder(L"bin\\x.dll"));
    fileSystem.AddLink(InFolder(L"bin\\x.dll"), L"C:\\Precious\\x.dll", false);  // a link the platform shows
    fileSystem.Remove(InFolder(L"data.bin"));
    fileSystem.AddLink(InFolder(L"data.bin"), L"C:\\Precious\\data.bin", false, true);  // a host link
    g_log.Reset();

    EXPECT_EQ(RemoveTempFolder(fileSystem, list), 0);
    EXPECT_EQ(fileSystem.Contents(L"C:\\Precious\\x.dll"), "keep");
    EXPECT_EQ(fileSystem.Contents(L"C:\\Precious\\data.bin"), "keep");
    EXPECT_FALSE(fileSystem.Exists(InFolder(L"bin\\x.dll")));  // the link itself went
    const std::wstring text = LoggedText();
    const std::wstring skipped = L"Deletion skipped, link to elsewhere '" + InFolder(L"data.bin") + L"'\n";
    // The host link's skip line must follow its Manual Deletion line directly and come before the
    // tree walk starts.
    EXPECT_LT(text.find(L"Manual Deletion of '" + InFolder(L"data.bin") + L"'\n" + skipped), text.find(L"Deletion Folder of"));
    EXPECT_EQ(fileSystem.heldNow, 0);
}

// Each sub-folder is checked as the walk enters it, not when its parent was
// listed: one swapped for a link in between is never followed.
TEST_F(TempFolderTest, SubFolderSwappedBetweenListingAndEnteringIsNotFollowed)
{
    const struct {
        const char* what;
        bool madeByExtraction;  // held since, or opened by the walk
        bool hostLink;
    } cases[] = {{"held since extraction, link", true, false},
                 {"held since extraction, host link", true, true},
                 {"opened by the walk, link", false, false},
                 {"opened by the walk, host link", false, true}};
    for (const auto& c : cases) {
        FreshWorld();
        fileSystem.AddFile(L"C:\\Precious\\data.txt", "keep");
        if (c.madeByExtraction) {
            AddPayload({{L"setup.exe", "p"}, {L"sub\\x.dll", "x"}});
            std::wstring runTarget;
            ASSERT_EQ(Extract(runTarget), 0) << c.what;
        } else {
            GetTempFolder(fileSystem);
            fileSystem.AddFile(InFolder(L"sub\\x.dll"), "x");
        }
        bool swapped = false;
        // The hook fires before each file-system call. It swaps sub for a link just as the walk is
        // about to enter it, and only after the root has been listed, so the listing saw a real
        // folder.
        fileSystem.beforeCall = [&](const std::string& call, const std::wstring& path) {
            const bool entering = call == "IdentityOf" || call == "OpenFolder";
            if (!swapped && entering && path == InFolder(L"sub") && Called(fileSystem, L"List " + std::wstring(kFolder))) {
                swapped = true;
                fileSystem.Rename(InFolder(L"sub"), L"C:\\Moved");
                fileSystem.AddLink(InFolder(L"sub"), L"C:\\Precious", true, c.hostLink);
            }
        };
        DeleteFolderTree(GetHeldFolders(), kFolder);
        fileSystem.beforeCall = nullptr;
        EXPECT_TRUE(swapped) << c.what;
        EXPECT_EQ(fileSystem.Contents(L"C:\\Precious\\data.txt"), "keep") << c.what;
        // The walk never lists sub, so the folder the link points to is never entered.
        EXPECT_FALSE(Called(fileSystem, L"List " + InFolder(L"sub"))) << c.what;
        EXPECT_EQ(fileSystem.Exists(InFolder(L"sub")), c.hostLink) << c.what;  // a link the platform shows goes
        EXPECT_EQ(fileSystem.heldNow, 0) << c.what;
    }
}

// The temporary folder renamed away and replaced by a link while the
// installer runs: nothing is used through the path any more.
TEST_F(TempFolderTest, FolderReplacedDuringTheRunIsNeitherRunNorRemoved)
{
    AddPayload({{L"setup.exe", "p"}});
    fileSystem.AddFile(L"C:\\Victim\\setup.exe", "victim");
    // The folder is renamed away and its path becomes a host link to C:\\Victim, whose own
    // setup.exe must stay unchanged.
    const auto swap = [&] {
        fileSystem.Rename(kFolder, L"C:\\T\\moved");
        fileSystem.AddLink(kFolder, L"C:\\Victim", true, true);
    };
    std::wstring runTarget;
    ASSERT_EQ(Extract(runTarget), 0);
    // Right after extraction the held folder is still the one at kFolder; after the swap it no
    // longer is.
    EXPECT_TRUE(IsTempFolderIntact(fileSystem));
    swap();
    g_log.Reset();
    EXPECT_FALSE(IsTempFolderIntact(fileSystem));
    // Removal refuses once the path no longer names the held folder, and it deletes neither the
    // moved folder nor the link's target.
    EXPECT_EQ(RemoveTempFolder(fileSystem, list), static_cast<std::int32_t>(0x80004005));
    // Said once, though both asked.
    EXPECT_EQ(LoggedText(), L"Temp folder '" + std::wstring(kFolder) + L"' is no longer the folder created\n");
    EXPECT_EQ(fileSystem.Contents(L"C:\\Victim\\setup.exe"), "victim");
    EXPECT_EQ(fileSystem.Contents(L"C:\\T\\moved\\setup.exe"), "p");
    EXPECT_EQ(fileSystem.heldNow, 0);

    // In a whole run, swapped before the installer's start (at the first
    // check) or while it runs (at the second): one line for the refusal,
    // and the removal's lines say that nothing was removed.
    for (const int swapAt : {1, 2}) {
        FreshWorld();
        ResetTempFolder();
        AddPayload({{L"setup.exe", "hello"}});
        fileSystem.AddFolder(L"C:\\Users\\me\\AppData\\Local\\Temp");
        fileSystem.AddFolder(L"C:\\Victim");
        int checks = 0;
        fileSystem.beforeCall = [&](const std::string& call, const std::wstring& path) {
            // Counts IdentityAt calls on paths containing "}", which here means only the run's
            // folder, and swaps the folder on the swapAt-th call.
            if (call == "IdentityAt" && path.find(L"}") != std::wstring::npos && ++checks == swapAt) {
                fileSystem.Rename(path, L"C:\\Users\\me\\AppData\\Local\\Temp\\moved");
                fileSystem.AddLink(path, L"C:\\Victim", true, true);
            }
        };
        auto& app = MakeApp({L"/IAgreeToTheEULA"});
        app.InitInstance();
        EXPECT_EQ(app.ExitInstance(), 0x80004005u) << swapAt;
        EXPECT_GE(checks, swapAt);
        // Only a swap at the first check keeps the installer from being started.
        EXPECT_EQ(launcher.startedCommandLine.empty(), swapAt == 1);
        EXPECT_TRUE(fileSystem.PathsUnder(L"C:\\Victim").empty());
        const auto lines = Lines(LoggedText());
        const auto count = [&](std::wstring_view part) {
            return std::count_if(lines.begin(), lines.end(),
                                 [&](const std::wstring& line) { return line.find(part) != std::wstring::npos; });
        };
        EXPECT_EQ(count(L"is no longer the folder created"), 1) << swapAt;
        // The removal step logs "No" and its reason once, with no Deletion lines at all.
        EXPECT_EQ(count(L"Remove folder 'Yes'"), 0) << swapAt;
        EXPECT_EQ(count(L"Remove folder 'No'"), 1) << swapAt;
        EXPECT_EQ(count(L"Nothing removed: the path no longer names the folder created"), 1) << swapAt;
        EXPECT_EQ(count(L"Deletion"), 0) << swapAt;
        EXPECT_EQ(fileSystem.heldNow, 0) << swapAt;
    }
}

// The installer is started by where the held folder really is. A base path
// that goes through a link (here the folder's own name, a link the platform
// shows as a plain folder) is not used for the start, so re-pointing the link
// cannot change what runs; a path that is re-pointed while the process is
// being made keeps the process from ever running.
TEST_F(TempFolderTest, InstallerStartsByTheHeldFolderAndNotThroughALinkThatCanBeRepointed)
{
    const std::wstring base = L"C:\\Users\\me\\AppData\\Local\\Temp";
    const std::wstring name = L"{00001234-0000-0000-0000-000000000000}";
    const std::wstring folder = base + L"\\" + name;
    const std::wstring real = L"C:\\Real\\" + name;
    const std::wstring attacker = L"C:\\Attacker\\" + name;
    const struct {
        const char* what;
        int repointAtCheck;  // the IdentityAt call of the folder that finds it re-pointed; 0: never
        std::uint32_t exit;
        bool resumed;
    } cases[] = {
        {"link stays", 0, 0, true},
        {"re-pointed before the start", 1, 0x80004005u, false},
        {"re-pointed once the process exists", 2, 0x80004005u, false},
    };
    for (const auto& c : cases) {
        FreshWorld();
        launcher = FakeProcessLauncher();
        AddPayload({{L"setup.exe", "hello"}});
        fileSystem.AddFolder(base);
        fileSystem.AddFolder(L"C:\\Real");
        fileSystem.AddFile(attacker + L"\\setup.exe", "attacker's");
        Guid guid;
        guid.data1 = 0x1234;
        // The fake hands out GUIDs in order: the zero one to the probe, then data1 0x1234 to the
        // folder, which yields name.
        fileSystem.guids = {Guid{}, guid};  // the probe's, then the folder's
        int checks = 0;
        bool linked = false;
        fileSystem.beforeCall = [&](const std::string& call, const std::wstring& path) {
            if (call != "IdentityAt" || path != folder)
                return;
            // On the first identity check of the folder, its name turns into a host link to
            // C:\\Real\\name, where the folder now really is.
            if (!linked) {
                // Once extracted, the folder's name is a link to where the
                // folder really is.
                linked = true;
                fileSystem.Rename(path, real);
                fileSystem.AddLink(path, real, true, true);
            }
            // checks counts identity checks of the folder. On the check equal to repointAtCheck,
            // the link is pointed at the second folder, which holds its own setup.exe.
            if (++checks == c.repointAtCheck)
                fileSystem.AddLink(path, attacker, true, true);
        };
        auto& app = MakeApp({L"/IAgreeToTheEULA"});
        app.InitInstance();
        EXPECT_EQ(app.ExitInstance(), c.exit) << c.what;
        EXPECT_EQ(launcher.resumed, c.resumed) << c.what;
        if (c.repointAtCheck != 1) {
            // Whenever the installer is started, the command line begins with the quoted path
            // under real, and the process works in real; the link's path is not used.
            EXPECT_EQ(launcher.startedCommandLine.rfind(L"\"" + real + L"\\setup.exe\" ", 0), 0u) << c.what;
            EXPECT_NE(std::find(launcher.journal.begin(), launcher.journal.end(), L"chdir " + real),
                      launcher.journal.end())
                << c.what;
            EXPECT_NE(LoggedText().find(L"Temp folder '" + folder + L"' is reached as '" + real + L"'\n"),
                      std::wstring::npos)
                << c.what;
        } else {
            EXPECT_TRUE(launcher.startedCommandLine.empty()) << c.what;
        }
        if (c.repointAtCheck == 2) {
            // Re-pointed after the process was made, the installer is terminated with the same
            // code ExitInstance returns and is never resumed.
            EXPECT_EQ(launcher.terminatedWith, std::optional<std::uint32_t>(0x80004005u)) << c.what;
            EXPECT_NE(LoggedText().find(L"RunProgram did not let the installer run"), std::wstring::npos) << c.what;
        }
        if (c.repointAtCheck != 0) {
            EXPECT_NE(LoggedText().find(L"is no longer the folder created\n"), std::wstring::npos) << c.what;
        }
        // The second folder's setup.exe is left unchanged in every case.
        EXPECT_EQ(fileSystem.Contents(attacker + L"\\setup.exe"), "attacker's") << c.what;
    }
}

TEST_F(TempFolderTest, FolderThatCannotSayWhereItIsIsNotStartedFrom)
{
    AddPayload({{L"setup.exe", "hello"}});
    // FinalPath fails, so the folder's real location is unknown and nothing is started.
    fileSystem.Fail("FinalPath");
    auto& app = MakeApp({L"/IAgreeToTheEULA"});
    app.InitInstance();
    EXPECT_EQ(app.ExitInstance(), 0x80004005u);
    EXPECT_TRUE(launcher.startedCommandLine.empty());
    EXPECT_NE(LoggedText().find(L"cannot be located through its handle\n"), std::wstring::npos);
}

// The folder of an elevated run is made with the administrators' descriptor;
// only a run whose token does not hold Administrators keeps the list with the
// token's owner.
TEST_F(TempFolderTest, FolderDescriptorFollowsWhetherTheTokenHoldsAdministrators)
{
    const struct {
        const char* what;
        bool holds;
        bool fails;
        bool elevated;
    } cases[] = {{"elevated", true, false, true}, {"not elevated", false, false, false},
                 {"membership unknown", false, true, true}};
    for (const auto& c : cases) {
        ResetTempFolder();
        fileSystem.descriptors.clear();
        // A failed membership query counts as elevated, as does holding Administrators; only a
        // confirmed non-member gets the owner's descriptor.
        fileSystem.holdsAdministrators = c.holds;
        if (c.fails)
            fileSystem.Fail("TokenHoldsAdministrators");
        // ResetTempFolder clears the base, so SetBase puts kBase back before each formation.
        SetBase(kBase);
        ASSERT_FALSE(GetTempFolder(fileSystem).empty()) << c.what;
        ASSERT_EQ(fileSystem.descriptors.size(), 1u) << c.what;
        EXPECT_EQ(fileSystem.descriptors[0].second, c.elevated ? ElevatedTempFolderSecurityDescriptor()
                                                               : TempFolderSecurityDescriptor(fileSystem.tokenOwner))
            << c.what;
    }
}

TEST_F(TempFolderTest, EntriesOverTheWalksBufferAreSkippedAndTheRestIsDeleted)
{
    // Folder path 43 characters + "\" = 44; the walk's buffer holds 264.
    const std::wstring longFile = InFolder(std::wstring(221, L'f'));   // 265 characters
    const std::wstring okFile = InFolder(std::wstring(220, L'o'));     // 264 characters
    const std::wstring longFolder = InFolder(std::wstring(217, L'd'));  // 261: no room for "\*.*"
    GetTempFolder(fileSystem);
    fileSystem.AddFile(longFile, "x");
    fileSystem.AddFile(okFile, "x");
    // The over-long folder is skipped whole, so the file inside it stays.
    fileSystem.AddFile(longFolder + L"\\x", "x");
    fileSystem.AddFile(InFolder(L"a.txt"), "a");

    DeleteFolderTree(GetHeldFolders(), kFolder);
    EXPECT_TRUE(fileSystem.Exists(longFile));
    EXPECT_FALSE(fileSystem.Exists(okFile));
    EXPECT_TRUE(fileSystem.Exists(longFolder + L"\\x"));
    EXPECT_FALSE(fileSystem.Exists(InFolder(L"a.txt")));
    const std::wstring text = LoggedText();
    EXPECT_NE(text.find(L"Deletion skipped, path too long '" + longFile + L"'\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"Deletion skipped, path too long '" + longFolder + L"'\n"), std::wstring::npos);
    // The text after the journal entry's first space is the path, so no call ever passed a path
    // longer than 264.
    for (const auto& call : fileSystem.journal)
        EXPECT_LE(call.size() - call.find(L' ') - 1, 264u) << std::string(call.begin(), call.end());
}

TEST_F(TempFolderTest, SilentRunWithAnUnwritableBaseEndsWithoutExtracting)
{
    // In a silent run an unwritable base ends the run before any signature scan, and no removal
    // step is logged.
    auto& app = MakeApp({L"/IAgreeToTheEULA", L"temp", L"Q:\\x"});
    app.InitInstance();
    EXPECT_EQ(app.ExitInstance(), 0x80004005u);
    const std::wstring text = LoggedText();
    EXPECT_NE(text.find(L"SetTempFolder has failed\nNot Prompting the user as silent installation\n"),
              std::wstring::npos);
    EXPECT_EQ(text.find(L"Scanning for Signature"), std::wstring::npos);
    EXPECT_EQ(text.find(L"Remove folder"), std::wstring::npos);
}

TEST_F(TempFolderTest, PromptedBaseIsProbedOnceMore)
{
    AddPayload({{L"setup.exe", "hello"}});
    // The drive the label asks for: its root, though D: has a current
    // directory of its own.
    paths.driveCurrentDirectories[L'D'] = L"D:\\data";
    fileSystem.AddFolder(L"D:\\data");
    // The answer "D:" becomes the drive's root D:\\, not the current directory recorded for D:.
    dialogs.tempFolderAnswer = L"D:";
    auto& app = MakeApp({L"temp", L"Q:\\x", L"/keep", L"/dontrun"});
    app.InitInstance();
    // /dontrun leaves the installer unstarted, and the run still succeeds.
    EXPECT_EQ(app.ExitInstance(), 0u);
    EXPECT_EQ(GetBaseFolder(), L"D:\\");
    EXPECT_TRUE(GetTempFolder(fileSystem).starts_with(L"D:\\{"));
    EXPECT_TRUE(fileSystem.Exists(GetTempFolder(fileSystem) + L"\\setup.exe"));  // kept
}

TEST_F(TempFolderTest, RelativePromptAnswerIsProbedUsedAndRemovedAsAFullPath)
{
    AddPayload({{L"setup.exe", "hello"}});
    fileSystem.AddFolder(L"C:\\work");  // the current directory
    dialogs.tempFolderAnswer = L"rel";
    auto& app = MakeApp({L"temp", L"Q:\\x", L"/dontrun"});
    app.InitInstance();
    EXPECT_EQ(app.ExitInstance(), 0u);
    // The relative answer is made full against the current directory C:\\work, and that full path
    // is what is probed, used and later removed from.
    EXPECT_EQ(GetBaseFolder(), L"C:\\work\\rel");
    const std::wstring folder = GetTempFolder(fileSystem);
    EXPECT_TRUE(folder.starts_with(L"C:\\work\\rel\\{")) << std::string(folder.begin(), folder.end());
    EXPECT_TRUE(Called(fileSystem, L"WriteFile " + folder + L"\\setup.exe"));
    EXPECT_FALSE(fileSystem.Exists(folder));  // removed again
    // The base made for the answer is left in place.
    EXPECT_TRUE(fileSystem.IsFolder(L"C:\\work\\rel"));
}

TEST_F(TempFolderTest, BlankPromptAnswerEndsTheRunWithoutASecondProbe)
{
    for (const std::wstring answer : {L"", L"  "}) {
        g_log.Reset();
        ResetTempFolder();
        fileSystem.journal.clear();
        dialogs.tempFolderAnswer = answer;
        auto& app = MakeApp({L"temp", L"Q:\\x"});
        app.InitInstance();
        EXPECT_EQ(app.ExitInstance(), 0x80004005u);
        // Only the first base's probe happens; a blank or all-space answer fails before a second
        // one.
        EXPECT_EQ(std::count_if(fileSystem.journal.begin(), fileSystem.journal.end(),
                                [](const std::wstring& call) { return call.starts_with(L"ProbeNewFile"); }),
                  1);
        const std::wstring text = LoggedText();
        EXPECT_NE(text.find(L"SetTempFolder has failed\nAskTempFolder answer is empty\n"), std::wstring::npos);
        EXPECT_EQ(text.find(L"Scanning for Signature"), std::wstring::npos);
        // The base stays the one given on the command line.
        EXPECT_EQ(GetBaseFolder(), L"Q:\\x");
    }
}

}  // namespace
