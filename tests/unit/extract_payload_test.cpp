/*
 * Tests ExtractPayload through PayloadFixture's Extract. Resource 101 holds a manifest
 * "id*name*size*...", read in the thread's code page, that names resources 102 upward. Each named
 * resource is written into the temporary folder under its lower-cased name, highest id first, and
 * the run target is the lowest-id name whose first ".exe" comes after its first character. The
 * cases check the log lines of each step, the list kept for later removal, that the first failure
 * ends the run with its own status, and that unsafe names, overlong paths and anything planted in
 * the way are refused. CompressedPayloadTest sets sources.cabinets so each resource is first
 * decoded by the fake cabinet decoder and then checked against the manifest's size.
 */
#include "payload_fixture.h"

#include "payload/payload_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <functional>

namespace {

using ExtractPayloadTest = PayloadFixture;

// The example product's layout: ten files, the program at 104, its
// configuration (which also holds ".exe") at 105.
const std::vector<std::pair<std::wstring, std::string>> kExample = {
    {L"install.bin", std::string(1000, 'i')},  {L"empty.msi", "msi"},
    {L"Tarnwick.Wizard.exe", "MZ program"},    {L"Tarnwick.Wizard.exe.config", "<configuration/>"},
    {L"Tarnwick.Wizard.Core.dll", "core"},     {L"Tarnwick.Packing.dll", "packing"},
    {L"log4net.dll", "log"},                   {L"Tarnwick.PathSupport.dll", "path"},
    {L"product.project", "project"},           {L"ProjectItems.xml", "<items/>"},
};

// Splits the log at each '\n' and keeps the lines that begin with prefix. Text after the last '\n'
// is never examined, and a '\r' before a '\n' would stay in the line, so the expected strings here
// end without one.
std::vector<std::wstring> LinesStartingWith(const std::wstring& text, std::wstring_view prefix)
{
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find(L'\n'); end != std::wstring::npos; end = text.find(L'\n', start)) {
        const std::wstring line = text.substr(start, end - start);
        if (line.starts_with(prefix))
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Ten files take ids 102 to 111 and the manifest takes 101. The list therefore holds 11 entries,
// the first log line is for id 111 (projectitems.xml) and the last is for id 102 (install.bin).
TEST_F(ExtractPayloadTest, ExampleLayoutIsWrittenLowerCasedFromTheHighestIdWithTheLowestProgramAsTarget)
{
    AddPayload(kExample);
    std::wstring runTarget;
    ASSERT_EQ(Extract(runTarget), 0);

    // Tarnwick.Wizard.exe (id 104) is the lowest id with ".exe" after its first character, so it
    // wins over its .config file at 105, whose name also contains ".exe".
    EXPECT_EQ(runTarget, InFolder(L"tarnwick.wizard.exe"));
    std::vector<std::wstring> expected;
    for (const auto& [name, bytes] : kExample) {
        std::wstring lower = name;
        for (auto& c : lower)
            c = static_cast<wchar_t>(std::towlower(c));
        expected.push_back(InFolder(lower));
        EXPECT_EQ(fileSystem.Contents(InFolder(lower)), bytes);
    }
    std::sort(expected.begin(), expected.end());
    auto written = fileSystem.PathsUnder(kFolder);
    EXPECT_EQ(written.size(), expected.size());  // the manifest itself is not written

    const std::wstring text = LoggedText();
    // The "Extract File" lines use the lower-cased name and end with the status in hex; 0 means
    // the write succeeded.
    EXPECT_EQ(LinesStartingWith(text, L"Extract File ").front(), L"Extract File projectitems.xml 0");
    EXPECT_EQ(LinesStartingWith(text, L"Extract File ").back(), L"Extract File install.bin 0");
    // The log keeps the manifest's letter case; the disk has lower case.
    EXPECT_EQ(LinesStartingWith(text, L"Work Out FileName ").front(), L"Work Out FileName ProjectItems.xml, Bytes 8");
    EXPECT_EQ(LinesStartingWith(text, L"Enumerate Resources ").front(), L"Enumerate Resources TOOLKIT 65");
    EXPECT_EQ(LinesStartingWith(text, L"Enumerate Resources ").back(), L"Enumerate Resources OK ");
    EXPECT_EQ(LinesStartingWith(text, L"WorkOutFileNames ").back(), L"WorkOutFileNames 0");
    EXPECT_EQ(LinesStartingWith(text, InFolder(L"install.bin written Ok")).size(), 1u);

    // The list runs from the highest id, as the removal expects.
    ASSERT_EQ(list.size(), 11u);
    // The manifest entry (101) comes last, with an empty name, so a removal by name skips it.
    EXPECT_EQ(list.front()->m_nId, 111u);
    EXPECT_EQ(list.back()->m_nId, 101u);
    EXPECT_TRUE(list.back()->m_strName.empty());
}

// writeSources holds the address each write took its bytes from; matching resources.DataOf for the
// same id shows that no intermediate buffer was used.
TEST_F(ExtractPayloadTest, EachFileIsWrittenStraightFromTheResourceMemory)
{
    AddPayload({{L"a.exe", "program"}, {L"b.dat", std::string(4096, 'b')}});
    std::wstring runTarget;
    ASSERT_EQ(Extract(runTarget), 0);
    EXPECT_EQ(fileSystem.writeSources.at(InFolder(L"a.exe")), resources.DataOf(102));
    EXPECT_EQ(fileSystem.writeSources.at(InFolder(L"b.dat")), resources.DataOf(103));
}

// Every case starts from FreshWorld, and the payload always takes ids 102 upward in the order
// given.
TEST_F(ExtractPayloadTest, RunTargetChoice)
{
    const struct {
        std::vector<std::wstring> names;  // ids 102 upwards
        const wchar_t* target;            // lower-cased name, or empty
    } cases[] = {
        {{L"a.exe", L"a.exe.config"}, L"a.exe"},
        {{L"a.exe.config", L"a.exe"}, L"a.exe.config"},  // lowest id wins, whatever follows ".exe"
        {{L"readme.txt", L"SETUP.EXE"}, L"setup.exe"},
        {{L".exe", L"x.dll"}, L""},                     // ".exe" at the start does not count
        {{L".exe.exe", L"a.exe"}, L"a.exe"},            // only the first ".exe" is looked at
        {{L"data.bin"}, L""},
        {{L"bin\\Tool.Exe", L"z.exe"}, L"bin\\tool.exe"},
    };
    for (const auto& c : cases) {
        FreshWorld();
        std::vector<std::pair<std::wstring, std::string>> files;
        for (const auto& name : c.names)
            files.emplace_back(name, "x");
        AddPayload(files);
        std::wstring runTarget;
        ASSERT_EQ(Extract(runTarget), 0) << c.names.front();
        // An empty expectation means no name qualified, and then runTarget must be empty rather
        // than the bare folder path.
        EXPECT_EQ(runTarget, *c.target ? InFolder(c.target) : L"") << c.names.front();
    }
}

// With no TOOLKIT resources at all, the enumeration step itself fails with 0x80004005 (E_FAIL),
// and it asks for no resource type other than TOOLKIT.
TEST_F(ExtractPayloadTest, ResourcesWithoutUsableManifest)
{
    // No TOOLKIT resources at all.
    std::wstring runTarget;
    EXPECT_EQ(Extract(runTarget), static_cast<std::int32_t>(0x80004005));
    EXPECT_NE(LoggedText().find(L"Enumerate Resources has failed\n"), std::wstring::npos);
    EXPECT_EQ(resources.typesAsked, std::vector<std::wstring>{L"TOOLKIT"});

    // Resources, a string-named one among them, but no manifest: nothing
    // named, nothing written, success, no target.
    resources.Add(102, "x");
    // A string-named resource must not break the enumeration of numbered ones.
    resources.AddNamed(L"NOTES", "y");
    EXPECT_EQ(Extract(runTarget), 0);
    EXPECT_TRUE(runTarget.empty());
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(fileSystem.PathsUnder(kBase).size() <= 1u);  // at most the empty temporary folder
    EXPECT_EQ(LinesStartingWith(LoggedText(), L"WorkOutFileNames ").back(), L"WorkOutFileNames 0");

    // A manifest id no resource has is ignored; a resource the manifest does
    // not name is not written.
    resources.Add(101, "999*ghost.exe*1");
    EXPECT_EQ(Extract(runTarget), 0);
    EXPECT_TRUE(runTarget.empty());
    EXPECT_EQ(fileSystem.journal.end(),
              std::find_if(fileSystem.journal.begin(), fileSystem.journal.end(),
                           [](const std::wstring& call) { return call.starts_with(L"WriteFile"); }));
}

// Failing to find, load or lock the manifest (101) fails the whole run before any payload file is
// written, and WorkOutFileNames logs that failure status.
TEST_F(ExtractPayloadTest, ManifestThatCannotBeReadFailsTheBuild)
{
    const struct {
        ResourceFailure failure;
        const wchar_t* line;
    } cases[] = {{ResourceFailure::NotFound, L"ExtractSelf FindResource has failed\n"},
                 {ResourceFailure::NotLoaded, L"ExtractSelf LoadResource has failed\n"},
                 {ResourceFailure::NotLocked, L"ExtractSelf LockResource has failed\n"}};
    for (const auto& c : cases) {
        FreshWorld();
        AddPayload({{L"a.exe", "x"}});
        // Only the manifest's id fails; resource 102 itself is intact.
        resources.failures = {{101, c.failure}};
        std::wstring runTarget;
        EXPECT_EQ(Extract(runTarget), static_cast<std::int32_t>(0x80004005)) << c.line;
        EXPECT_NE(LoggedText().find(c.line), std::wstring::npos) << c.line;
        EXPECT_NE(LoggedText().find(L"WorkOutFileNames 80004005\n"), std::wstring::npos) << c.line;
        EXPECT_FALSE(fileSystem.Exists(InFolder(L"a.exe"))) << c.line;
    }
}

// Files 102..105; the one that fails is 104. Extraction runs from 105 down,
// so 105 exists, 104 is as the failure leaves it, 103 and 102 are never written.
TEST_F(ExtractPayloadTest, FirstFailureStopsTheExtractionWithItsStatus)
{
    // c.dll is id 104. Extraction starts at 105 (d.dll), so d.dll always exists, and nothing is
    // logged or written for b.dll (103) or a.exe (102). A short write or a wrong size leaves c.dll
    // on disk; the other failures leave it absent.
    const std::int32_t kFail = static_cast<std::int32_t>(0x80004005);
    const struct {
        const char* what;
        std::function<void(FakeResourceStore&, FakeFileSystem&, const std::wstring&)> arrange;
        std::int32_t status;
        const wchar_t* line;  // logged for the failing file (empty: none of its own)
        bool failedFileExists;
    } cases[] = {
        {"not found", [](auto& store, auto&, auto&) { store.failures[104] = ResourceFailure::NotFound; }, kFail,
         L"FindResource has failed", false},
        {"not loaded", [](auto& store, auto&, auto&) { store.failures[104] = ResourceFailure::NotLoaded; }, kFail,
         L"ResourceLoaded has failed", false},
        {"not locked", [](auto& store, auto&, auto&) { store.failures[104] = ResourceFailure::NotLocked; }, kFail,
         L"LockResource has failed", false},
        {"not created", [](auto&, auto& files, auto& path) { files.Fail("WriteFile", path); }, kFail,
         L"C:\\T\\{00000001-0000-0000-0000-0000000000AB}\\c.dll Create file has failed", false},
        {"short write", [](auto&, auto& files, auto& path) { files.shortWrites.insert(FakeFileSystem::Key(path)); },
         kFail, L"", true},
        {"wrong size", [](auto& store, auto&, auto&) { store.Add(104, "longer than the manifest says"); },
         static_cast<std::int32_t>(0x80040167),
         L"C:\\T\\{00000001-0000-0000-0000-0000000000AB}\\c.dll Write file has failed", true},
    };
    for (const auto& c : cases) {
        FreshWorld();
        AddPayload({{L"a.exe", "a"}, {L"b.dll", "b"}, {L"c.dll", "c"}, {L"d.dll", "d"}});
        // arrange receives the failing file's full path, so file-system failures and short writes
        // can be keyed to it.
        c.arrange(resources, fileSystem, InFolder(L"c.dll"));

        std::wstring runTarget;
        EXPECT_EQ(Extract(runTarget), c.status) << c.what;
        EXPECT_TRUE(fileSystem.Exists(InFolder(L"d.dll"))) << c.what;
        EXPECT_EQ(fileSystem.Exists(InFolder(L"c.dll")), c.failedFileExists) << c.what;
        EXPECT_FALSE(fileSystem.Exists(InFolder(L"b.dll"))) << c.what;
        EXPECT_FALSE(fileSystem.Exists(InFolder(L"a.exe"))) << c.what;
        const std::wstring text = LoggedText();
        if (*c.line) {
            EXPECT_NE(text.find(std::wstring(c.line) + L"\n"), std::wstring::npos) << c.what;
        }
        // The failing file's "Extract File" line carries the run's returned status in hex.
        EXPECT_NE(text.find(Format(L"Extract File c.dll %x\n", c.status)), std::wstring::npos) << c.what;
        EXPECT_EQ(text.find(L"Extract File b.dll"), std::wstring::npos) << c.what;
    }
}

// The manifest says 2 bytes and the resource holds 3. The size mismatch fails the run, yet all 3
// bytes remain in the file.
TEST_F(ExtractPayloadTest, WrongSizeLeavesTheWholeFile)
{
    AddPayload({{L"a.exe", "abc"}});
    resources.Add(101, "102*a.exe*2");
    std::wstring runTarget;
    EXPECT_EQ(Extract(runTarget), static_cast<std::int32_t>(0x80040167));
    EXPECT_EQ(fileSystem.Contents(InFolder(L"a.exe")), "abc");
}

TEST_F(ExtractPayloadTest, ManifestWithoutItsLastSizeFailsTheSizeCheck)
{
    resources.Add(102, "data");
    resources.Add(103, "more");
    // The manifest ends after b.bin's name, so b.bin's size reads as 0 (logged as "Bytes 0"). Its
    // 4-byte resource at 103 is extracted first and fails the size check.
    resources.Add(101, "102*a.bin*4*103*b.bin");
    std::wstring runTarget;
    EXPECT_EQ(Extract(runTarget), static_cast<std::int32_t>(0x80040167));
    EXPECT_NE(LoggedText().find(L"Work Out FileName b.bin, Bytes 0\n"), std::wstring::npos);
    EXPECT_FALSE(fileSystem.Exists(InFolder(L"a.bin")));  // lower id, after the failure
}

// The intermediate folders in the file's name are created before the file is written.
TEST_F(ExtractPayloadTest, SubFolderNamesCreateTheirFolders)
{
    AddPayload({{L"setup.exe", "p"}, {L"bin\\sub\\x.dll", "x"}});
    std::wstring runTarget;
    ASSERT_EQ(Extract(runTarget), 0);
    EXPECT_TRUE(fileSystem.IsFolder(InFolder(L"bin\\sub")));
    EXPECT_EQ(fileSystem.Contents(InFolder(L"bin\\sub\\x.dll")), "x");
}

// Ids run setup 102, a 103, bin\x 104, bin\y 105. Writing from 105 down creates bin once, just
// before bin\y.dll, and bin\x.dll reuses it.
TEST_F(ExtractPayloadTest, EachFolderIsCreatedOnceBeforeItsFirstFile)
{
    AddPayload({{L"setup.exe", "p"}, {L"a.dll", "a"}, {L"bin\\x.dll", "x"}, {L"bin\\y.dll", "y"}});
    GetTempFolder(fileSystem);  // formed before the extraction, as in a run
    fileSystem.journal.clear();
    std::wstring runTarget;
    ASSERT_EQ(Extract(runTarget), 0);
    std::vector<std::wstring> calls;
    for (const auto& call : fileSystem.journal) {
        if (call.starts_with(L"Create") || call.starts_with(L"WriteFile"))
            calls.push_back(call);
    }
    // The temporary folder's own creation is absent from this list because the journal was cleared
    // after GetTempFolder.
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"CreateFolder " + InFolder(L"bin"), L"WriteFile " + InFolder(L"bin\\y.dll"),
                                                 L"WriteFile " + InFolder(L"bin\\x.dll"), L"WriteFile " + InFolder(L"a.dll"),
                                                 L"WriteFile " + InFolder(L"setup.exe")}));
}

