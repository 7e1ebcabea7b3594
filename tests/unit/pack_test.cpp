// vellox-pack as a whole: a stub with the bootstrapper's resources packed
// with a payload and a configuration, read back with the bootstrapper's own
// manifest parser; and every bad input refused with its message and exit
// code, leaving no output behind.
#include "pack_options.h"
#include "packer.h"
#include "payload_names.h"
#include "payload/manifest.h"
#include "pe_fixture.h"
#include "pe_resources.h"
#include "stub_resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace payload_tool;
using namespace pe_fixture;

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string instead
// of an error.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The resources the bootstrapper carries besides payload and configuration.
ResourceTree StubTree()
{
    // Starts from the fixture image's resources and adds what a real stub carries, so the packer
    // accepts the image as a stub (the bare image is refused below) and the tests can see which
    // resources survive packing.
    ResourceTree tree = ReadResources(BuildImage());
    std::map<std::uint16_t, std::u16string> messages;
    // Messages 101 to 137 get placeholder texts named by their id, so a kept stub string such as
    // 'message 137' can be told apart from one the packer wrote.
    for (std::uint16_t id = 101; id <= 137; ++id) {
        if (id != 103)  // the required megabytes, part of the build configuration
            messages[id] = U16("message " + std::to_string(id));
    }
    SetStrings(tree, messages);
    // A placeholder dialog with id 100, whose bytes only need to come through packing unchanged.
    tree[ResourceKey::Id(ResourceType::kDialog)][ResourceKey::Id(100)][0x409] = ResourceData{"dialog", 0};
    // A group-icon resource in the standard layout: a six-byte header with type 1 at offset 2 and
    // count 1 at offset 4, then one fourteen-byte entry whose icon id, at offset 12 of the entry,
    // is 1, pointing at the icon below.
    std::string group(6 + 14, '\0');
    Put16(group, 2, 1);
    Put16(group, 4, 1);
    Put16(group, 6 + 12, 1);
    tree[ResourceKey::Id(ResourceType::kGroupIcon)][ResourceKey::Id(128)][0x409] = ResourceData{group, 0};
    // The icon that --icon is expected to replace; without --icon it must survive, as the
    // whole-tree comparison in the first test checks.
    tree[ResourceKey::Id(ResourceType::kIcon)][ResourceKey::Id(1)][0x409] = ResourceData{"old icon", 0};
    return tree;
}

class PackTest : public ::testing::Test {
protected:
    // Each test process works in its own folder named by its process id, so parallel runs do not
    // share files; leftovers from an earlier run with the same id are removed first.
    PackTest() : m_root(fs::temp_directory_path() / ("vellox_pack_" + std::to_string(::getpid())))
    {
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        // The stub is the fixture image with StubTree's resources written into it, saved where
        // --stub can name it.
        m_stub = Write("stub.exe", ReplaceResources(BuildImage(), StubTree(), 0));
        // The default payload is a 13-byte program, a 16-byte configuration file and a 3000-byte
        // library in a sub-folder; the manifests below repeat these sizes.
        Write("pay/Setup.exe", "program bytes");
        Write("pay/setup.exe.config", "<configuration/>");
        Write("pay/bin/Lib.dll", std::string(3000, 'L'));
    }
    // Removes the whole test folder, outputs included, also after an ASSERT has ended a test
    // early.
    ~PackTest() override { fs::remove_all(m_root); }

    // Creates the parent folders, writes the bytes under the test folder and returns the full
    // path; relative may hold '/' between folders.
    fs::path Write(const std::string& relative, const std::string& bytes)
    {
        const fs::path path = m_root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The smallest argument list that packs the default payload folder; output names a file in the
    // test folder, and every other option keeps its default.
    std::vector<std::string> FolderArguments(const std::string& output = "out.exe") const
    {
        return {"--stub", m_stub.string(), "--output", (m_root / output).string(), "--payload-dir",
                (m_root / "pay").string(), "--program", "Setup.exe"};
    }

    // Runs the packer in this process and keeps what it printed in m_strOut and m_strError. epoch
    // is handed on as the build time, whose refusal at the end of the file names
    // SOURCE_DATE_EPOCH; null passes none.
    int Pack(std::vector<std::string> arguments, const char* epoch = nullptr)
    {
        std::ostringstream out;
        std::ostringstream error;
        const int code = RunPack(arguments, epoch, out, error);
        m_strOut = out.str();
        m_strError = error.str();
        return code;
    }

    fs::path m_root;
    fs::path m_stub;
    std::string m_strOut;
    std::string m_strError;
};

TEST_F(PackTest, PacksPayloadAndConfigurationAndKeepsTheStubsResources)
{
    auto arguments = FolderArguments();
    // Each configurable text gets a value other than its default. The product name is UTF-8 with a
    // two-byte é, which must arrive as the single UTF-16 character checked below.
    for (const std::string option : {"--product-name", "Caf\xc3\xa9 Suite", "--required-mb", "800", "--net-levels",
                                     "0,0,-1,-,0,-,2", "--admin-check", "0", "--program-name", "Full",
                                     "--processor-mode", "Any", "--compression", "none"})
        arguments.push_back(option);
    ASSERT_EQ(Pack(arguments), 0) << m_strError;
    EXPECT_EQ(m_strError, "");
    const std::string image = ReadFile(m_root / "out.exe");
    ResourceTree tree = ReadResources(image);

    const ResourceNames& payload = tree.at(ResourceKey::Name(kPayloadType));
    // With --compression none the payload resources hold each file's bytes as they are, so they
    // can be compared directly.
    const std::string manifest = payload.at(ResourceKey::Id(101)).at(0x409).bytes;
    // The manifest lists id*name*size for each file. Ids count up from 102 in the byte order of
    // the names, where upper-case 'S' sorts before 'b' and 'b' before lower-case 's'. Sizes are
    // the file lengths 13, 3000 and 16, and a sub-folder is joined with a backslash.
    EXPECT_EQ(manifest, "102*Setup.exe*13*103*bin\\Lib.dll*3000*104*setup.exe.config*16");
    CResourceFileMap map;
    // The bootstrapper's own parser must read this text as three entries, so the packer and the
    // run agree on the format.
    ParseManifest(std::wstring(manifest.begin(), manifest.end()), map);
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(payload.at(ResourceKey::Id(102)).at(0x409).bytes, "program bytes");
    EXPECT_EQ(payload.at(ResourceKey::Id(103)).at(0x409).bytes, std::string(3000, 'L'));
    EXPECT_EQ(payload.at(ResourceKey::Id(104)).at(0x409).bytes, "<configuration/>");
    // Four resources: the manifest at 101 and the three files.
    EXPECT_EQ(payload.size(), 4u);

    const auto strings = ReadStringTable(tree);
    // net-levels 0,0,-1,-,0,-,2 spreads over ids 138 to 144, one per value: 138=0, 139=0, 140=-1,
    // 142=0 and 144=2. Each '-' leaves its id, 141 or 143, unwritten.
    const std::map<std::uint16_t, std::u16string> configured = {
        {0, U16("Any")},  {1, u"Caf\u00e9 Suite"}, {103, U16("800")}, {138, U16("0")}, {139, U16("0")},
        {140, U16("-1")}, {142, U16("0")},         {144, U16("2")},   {145, U16("0")}, {201, U16("Full")}};
    for (const auto& [id, text] : configured)
        EXPECT_EQ(strings.at(id), text) << id;
    EXPECT_FALSE(strings.contains(141));
    EXPECT_FALSE(strings.contains(143));
    EXPECT_FALSE(strings.contains(202));  // stored files: no compression entry
    // A stub message that no option touches keeps its text.
    EXPECT_EQ(strings.at(137), U16("message 137"));

    // Remove what the pack added: the rest is the stub's tree unchanged.
    tree.erase(ResourceKey::Name(kPayloadType));
    // Laying the configured strings over the stub's own table must give the packed table exactly,
    // so the packer changed and added no other string.
    const ResourceTree stub = ReadResources(ReadFile(m_stub));
    auto stubStrings = ReadStringTable(stub);
    for (const auto& [id, text] : configured)
        stubStrings[id] = text;
    EXPECT_EQ(ReadStringTable(tree), stubStrings);
    // With both string tables and the payload gone, every other resource, the dialog and both icon
    // resources included, must equal the stub's.
    tree.erase(ResourceKey::Id(ResourceType::kString));
    ResourceTree stubRest = stub;
    stubRest.erase(ResourceKey::Id(ResourceType::kString));
    EXPECT_EQ(tree, stubRest);
    // The header checksum is recomputed after the resources change, so it equals a fresh
    // computation over the output.
    EXPECT_EQ(Get32(image, kChecksumAt), ComputeImageChecksum(image));
}

TEST_F(PackTest, DefaultsAreTheSystemsOwnBuild)
{
    // With no configuration options the defaults are written. 141 is 0 while 143 and 144 stay
    // unwritten, and 145 is 1.
    ASSERT_EQ(Pack(FolderArguments()), 0) << m_strError;
    const auto strings = ReadStringTable(ReadResources(ReadFile(m_root / "out.exe")));
    const std::map<std::uint16_t, std::u16string> expected = {
        {0, U16("x86")},  {1, U16("Corvane")}, {103, U16("500")}, {138, U16("0")}, {139, U16("0")},
        {140, U16("0")}, {141, U16("0")},     {142, U16("0")},   {145, U16("1")}, {201, U16("Mini")}};
    for (const auto& [id, text] : expected)
        EXPECT_EQ(strings.at(id), text) << id;
    EXPECT_FALSE(strings.contains(143));
    EXPECT_FALSE(strings.contains(144));
}

TEST_F(PackTest, PayloadFilesAreCabinetsByDefaultAndTheConfigurationSaysSo)
{
    // An empty file checks that a cabinet is made even for zero bytes and that the manifest still
    // records size 0.
    Write("pay/empty.txt", "");
    ASSERT_EQ(Pack(FolderArguments()), 0) << m_strError;
    const ResourceTree tree = ReadResources(ReadFile(m_root / "out.exe"));
    // Under the default compression the string table gains id 202, naming the method the payload
    // files use.
    EXPECT_EQ(ReadStringTable(tree).at(202), U16("MSZIP"));
    const ResourceNames& payload = tree.at(ResourceKey::Name(kPayloadType));
    // The manifest stays text; every file is a cabinet of its bytes.
    EXPECT_EQ(payload.at(ResourceKey::Id(101)).at(0x409).bytes,
              "102*Setup.exe*13*103*bin\\Lib.dll*3000*104*empty.txt*0*105*setup.exe.config*16");
    const std::pair<int, std::string> files[] = {
        {102, "program bytes"}, {103, std::string(3000, 'L')}, {104, ""}, {105, "<configuration/>"}};
    for (const auto& [id, bytes] : files) {
        const std::string& cabinet = payload.at(ResourceKey::Id(static_cast<std::uint16_t>(id))).at(0x409).bytes;
        // Every cabinet starts with the MSCF signature. The extraction below runs only where the
        // cabextract tool is installed, so the test still passes without it.
        ASSERT_EQ(cabinet.substr(0, 4), "MSCF") << id;
        if (std::system("command -v cabextract >/dev/null 2>&1") != 0)
            continue;
        // Each cabinet is extracted into its own folder, which must then hold exactly one file
        // with the original bytes.
        const fs::path file = Write("cab/" + std::to_string(id) + ".cab", cabinet);
        const fs::path out = m_root / ("cab/" + std::to_string(id));
        ASSERT_EQ(std::system(("cabextract -q -d '" + out.string() + "' '" + file.string() + "'").c_str()), 0) << id;
        ASSERT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1) << id;
        EXPECT_EQ(ReadFile(fs::directory_iterator(out)->path()), bytes) << id;
    }