// Whatever another process put in the folder's place is never followed,
// written through or reused.
TEST_F(ExtractPayloadTest, NothingInTheWayIsFollowedOrReused)
{
    // Each case forms the temporary folder, plants something at id 103's path and then extracts.
    // kVictim must keep its contents, and nothing new may appear under C:\Elsewhere.
    const std::wstring kVictim = L"C:\\Elsewhere\\victim.dll";
    const std::int32_t kFailed = static_cast<std::int32_t>(0x80004005);
    const struct {
        const char* what;
        const wchar_t* name;  // payload name of id 103
        std::function<void()> plant;  // just before the extraction
        std::int32_t status;
        std::wstring line;
    } cases[] = {
        {"link at the file's path", L"x.dll",
         [&]() { fileSystem.AddLink(InFolder(L"x.dll"), kVictim, false); }, kFailed,
         InFolder(L"x.dll") + L" exists and is not a plain file"},
        {"host link at the file's path", L"x.dll",
         [&]() { fileSystem.AddLink(InFolder(L"x.dll"), kVictim, false, true); }, kFailed,
         InFolder(L"x.dll") + L" exists and is not a plain file"},
        {"folder at the file's path", L"x.dll", [&]() { fileSystem.AddFolder(InFolder(L"x.dll")); },
         kFailed, InFolder(L"x.dll") + L" exists and is not a plain file"},
        {"file with a second name elsewhere", L"x.dll",
         [&]() {
             fileSystem.AddFile(InFolder(L"x.dll"), "linked");
             // otherName marks a plain file that has a second name elsewhere, so writing it would
             // also change that other name.
             fileSystem.nodes[FakeFileSystem::Key(InFolder(L"x.dll"))].otherName = true;
         },
         kFailed, InFolder(L"x.dll") + L" exists and is not a plain file"},
        {"planted sub-folder", L"bin\\x.dll", [&]() { fileSystem.AddFolder(InFolder(L"bin")); },
         kFailed, InFolder(L"bin") + L" exists already, not reused"},
        {"link as the sub-folder", L"bin\\x.dll",
         [&]() { fileSystem.AddLink(InFolder(L"bin"), L"C:\\Elsewhere"); }, kFailed,
         InFolder(L"bin") + L" exists already, not reused"},
        // info.xml of the information block is the run's own plain file.
        {"plain file of the run's", L"info.xml",
         [&]() { fileSystem.AddFile(InFolder(L"info.xml"), "<block/>"); }, 0,
         InFolder(L"info.xml") + L" written Ok"},
    };
    for (const auto& c : cases) {
        FreshWorld();
        fileSystem.AddFile(kVictim, "keep");
        AddPayload({{L"setup.exe", "p"}, {c.name, "payload"}});
        // The folder has to exist before plant() can put anything inside it.
        GetTempFolder(fileSystem);
        c.plant();
        std::wstring runTarget;
        EXPECT_EQ(Extract(runTarget), c.status) << c.what;
        EXPECT_EQ(fileSystem.Contents(kVictim), "keep") << c.what;
        EXPECT_TRUE(fileSystem.PathsUnder(L"C:\\Elsewhere") == std::vector<std::wstring>{kVictim}) << c.what;
        EXPECT_NE(LoggedText().find(c.line + L"\n"), std::wstring::npos) << c.what << "\n" << LoggedText();
        if (c.status == 0) {
            EXPECT_EQ(fileSystem.Contents(InFolder(c.name)), "payload") << c.what;
        }
    }
}