    // "none" gives exactly the stored bootstrapper; anything else is refused.
    ASSERT_EQ(Pack(FolderArguments("stored.exe")), 0) << m_strError;
    // stored.exe was just written with cabinets; packing again with none overwrites it, so the
    // checks below read the stored output.
    auto stored = FolderArguments("stored.exe");
    stored.insert(stored.end(), {"--compression", "none"});
    ASSERT_EQ(Pack(stored), 0) << m_strError;
    const ResourceTree storedTree = ReadResources(ReadFile(m_root / "stored.exe"));
    EXPECT_EQ(storedTree.at(ResourceKey::Name(kPayloadType)).at(ResourceKey::Id(102)).at(0x409).bytes,
              "program bytes");
    // A stored payload writes no compression entry at 202.
    EXPECT_FALSE(ReadStringTable(storedTree).contains(202));
    auto wrong = FolderArguments("wrong.exe");
    wrong.insert(wrong.end(), {"--compression", "zip"});
    // An unknown method is an option error, exit code 2, and leaves no output file behind.
    EXPECT_EQ(Pack(wrong), 2);
    EXPECT_NE(m_strError.find("compression must be mszip or none"), std::string::npos) << m_strError;
    EXPECT_FALSE(fs::exists(m_root / "wrong.exe"));
}

TEST_F(PackTest, ConfigFileGivesTheSameKeysAndOptionsWin)
{
    // The configuration names its files relative to its own folder: the stub as ../stub.exe and
    // the sources under files/.
    Write("conf/files/a.exe", "A");
    Write("conf/files/b.dat", "BB");
    // Each entry holds id, name and source separated by '|'. In net-levels each "-" leaves its
    // level unwritten, so 140 and 141 get nothing here.
    const fs::path config = Write("conf/product.toml", R"(
stub = "../stub.exe"
output = "../from-config.exe"
entries = ["102|a.exe|files/a.exe|", "103|b.dat|files/b.dat|"]
product-name = "From File"
required-mb = 1200
net-levels = [0, 0, "-", "-", 1, "-", "-"]
program-name = "File"
)");
    // The command line also gives a program name, and the option wins over the file's 'File'.
    ASSERT_EQ(Pack({"--config", config.string(), "--program-name", "Option"}), 0) << m_strError;
    const ResourceTree tree = ReadResources(ReadFile(m_root / "from-config.exe"));
    EXPECT_EQ(tree.at(ResourceKey::Name(kPayloadType)).at(ResourceKey::Id(101)).at(0x409).bytes,
              "102*a.exe*1*103*b.dat*2");
    const auto strings = ReadStringTable(tree);
    EXPECT_EQ(strings.at(1), U16("From File"));
    EXPECT_EQ(strings.at(103), U16("1200"));
    // The fifth level, 1, lands at 142, which is 138 plus four.
    EXPECT_EQ(strings.at(142), U16("1"));
    EXPECT_FALSE(strings.contains(140));
    EXPECT_EQ(strings.at(201), U16("Option"));

    // --entry on the command line replaces the file's entries.
    ASSERT_EQ(Pack({"--config", config.string(), "--entry",
                    "102|only.exe|" + (m_root / "conf/files/a.exe").string() + "|"}),
              0)
        << m_strError;
    // The single command-line entry replaces both file entries, so the manifest names only
    // only.exe, with a size of 1 byte.
    EXPECT_EQ(ReadResources(ReadFile(m_root / "from-config.exe"))
                  .at(ResourceKey::Name(kPayloadType))
                  .at(ResourceKey::Id(101))
                  .at(0x409)
                  .bytes,
              "102*only.exe*1");
}

TEST_F(PackTest, SameInputsGiveTheSameBytes)
{
    // Two runs without an epoch must match byte for byte, and so must two runs with the same
    // epoch. The epoch pair differs from the first pair because the epoch is written as the
    // resource directory's time stamp, four bytes into the resource section.
    ASSERT_EQ(Pack(FolderArguments("one.exe")), 0) << m_strError;
    ASSERT_EQ(Pack(FolderArguments("two.exe")), 0) << m_strError;
    ASSERT_EQ(Pack(FolderArguments("epoch1.exe"), "1700000000"), 0) << m_strError;
    ASSERT_EQ(Pack(FolderArguments("epoch2.exe"), "1700000000"), 0) << m_strError;
    const std::string one = ReadFile(m_root / "one.exe");
    EXPECT_EQ(ReadFile(m_root / "two.exe"), one);
    const std::string epoch = ReadFile(m_root / "epoch1.exe");
    EXPECT_EQ(ReadFile(m_root / "epoch2.exe"), epoch);
    EXPECT_NE(epoch, one);
    EXPECT_EQ(Get32(epoch, kResourceRaw + 4), 1700000000u);
}

TEST_F(PackTest, IconAndInformationBlock)
{
    // An .ico file in its standard layout: a six-byte header with type 1 and one image, then a
    // sixteen-byte entry. The entry's size field, at offset 8, is the bitmap's 44 bytes, and its
    // offset field, at 12, is 22, the end of header plus entry, where the bitmap is appended.
    std::string ico(6 + 16, '\0');
    Put16(ico, 2, 1);
    Put16(ico, 4, 1);
    // The image's first four bytes, 40, are the size field of a bitmap header; the remaining bytes
    // are filler.
    std::string bitmap(44, 'i');
    Put32(bitmap, 0, 40);
    Put32(ico, 6 + 8, static_cast<std::uint32_t>(bitmap.size()));
    Put32(ico, 6 + 12, static_cast<std::uint32_t>(ico.size()));
    ico += bitmap;
    auto arguments = FolderArguments();
    arguments.insert(arguments.end(), {"--icon", Write("product.ico", ico).string(), "--info-block",
                                       Write("info.xml", "<info/>").string()});
    ASSERT_EQ(Pack(arguments), 0) << m_strError;
    const std::string image = ReadFile(m_root / "out.exe");
    // Only the image bytes, without the file's header and entry, become the icon resource with id
    // 1, replacing the stub's old icon.
    EXPECT_EQ(ReadResources(image).at(ResourceKey::Id(ResourceType::kIcon)).at(ResourceKey::Id(1)).at(0x409).bytes,
              bitmap);
    // The information file is appended to the image as the marker text, the file's seven bytes and
    // six zero bytes, 17 in all. The checksum must still match one computed over the file with
    // that tail.
    EXPECT_EQ(image.substr(image.size() - 17), std::string("MRDC<info/>") + std::string(6, '\0'));
    EXPECT_EQ(Get32(image, kChecksumAt), ComputeImageChecksum(image));
}

TEST_F(PackTest, PayloadsMadeToBeRefusedNeedTheirOwnOptions)
{
    // The bootstrapper's own tests need payloads it must refuse at run time;
    // each takes an option that says so, on the command line or in the file.
    const fs::path small = Write("small.bin", "x");
    const fs::path notes = Write("notes.txt", "notes");
    // A hand-written manifest that names missing.dll, a file the payload does not carry.
    const fs::path hand = Write("hand.txt", "102*a.exe*1*103*missing.dll*4");
    // A name that climbs out of the folder, accepted only with --allow-unsafe-names.
    const std::string unsafe = "103|..\\escaped.dll|" + small.string() + "|";
    const std::string program = "102|a.exe|" + small.string() + "|";
    // The same choices given in a configuration file; its relative sources are found next to the
    // file, in the test folder.
    Write("flags.toml", "entries = [\"102|a.exe|small.bin|\", \"103|..\\\\escaped.dll|small.bin|\"]\n"
                        "named = [\"NOTES|notes.txt\"]\nallow-unsafe-names = true\n");
    // manifest is the text expected at resource 101; named says whether a resource named NOTES
    // must exist.
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::optional<std::string> manifest;  // resource 101; none when left out
        bool named;
    } cases[] = {
        {"unsafe name allowed", {"--entry", program, "--entry", unsafe, "--allow-unsafe-names"},
         "102*a.exe*1*103*..\\escaped.dll*1", false},
        {"no manifest", {"--entry", program, "--no-manifest"}, std::nullopt, false},
        {"manifest text verbatim", {"--entry", program, "--manifest-text", hand.string()},
         "102*a.exe*1*103*missing.dll*4", false},
        {"string-named resource", {"--entry", program, "--named", "NOTES|" + notes.string()}, "102*a.exe*1", true},
        {"all from the file", {"--config", (m_root / "flags.toml").string()}, "102*a.exe*1*103*..\\escaped.dll*1",
         true},
    };
    for (const auto& item : cases) {
        // Stored, so that the resources read back as the files.
        std::vector<std::string> arguments = {"--stub", m_stub.string(), "--output", (m_root / "out.exe").string(),
                                              "--compression", "none"};
        arguments.insert(arguments.end(), item.arguments.begin(), item.arguments.end());
        ASSERT_EQ(Pack(arguments), 0) << item.what << ": " << m_strError;
        const ResourceNames payload = ReadResources(ReadFile(m_root / "out.exe")).at(ResourceKey::Name(kPayloadType));
        const auto manifest = payload.find(ResourceKey::Id(101));
        // With --no-manifest the payload has no resource 101; every other case checks the text
        // against what its options asked for.
        if (item.manifest) {
            ASSERT_NE(manifest, payload.end()) << item.what;
            EXPECT_EQ(manifest->second.at(0x409).bytes, *item.manifest) << item.what;
        } else {
            EXPECT_EQ(manifest, payload.end()) << item.what;
        }
        // In every case the program resource holds small.bin's single byte.
        EXPECT_EQ(payload.at(ResourceKey::Id(102)).at(0x409).bytes, "x") << item.what;
        EXPECT_EQ(payload.contains(ResourceKey::Name(u"NOTES")), item.named) << item.what;
        if (item.named) {
            EXPECT_EQ(payload.at(ResourceKey::Name(u"NOTES")).at(0x409).bytes, "notes") << item.what;
        }
        // Each case removes its output, so the next case cannot pass on a stale file.
        fs::remove(m_root / "out.exe");
    }

    // Without its option the same input is refused, and the options are no
    // way around the other checks.
    Write("yes.toml", "entries = [\"102|a.exe|small.bin|\"]\nno-manifest = \"yes\"\n");
    // Exit code 1 marks an input the packer will not carry; code 2 marks options that are wrong in
    // themselves, such as both manifest options at once.
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int code;
        const char* message;
    } refused[] = {
        {"unsafe name", {"--entry", program, "--entry", unsafe}, 1, "would leave the temporary folder"},
        {"star despite the option", {"--entry", "102|a*.exe|" + small.string() + "|", "--allow-unsafe-names"}, 1,
         "printable ASCII without '*'"},
        {"both manifest options", {"--entry", program, "--no-manifest", "--manifest-text", hand.string()}, 2,
         "exclude each other"},
        {"flag not a boolean in the file", {"--config", (m_root / "yes.toml").string()}, 2,
         "no-manifest must be true or false"},
        {"two resources of one name",
         {"--entry", program, "--named", "NOTES|" + notes.string(), "--named", "NOTES|" + small.string()}, 1,
         "two resources named NOTES"},
        {"two resources of one id", {"--entry", program, "--entry", "102|b.exe|" + notes.string() + "|"}, 1,
         "two resources with id 102"},
    };
    for (const auto& item : refused) {
        std::vector<std::string> arguments = {"--stub", m_stub.string(), "--output", (m_root / "out.exe").string()};
        arguments.insert(arguments.end(), item.arguments.begin(), item.arguments.end());
        // The unsafe-name option lifts only the climbing-out check: a '*' is still refused and
        // duplicate ids or names still fail.
        EXPECT_EQ(Pack(arguments), item.code) << item.what << ": " << m_strError;
        EXPECT_NE(m_strError.find(item.message), std::string::npos) << item.what << ": " << m_strError;
        // No refusal may leave an output file.
        EXPECT_FALSE(fs::exists(m_root / "out.exe")) << item.what;
    }
}