// Traversal, absolute, drive-relative, UNC, alternate-stream, empty or "." components, a trailing
// separator and forward-slash traversal are each refused while names are worked out. The run
// returns 0x80004005 without a single WriteFile call.
TEST_F(ExtractPayloadTest, NamesThatLeaveTheFolderAreAnIncorrectBuild)
{
    const wchar_t* unsafe[] = {L"..\\evil.dll",   L"bin\\..\\..\\evil.dll", L"C:\\Windows\\evil.dll",
                               L"\\evil.dll",     L"\\\\server\\share\\x", L"c:evil.dll",
                               L"x.txt:stream",   L"bin\\\\x.dll",         L"bin\\",
                               L".\\x.dll",       L"../evil.dll",          L"bin/../../evil.dll"};
    for (const wchar_t* name : unsafe) {
        FreshWorld();
        AddPayload({{L"setup.exe", "p"}, {name, "evil"}});

        std::wstring runTarget;
        EXPECT_EQ(Extract(runTarget), static_cast<std::int32_t>(0x80004005)) << name;
        EXPECT_NE(LoggedText().find(Format(L"Work Out FileName refused unsafe name '%s'\n", name)), std::wstring::npos)
            << name;
        // Never attached: not written, and not deleted by name later.
        for (const auto& resource : list)
            EXPECT_TRUE(resource->m_nId != 103 || resource->m_strName.empty()) << name;
        // No WriteFile for any id shows the refusal comes before the highest id (103) would be
        // written.
        EXPECT_EQ(std::count_if(fileSystem.journal.begin(), fileSystem.journal.end(),
                                [](const std::wstring& call) { return call.starts_with(L"WriteFile"); }),
                  0)
            << name;
    }
    // Dots inside a component, such as "a..b.txt" or "...txt", are allowed; only components that
    // are exactly "." or ".." are refused.
    for (const wchar_t* name : {L"bin\\x.dll", L"a..b.txt", L"...txt", L"dir.d\\x"})
        EXPECT_TRUE(IsSafePayloadName(name)) << name;
}