TEST_F(PackTest, ConfigurationTextAsTheBootstrapperReadsIt)
{
    const struct {
        const char* option;
        const char* value;
        std::uint16_t id;
        const char* refusal;  // empty: written as given
    } cases[] = {
        {"--processor-mode", "X64", 0, ""},
        {"--processor-mode", "X32ONLY", 0, ""},
        {"--processor-mode", "any", 0, ""},
        {"--processor-mode", "amd64", 0, "not 'amd64': the bootstrapper would treat it as Any"},
        {"--processor-mode", "x86 ", 0, "not 'x86 ': the bootstrapper would treat it as Any"},
        {"--admin-check", "00", 145, "not '00': the bootstrapper keeps the administrator check on for anything but exactly 0"},
        {"--admin-check", "off", 145, "not 'off': the bootstrapper keeps the administrator check on"},
        {"--required-mb", "500MB", 103, "not '500MB': the bootstrapper would read it as 500"},
        {"--required-mb", "1e3", 103, "not '1e3': the bootstrapper would read it as 1"},
        {"--net-levels", "0 0 0 0 0 - sp1", 144, "not 'sp1': the bootstrapper would read it as 0"},
    };
    // Each value is tried with and without --allow-any-config. Without it, a case that has a
    // refusal must exit with 2 and write nothing; with it, every value is packed.
    for (const auto& c : cases) {
        for (const bool allowAny : {false, true}) {
            auto arguments = FolderArguments();
            arguments.insert(arguments.end(), {c.option, c.value});
            if (allowAny)
                arguments.push_back("--allow-any-config");
            const bool refused = !allowAny && *c.refusal;
            ASSERT_EQ(Pack(arguments), refused ? 2 : 0) << c.value << " " << allowAny << ": " << m_strError;
            if (refused) {
                EXPECT_NE(m_strError.find(c.refusal), std::string::npos) << m_strError;
                EXPECT_FALSE(fs::exists(m_root / "out.exe")) << c.value;
                continue;
            }
            // For net-levels only the last blank-separated value is stored at 144, so '0 0 0 0 0 -
            // sp1' writes 'sp1'. Without a blank, rfind gives npos and npos plus one wraps to 0,
            // keeping the whole text. Other ids compare against the value itself, so 'x86 ' keeps
            // its blank.
            const std::string written = std::string(c.value).substr(std::string(c.value).rfind(' ') + 1);
            EXPECT_EQ(ReadStringTable(ReadResources(ReadFile(m_root / "out.exe"))).at(c.id),
                      U16(c.id == 144 ? written : c.value))
                << c.value;
            fs::remove(m_root / "out.exe");
        }
    }
    // The escape in a configuration file.
    const fs::path config = Write("any.toml", "admin-check = \"00\"\nallow-any-config = true\n");
    // allow-any-config in the file lifts the check just as the option does, so '00' is written to
    // 145 as given.
    auto arguments = FolderArguments();
    arguments.insert(arguments.end(), {"--config", config.string()});
    ASSERT_EQ(Pack(arguments), 0) << m_strError;
    EXPECT_EQ(ReadStringTable(ReadResources(ReadFile(m_root / "out.exe"))).at(145), U16("00"));
}

TEST_F(PackTest, NamesTheRunCannotCarryAreRefused)
{
    // Each case: a payload folder with the program and one more file.
    const std::string longFolder(100, 'd');
    const struct {
        const char* what;
        std::string file;  // relative, '/' between folders
        const char* message;  // empty: packed
    } cases[] = {
        {"question mark", "a?.txt", "cannot hold ('?'"},
        {"quote", "a\"b.txt", "cannot hold ('\"'"},
        {"less than", "a<b.txt", "cannot hold ('<'"},
        {"greater than", "a>b.txt", "cannot hold ('>'"},
        {"bar", "a|b.txt", "cannot hold ('|'"},
        {"colon", "a:b.txt", "would leave the temporary folder"},
        {"trailing dot", "data.txt.", "ending in a dot or blank, which Windows drops ('data.txt.')"},
        {"trailing blank", "data.txt ", "ending in a dot or blank, which Windows drops ('data.txt ')"},
        {"folder with a trailing dot", "bin./x.dll", "ending in a dot or blank, which Windows drops ('bin.')"},
        {"device", "CON", "reads as a device"},
        {"device with an extension", "nul.txt", "reads as a device"},
        {"device in lower case", "aux.dll", "reads as a device"},
        {"numbered device", "COM1.dat", "reads as a device"},
        {"last printer", "lpt9.log", "reads as a device"},
        {"device as a folder", "Prn/readme.txt", "reads as a device"},
        {"device with a blank before the extension", "nul .txt", "reads as a device"},
        {"name too long for any base", longFolder + "/" + std::string(117, 'f'), "218 characters long, more than the 217"},
        {"short alias of another name", "LONGFI~1.DAT", "LONGFI~1.DAT can be the short (8.3) name Windows gives longfilename1.dat"},
        {"short alias of a folder", "LONGFO~1/x.txt", "LONGFO~1 can be the short (8.3) name Windows gives longfolder"},
        // What is still packed:
        {"longest name", longFolder + "/" + std::string(116, 'f'), ""},
        {"not a device", "console.txt", ""},
        {"COM0 is no device", "com0.txt", ""},
        {"tilde of no other name", "DATA~1.TXT", ""},
        {"dot inside", "a.b.c.txt", ""},
    };
    // Each case rebuilds the folder from nothing. longfilename1.dat and longfolder are always
    // present, so the short-alias cases have a long name to clash with.
    for (const auto& item : cases) {
        const fs::path folder = m_root / "names";
        fs::remove_all(folder);
        Write("names/Setup.exe", "p");
        Write("names/longfilename1.dat", "long");
        Write("names/longfolder/y.txt", "y");
        // In the long-name cases the relative name is 100 + 1 + 117 = 218 characters, one over the
        // 217 allowed; with 116 it is exactly 217 and is packed.
        Write("names/" + item.file, "x");
        const int code = Pack({"--stub", m_stub.string(), "--output", (m_root / "out.exe").string(), "--payload-dir",
                               folder.string(), "--program", "Setup.exe"});
        if (std::string(item.message).empty()) {
            EXPECT_EQ(code, 0) << item.what << ": " << m_strError;
            EXPECT_TRUE(fs::exists(m_root / "out.exe")) << item.what;
        } else {
            // A refused name is an input error, exit code 1, reported on exactly one line with no
            // output file.
            EXPECT_EQ(code, 1) << item.what;
            EXPECT_NE(m_strError.find(item.message), std::string::npos) << item.what << ": " << m_strError;
            EXPECT_EQ(std::count(m_strError.begin(), m_strError.end(), '\n'), 1) << item.what << ": " << m_strError;
            EXPECT_FALSE(fs::exists(m_root / "out.exe")) << item.what;
        }
        fs::remove(m_root / "out.exe");
        // No temporary file of the pack may be left in the test folder, whether the pack succeeded
        // or not.
        for (const auto& file : fs::directory_iterator(m_root))
            EXPECT_EQ(file.path().string().find(".pack-tmp"), std::string::npos) << item.what << ": " << file.path();
    }

    // The same rules for --entry names; the bootstrapper's own tests may
    // still carry such names.
    const fs::path small = Write("small.bin", "x");
    // A device name given through --entry is refused the same way, with the name shown as written,
    // backslash included.
    const std::vector<std::string> device = {"--stub", m_stub.string(), "--output", (m_root / "out.exe").string(),
                                             "--entry", "102|a.exe|" + small.string() + "|",
                                             "--entry", "103|bin\\COM1.dat|" + small.string() + "|"};
    EXPECT_EQ(Pack(device), 1);
    EXPECT_NE(m_strError.find("payload file name bin\\COM1.dat has a part Windows reads as a device"), std::string::npos)
        << m_strError;
    // --allow-unsafe-names lets the same entry through, for payloads the run is meant to refuse.
    auto allowed = device;
    allowed.push_back("--allow-unsafe-names");
    EXPECT_EQ(Pack(allowed), 0) << m_strError;
}