// The folder path is 43 characters. fits is 211 + 4 = 215 characters, giving a full path of 43 + 1
// + 215 = 259, and tooLong gives 260. The 260-character path is refused rather than shortened, and
// no file of the run is written.
TEST_F(ExtractPayloadTest, PayloadPathOverThePlatformLimitIsRefusedNotCut)
{
    // Folder path is 43 characters; 43 + 1 + 215 = 259 fits, 216 does not.
    const std::wstring fits = std::wstring(211, L'f') + L".dll";
    const std::wstring tooLong = std::wstring(212, L'g') + L".dll";
    ASSERT_EQ(InFolder(fits).size(), 259u);
    AddPayload({{L"setup.exe", "p"}, {fits, "f"}, {tooLong, "g"}});
    std::wstring runTarget;
    EXPECT_EQ(Extract(runTarget), static_cast<std::int32_t>(0x80004005));
    EXPECT_NE(LoggedText().find(InFolder(tooLong) + L" path too long\n"), std::wstring::npos);
    EXPECT_EQ(std::count_if(fileSystem.journal.begin(), fileSystem.journal.end(),
                            [](const std::wstring& call) { return call.starts_with(L"WriteFile"); }),
              0);

    // Only the resources are reset; the file system stays, so the second run writes into the same
    // folder.
    resources = FakeResourceStore();
    AddPayload({{L"setup.exe", "p"}, {fits, "f"}});
    EXPECT_EQ(Extract(runTarget), 0);
    EXPECT_TRUE(fileSystem.Exists(InFolder(fits)));
}

TEST_F(ExtractPayloadTest, ManifestIsReadInTheThreadsCodePage)
{
    // 0xE9 is "é" in the fake single-byte code page.
    resources.Add(102, "x");
    // The manifest bytes go through the fake code page, so the name on disk comes out as the wide
    // "é" form.
    resources.Add(101, "102*caf\xE9.txt*1");
    std::wstring runTarget;
    ASSERT_EQ(Extract(runTarget), 0);
    EXPECT_TRUE(fileSystem.Exists(InFolder(L"caf\u00e9.txt")));
}

}  // namespace

namespace {

// A build whose payload files are cabinets: each resource is a "cabinet" the
// fake decoder knows, decoding to the file's bytes.
class CompressedPayloadTest : public PayloadFixture {
protected:
    // Resources 102.. hold cabinets of the files; the manifest gives each
    // file's true size.
    void AddCompressedPayload(const std::vector<std::pair<std::wstring, std::string>>& files)
    {
        // The manifest lists each file's decoded size, not the cabinet's size; the names are
        // converted to ANSI at the end.
        std::wstring manifest;
        std::uint32_t id = 102;
        for (const auto& [name, bytes] : files) {
            // The cabinet text includes the name's first character and the id, for example
            // "cabinet of S102" for Setup.exe, so each resource differs. The cast keeps only the
            // low byte of that wide character.
            const std::string cabinet = "cabinet of " + std::string(1, static_cast<char>(name[0])) + std::to_string(id);
            resources.Add(id, cabinet);
            // Registers the decoder's output for this cabinet as the file's bytes with error 0.
            cabinets.Add(Bytes(cabinet), {Bytes(bytes), 0});
            manifest += (manifest.empty() ? L"" : L"*") + std::to_wstring(id++) + L"*" + name + L"*" +
                        std::to_wstring(bytes.size());
        }
        resources.Add(101, codePage.ToAnsi(manifest));
    }