TEST(ShortAlias, FollowsHowWindowsFormsShortNames)
{
    const struct {
        const char* alias;
        const char* name;
        bool clash;
    } cases[] = {
        {"LONGFI~1.DAT", "longfilename1.dat", true},
        {"longfi~2.dat", "LongFileName1.dat", true},
        {"LONGFI~1.DAT", "longfilename1.data", true},        // the extension's first three characters
        {"MYDOCU~1.TXT", "my documents.txt", true},          // blanks dropped
        {"ABCDE~12.TXT", "abcdefghij.txt", true},            // five characters before a two-digit number
        {"AB12CD~5.TXT", "abcdefghij.txt", true},            // the hashed form
        {"A_B_CD~1", "a+b=cdefgh", true},                    // characters a short name cannot hold become '_'
        {"LONGFI~1.DAT", "longfilename1.txt", false},        // another extension
        {"DATA~1.TXT", "database file.txt", false},          // Windows would keep six characters
        {"READ~1.TXT", "readme.txt", false},                 // a valid short name gets no alias
        {"LONGFI~0.DAT", "longfilename1.dat", false},        // no alias is numbered 0
        {"LONGFILE.DAT", "longfilename1.dat", false},        // no tilde
        {"ABXYZW~5.TXT", "abcdefghij.txt", false},           // not hexadecimal
    };
    // CouldBeShortAliasOf says whether alias could be a short name Windows forms for name. The
    // packer's refusal of LONGFI~1.DAT beside longfilename1.dat above rests on the same rule.
    for (const auto& c : cases)
        EXPECT_EQ(CouldBeShortAliasOf(c.alias, c.name), c.clash) << c.alias << " / " << c.name;
}

TEST_F(PackTest, LinkedSubFolderAndPlantedTemporaryLink)
{
    Write("linked/Setup.exe", "p");
    Write("elsewhere/data.bin", "d");
    // A symbolic link to a folder inside the payload folder is refused, not followed, and nothing
    // is written.
    fs::create_directory_symlink(m_root / "elsewhere", m_root / "linked" / "sub");
    EXPECT_EQ(Pack({"--stub", m_stub.string(), "--output", (m_root / "out.exe").string(), "--payload-dir",
                    (m_root / "linked").string(), "--program", "Setup.exe"}),
              1);
    EXPECT_NE(m_strError.find("payload sub-folder is a symbolic link, which is not followed (copy the folder in "
                              "instead): sub"),
              std::string::npos)
        << m_strError;
    EXPECT_FALSE(fs::exists(m_root / "out.exe"));

    // A linked file is packed as the file it leads to; a broken link is refused.
    fs::remove(m_root / "linked" / "sub");
    // A link to a file is packed with the target's byte 'd' at 103, since data.bin sorts after
    // Setup.exe, which takes 102.
    fs::create_symlink(m_root / "elsewhere" / "data.bin", m_root / "linked" / "data.bin");
    EXPECT_EQ(Pack({"--stub", m_stub.string(), "--output", (m_root / "out.exe").string(), "--payload-dir",
                    (m_root / "linked").string(), "--program", "Setup.exe", "--compression", "none"}),
              0)
        << m_strError;
    EXPECT_EQ(ReadResources(ReadFile(m_root / "out.exe")).at(ResourceKey::Name(kPayloadType)).at(ResourceKey::Id(103)).at(0x409).bytes,
              "d");
    fs::remove(m_root / "out.exe");
    // A link that leads nowhere is refused as neither a file nor a folder.
    fs::create_symlink(m_root / "nowhere", m_root / "linked" / "gone.bin");
    EXPECT_EQ(Pack({"--stub", m_stub.string(), "--output", (m_root / "out.exe").string(), "--payload-dir",
                    (m_root / "linked").string(), "--program", "Setup.exe"}),
              1);
    EXPECT_NE(m_strError.find("neither a file nor a folder (a broken link, a device or a pipe): gone.bin"),
              std::string::npos)
        << m_strError;

    // A link planted under the old fixed temporary name is neither followed
    // nor replaced.
    const fs::path victim = Write("victim.txt", "keep me");
    // A symbolic link already sitting at out.exe.pack-tmp, pointing at a file that must keep its
    // text.
    fs::create_symlink(victim, m_root / "out.exe.pack-tmp");
    ASSERT_EQ(Pack(FolderArguments()), 0) << m_strError;
    // The victim keeps its text, the link still points at it, and out.exe is a real file starting
    // with MZ. The only name beginning with out.exe.pack-tmp is the planted link, so the pack
    // wrote its temporary file elsewhere and left none behind.
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_TRUE(fs::is_symlink(m_root / "out.exe.pack-tmp"));
    EXPECT_EQ(fs::read_symlink(m_root / "out.exe.pack-tmp"), victim);
    EXPECT_FALSE(fs::is_symlink(m_root / "out.exe"));
    EXPECT_EQ(ReadFile(m_root / "out.exe").substr(0, 2), "MZ");
    std::size_t temporaries = 0;
    for (const auto& file : fs::directory_iterator(m_root))
        temporaries += file.path().filename().string().starts_with("out.exe.pack-tmp");
    EXPECT_EQ(temporaries, 1u);  // the planted link alone
}