    static std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

    // Clears the list so each run starts empty. Setting sources.cabinets is what switches
    // extraction to decoding; Extract from the fixture leaves it unset.
    std::int32_t ExtractCompressed(std::wstring& runTarget)
    {
        list.clear();
        PayloadSources sources = Sources();
        sources.cabinets = &cabinets;
        return ExtractPayload(sources, kModule, list, runTarget);
    }
};

// One decode per file, three in all. The empty file decodes to 0 bytes and is still written.
TEST_F(CompressedPayloadTest, EveryFileIsDecodedAndWrittenWithTheManifestsSize)
{
    AddCompressedPayload({{L"Setup.exe", "MZ program"}, {L"data.bin", std::string(70000, 'd')}, {L"empty.txt", ""}});
    std::wstring runTarget;
    ASSERT_EQ(ExtractCompressed(runTarget), 0);
    EXPECT_EQ(runTarget, InFolder(L"setup.exe"));
    EXPECT_EQ(fileSystem.Contents(InFolder(L"setup.exe")), "MZ program");
    EXPECT_EQ(fileSystem.Contents(InFolder(L"data.bin")), std::string(70000, 'd'));
    EXPECT_EQ(fileSystem.Contents(InFolder(L"empty.txt")), "");
    EXPECT_EQ(cabinets.decodeCalls, 3);
    EXPECT_NE(LoggedText().find(InFolder(L"data.bin") + L" written Ok\n"), std::wstring::npos);
}

TEST_F(CompressedPayloadTest, StoredBuildNeverDecodes)
{
    // A payload file that is itself a cabinet is written as it is.
    AddCompressedPayload({{L"setup.exe", "program"}});
    // 15 is the length of "cabinet of s102", so the stored build writes the resource as it is and
    // passes the size check.
    resources.Add(101, "102*setup.exe*15");
    std::wstring runTarget;
    ASSERT_EQ(Extract(runTarget), 0);
    EXPECT_EQ(fileSystem.Contents(InFolder(L"setup.exe")), "cabinet of s102");
    EXPECT_EQ(cabinets.decodeCalls, 0);
}

// Each decoded block goes to the file as it comes: the file is never handed
// over whole, so no copy of it need be in memory.
TEST_F(CompressedPayloadTest, AFileIsWrittenABlockAtATime)
{
    // Each byte is i * 7 % 251, starting at 0, so the content varies and includes zero bytes.
    std::string large(200000, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 % 251);
    AddCompressedPayload({{L"setup.exe", large}});
    std::wstring runTarget;
    ASSERT_EQ(ExtractCompressed(runTarget), 0);
    EXPECT_EQ(fileSystem.Contents(InFolder(L"setup.exe")), large);
    // No single write is larger than the decoder's block size.
    EXPECT_EQ(fileSystem.largestPiece[InFolder(L"setup.exe")], FakeCabinetDecoder::kBlock);
}

// A write that fails on the way (a full disk) ends the run as a failed
// write, not as a corrupt file, and what was written goes again.
TEST_F(CompressedPayloadTest, AWriteFailingOnTheWayLeavesNoPartOfTheFile)
{
    // data.bin (103) is extracted first. Its short write returns 0x80004005, not the size-mismatch
    // status, and no "Decompress has failed" line is logged.
    AddCompressedPayload({{L"setup.exe", "program"}, {L"data.bin", std::string(70000, 'd')}});
    fileSystem.shortWrites.insert(FakeFileSystem::Key(InFolder(L"data.bin")));
    std::wstring runTarget;
    EXPECT_EQ(ExtractCompressed(runTarget), static_cast<std::int32_t>(0x80004005));
    EXPECT_FALSE(fileSystem.Exists(InFolder(L"data.bin")));
    EXPECT_EQ(LoggedText().find(L"Decompress has failed"), std::wstring::npos) << LoggedText();
    EXPECT_NE(LoggedText().find(L"Extract File data.bin 80004005\n"), std::wstring::npos) << LoggedText();
}

// Whatever goes wrong in decoding, no part of the file is left, the run ends
// with "a file is corrupt" and the files with lower ids are not touched.
TEST_F(CompressedPayloadTest, FileThatDoesNotDecodeToItsSizeIsNotLeft)
{
    // Each case uses a.exe (102), b.dll (103) and c.dll (104). c.dll is written first and kept,
    // b.dll fails and is removed, and a.exe is never reached.
    struct Case {
        const char* what;
        std::string manifestSize;  // for b.dll, whose true size is 5
        std::uint32_t decoderError;
        const wchar_t* decoderLine;  // "" when there is none
    } cases[] = {
        {"corrupt block", "5", FakeCabinetDecoder::kCorrupt, L"Decompress has failed, cabinet error 4"},
        {"not a cabinet", "5", 0xFFFF, L"Decompress has failed, cabinet error 2"},
        {"longer than the manifest says", "4", 0, L"Decompress has failed, cabinet error 8"},
        {"shorter than the manifest says", "6", 0, L""},
        {"negative size", "-5", 0, L""},
    };
    for (const Case& c : cases) {
        FreshWorld();
        cabinets = FakeCabinetDecoder();
        AddCompressedPayload({{L"a.exe", "program"}, {L"b.dll", "bytes"}, {L"c.dll", "c"}});
        resources.Add(101, "102*a.exe*7*103*b.dll*" + c.manifestSize + "*104*c.dll*1");
        // Replacing resource 103 with text that has no registered cabinet makes the decoder fail
        // on it.
        if (c.decoderError == 0xFFFF)
            resources.Add(103, "not a cabinet");
        else if (c.decoderError != 0)
            cabinets.Add(Bytes("cabinet of b103"), {Bytes("by"), c.decoderError});
        std::wstring runTarget;
        // Both decoder errors and size mismatches, larger or smaller, end with the same status.
        EXPECT_EQ(ExtractCompressed(runTarget), static_cast<std::int32_t>(0x80040167)) << c.what;
        EXPECT_FALSE(fileSystem.Exists(InFolder(L"b.dll"))) << c.what;
        EXPECT_FALSE(fileSystem.Exists(InFolder(L"a.exe"))) << c.what;
        EXPECT_EQ(fileSystem.Contents(InFolder(L"c.dll")), "c") << c.what;
        const std::wstring text = LoggedText();
        const std::wstring failed = InFolder(L"b.dll") + L" Write file has failed\n";
        ASSERT_NE(text.find(failed), std::wstring::npos) << c.what;
        // When the decoder reports an error, its line comes directly before the "Write file has
        // failed" line for the same path.
        if (*c.decoderLine)
            EXPECT_NE(text.find(InFolder(L"b.dll") + L" " + c.decoderLine + L"\n" + failed), std::wstring::npos)
                << c.what;
        else
            EXPECT_EQ(text.find(L"Decompress has failed"), std::wstring::npos) << c.what;
        EXPECT_NE(text.find(L"Extract File b.dll 80040167\n"), std::wstring::npos) << c.what;
    }
}

}  // namespace