struct ToolRun {
    // -1 unless the tool exited normally.
    int code = -1;
    std::string out;
    std::string error;
};

// The installed program as a user starts it, with what it printed.
ToolRun RunTool(const std::string& command, const fs::path& scratch)
{
    // Output and errors go to files in scratch, and standard input comes from /dev/null, so a tool
    // that waits for input ends at once instead of hanging the test.
    const fs::path out = scratch / "tool.out";
    const fs::path error = scratch / "tool.err";
    const int status = std::system((command + " >'" + out.string() + "' 2>'" + error.string() + "' </dev/null").c_str());
    // WEXITSTATUS is valid only when WIFEXITED holds; a tool ended by a signal gives -1.
    return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(error)};
}

TEST_F(PackTest, ToolsExplainThemselves)
{
    const std::string pack = VELLOX_PACK_TOOL;
    const std::string append = VELLOX_APPEND_INFO_TOOL;
    const std::string tools = std::string(VELLOX_SOURCE_DIR) + "/tools/";
    const std::string version = VELLOX_PROJECT_VERSION;
    // out is a prefix that standard output must start with, and error a text that standard error
    // must contain; an empty one matches anything, since starts_with and find both accept an empty
    // string.
    const struct {
        std::string command;
        int code;
        std::string out;    // what standard output starts with
        std::string error;  // what standard error holds
    } cases[] = {
        {pack + " --help", 0, "usage: vellox-pack --stub FILE --output FILE", ""},
        {pack + " -h", 0, "usage: vellox-pack", ""},
        {pack + " --product-name x --help", 0, "usage: vellox-pack", ""},
        {pack + " --version", 0, "vellox-pack " + version + "\n", ""},
        {pack, 2, "", "usage: vellox-pack"},
        {pack + " --output x.exe", 2, "", "vellox-pack: --stub is required\nusage: vellox-pack"},
        {pack + " --colour blue", 2, "", "vellox-pack: unknown option --colour\nusage: vellox-pack"},
        {pack + " setup.exe", 2, "", "vellox-pack: unexpected argument 'setup.exe'\nusage: vellox-pack"},
        {append + " --help", 0, "usage: vellox-append-info BOOTSTRAPPER.exe INFORMATION-FILE", ""},
        {append + " --version", 0, "vellox-append-info " + version + "\n", ""},
        {append, 2, "", "usage: vellox-append-info"},
        {append + " setup.exe", 2, "", "usage: vellox-append-info"},
        {"bash " + tools + "make_test_certificate.sh", 2, "", "usage: make_test_certificate.sh <dir> [serial]"},
        {"bash " + tools + "make_test_certificate.sh --help", 0, "usage: make_test_certificate.sh", ""},
        {"bash " + tools + "make_test_certificate.sh dir not-hex", 2, "", "usage: make_test_certificate.sh"},
        {"bash " + tools + "sign_bootstrapper.sh", 2, "", "usage: sign_bootstrapper.sh --cert"},
        {"bash " + tools + "sign_bootstrapper.sh --help", 0, "usage: sign_bootstrapper.sh", ""},
        {"bash " + tools + "sign_bootstrapper.sh --key k.pem in.exe out.exe", 2, "", "usage: sign_bootstrapper.sh"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(c.command, m_root);
        EXPECT_EQ(run.code, c.code) << c.command << "\n" << run.error;
        EXPECT_TRUE(run.out.starts_with(c.out)) << c.command << ": " << run.out;
        EXPECT_NE(run.error.find(c.error), std::string::npos) << c.command << ": " << run.error;
        // A successful run must print nothing on standard error.
        if (c.code == 0) {
            EXPECT_EQ(run.error, "") << c.command;
        }
        // 'unbound variable' is what bash prints when a script reads an unset variable under set
        // -u; no script run here may reach one.
        EXPECT_EQ(run.error.find("unbound variable"), std::string::npos) << c.command;
    }

    // Every option the tool takes has its line in the help.
    const std::string help = RunTool(pack + " --help", m_root).out;
    // Each option the packer accepts must have a help line that starts with a newline, two blanks
    // and --name followed by a blank, so an option added without help text fails here.
    for (const PackOption& option : PackOptions())
        EXPECT_NE(help.find(std::string("\n  --") + option.name + " "), std::string::npos) << option.name;
}

TEST_F(PackTest, BadInputIsRefusedWithoutOutput)
{
    // Two names that differ only in letter case, which would fall on one file where case is
    // ignored.
    Write("twins/Setup.exe", "p");
    Write("twins/setup.EXE", "p");
    Write("accent/Setup.exe", "p");
    Write("accent/caf\xc3\xa9.txt", "p");
    fs::create_directories(m_root / "empty");
    // 2^31 bytes, one over the 2147483647-byte limit the message names.
    const fs::path huge = Write("huge/Setup.exe", "");
    fs::resize_file(huge, 2147483648ull);  // sparse
    const fs::path small = Write("small.bin", "x");
    Write("text.exe", "not an executable");
    Write("plain.exe", BuildImage());
    // The signed stub points the fifth data directory entry, which the PE format gives to the
    // certificate table, at the file's old end with size 8, and appends eight zero bytes there.
    std::string signedStub = ReadFile(m_stub);
    Put32(signedStub, kDirectories + 4 * 8, static_cast<std::uint32_t>(signedStub.size()));
    Put32(signedStub, kDirectories + 4 * 8 + 4, 8);
    Write("signed.exe", signedStub + std::string(8, '\0'));
    // packed.exe is a finished output, so giving it as a stub must be refused as already holding a
    // payload.
    ASSERT_EQ(Pack(FolderArguments("packed.exe")), 0) << m_strError;
    Write("unknown.toml", "stub = \"stub.exe\"\ncolour = \"blue\"\n");
    Write("broken.toml", "product-name = \n");
    Write("marker.xml", "xx MRDC xx");

    // An entry for the program from small.bin, for the cases that give entries instead of a
    // folder.
    const std::string entry = "102|a.exe|" + small.string() + "|";
    const struct {
        const char* what;
        std::vector<std::string> change;  // replaces (option, value) pairs of the folder arguments, or adds them
        int code;
        const char* message;
    } cases[] = {
        {"stub not an executable", {"--stub", "text.exe"}, 1, "no MZ header"},
        {"stub without the bootstrapper's resources", {"--stub", "plain.exe"}, 1, "not a Vellox stub"},
        {"stub already packed", {"--stub", "packed.exe"}, 1, "already holds a payload"},
        {"stub signed", {"--stub", "signed.exe"}, 1, "the stub is signed"},
        {"stub missing", {"--stub", "none.exe"}, 1, "cannot read the stub"},
        {"name climbing out", {"--payload-dir", "", "--entry", "102|..\\a.exe|" + small.string() + "|"}, 1,
         "would leave the temporary folder"},
        {"absolute name", {"--payload-dir", "", "--entry", "102|C:\\a.exe|" + small.string() + "|"}, 1,
         "would leave the temporary folder"},
        {"name with a star", {"--payload-dir", "", "--entry", "102|a*.exe|" + small.string() + "|"}, 1,
         "printable ASCII without '*'"},
        {"names differing in case", {"--payload-dir", "twins"}, 1, "differ only in letter case"},
        {"entry names differing in case",
         {"--payload-dir", "", "--entry", entry, "--entry", "103|A.exe|" + small.string() + "|"}, 1,
         "differ only in letter case"},
        {"non-ASCII name", {"--payload-dir", "accent"}, 1, "printable ASCII"},
        {"file over 2147483647 bytes", {"--payload-dir", "huge"}, 1, "limited to 2147483647 bytes"},
        {"empty payload folder", {"--payload-dir", "empty"}, 1, "the payload is empty"},
        {"entries without a source", {"--payload-dir", "", "--program", "", "--entry", "102|a.exe||5"}, 1,
         "the payload is empty"},
        {"program not in the folder", {"--program", "Other.exe"}, 1, "is not in the payload"},
        {"program not among the entries", {"--payload-dir", "", "--entry", entry, "--program", "b.exe"}, 1,
         "is not in the payload"},
        {"unknown option", {"--colour", "blue"}, 2, "unknown option --colour"},
        {"unknown configuration key", {"--config", "unknown.toml"}, 2, "unknown configuration key 'colour'"},
        {"configuration file not TOML", {"--config", "broken.toml"}, 2, "broken.toml line 1"},
        {"processor mode", {"--processor-mode", "arm"}, 2, "processor-mode must be"},
        {"required megabytes negative", {"--required-mb", "-1"}, 2, "required-mb must be"},
        {"required megabytes too large", {"--required-mb", "2147483648"}, 2, "required-mb must be"},
        {"six levels", {"--net-levels", "0 0 0 0 0 -"}, 2, "net-levels must be"},
        {"level not a number", {"--net-levels", "0 0 0 0 0 - x"}, 2, "net-levels must be"},
        {"admin check", {"--admin-check", "yes"}, 2, "admin-check must be 0 or 1"},
        {"empty product name", {"--product-name", ""}, 2, "product-name must hold"},
        {"program name with a quote", {"--program-name", "a\"b"}, 2, "may not hold control characters or '\"'"},
        {"product name not UTF-8", {"--product-name", "\xff"}, 2, "not valid UTF-8"},
        {"icon not an icon", {"--icon", "small.bin"}, 1, "not an icon file"},
        {"information holding the marker", {"--info-block", "marker.xml"}, 1, "MRDC"},
        {"output is the stub", {"--output", "stub.exe"}, 1, "is also an input"},
        {"output is a payload file", {"--output", "pay/Setup.exe"}, 1, "is also an input"},
        {"output is the icon", {"--icon", "small.bin", "--output", "small.bin"}, 1, "is also an input"},
        {"output folder missing", {"--output", "no/such/folder/out.exe"}, 1, "cannot write"},
        {"missing value", {"--required-mb"}, 2, "missing value after --required-mb"},
    };
    for (const auto& item : cases) {
        std::vector<std::string> arguments = FolderArguments();
        // change holds option and value pairs, applied one pair at a time to the folder arguments.
        for (std::size_t i = 0; i < item.change.size(); i += 2) {
            const std::string& option = item.change[i];
            // An option left at the end without a value goes in alone, which the missing-value
            // case needs.
            if (i + 1 >= item.change.size()) {
                arguments.push_back(option);
                break;
            }
            std::string value = item.change[i + 1];
            const bool isPath = option == "--stub" || option == "--output" || option == "--payload-dir" ||
                                option == "--icon" || option == "--info-block" || option == "--config";
            // Path values become full paths under the test folder; an empty value stays empty so
            // that it can remove the option.
            if (isPath && !value.empty())
                value = (m_root / value).string();
            const auto found = std::find(arguments.begin(), arguments.end(), option);
            // An option already present takes the new value, or is removed together with its value
            // when the new one is empty. --entry is always appended, because it may repeat.
            if (found != arguments.end() && option != "--entry") {
                if (value.empty())
                    arguments.erase(found, found + 2);
                else
                    *(found + 1) = value;
            } else {
                arguments.push_back(option);
                arguments.push_back(value);
            }
        }
        // Each refusal must carry its message, start with the tool's prefix, and leave neither an
        // output nor a temporary file anywhere under the test folder.
        EXPECT_EQ(Pack(arguments), item.code) << item.what << ": " << m_strError;
        EXPECT_NE(m_strError.find(item.message), std::string::npos) << item.what << ": " << m_strError;
        EXPECT_EQ(m_strError.rfind("vellox-pack: ", 0), 0u) << item.what;
        EXPECT_FALSE(fs::exists(m_root / "out.exe")) << item.what;
        for (const auto& file : fs::recursive_directory_iterator(m_root))
            EXPECT_EQ(file.path().string().find(".pack-tmp"), std::string::npos) << item.what << ": " << file.path();
    }
    // A build time that is not a number is an option error that names SOURCE_DATE_EPOCH and writes
    // nothing.
    EXPECT_EQ(Pack(FolderArguments(), "soon"), 2);
    EXPECT_NE(m_strError.find("SOURCE_DATE_EPOCH"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_root / "out.exe"));
}

}  // namespace
