// The manifest text and the attachment of its names to the payload records.
// Input: the manifest resource's bytes.
#include "base/diagnostic_log.h"
#include "fakes/fake_code_page.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_log_files.h"
#include "fakes/fake_resource_store.h"
#include "fuzz_input.h"
#include "payload/extract_payload.h"
#include "payload/manifest.h"
#include "payload/payload_paths.h"
#include "payload/temp_folder.h"

#include <algorithm>

namespace {

constexpr std::uintptr_t kModule = 0x400000;
// Caps the records in the store, the manifest's own included, so a manifest naming many ids keeps
// each run small.
constexpr std::size_t kMaxRecords = 64;

// Maximal runs of characters other than '*'.
std::size_t CountFields(std::wstring_view text)
{
    // For example, "1*a**2*b" gives 4 fields; leading, trailing or doubled '*' add none.
    std::size_t fields = 0;
    bool inField = false;
    for (const wchar_t c : text) {
        if (c != L'*' && !inField)
            ++fields;
        inField = c != L'*';
    }
    return fields;
}

void CheckParse(std::wstring_view text)
{
    CResourceFileMap map;
    FUZZ_CHECK(ParseManifest(text, map) == 0);
    // Each entry takes at least an id and a name.
    FUZZ_CHECK(map.size() <= CountFields(text) / 2);
    for (std::size_t i = 0; i < map.size(); ++i) {
        const CResourceFile& entry = map[i];
        FUZZ_CHECK(i == 0 || map[i - 1].m_nId < entry.m_nId);  // in id order, one per id
        // FindResourceFile must return the entry inside the map itself, not an equal one.
        FUZZ_CHECK(FindResourceFile(map, entry.m_nId) == &entry);
        FUZZ_CHECK(!entry.m_strName.empty());
        FUZZ_CHECK(entry.m_strName.find(L'*') == std::wstring::npos);
        // Every name is text taken from the input, not built from parts.
        FUZZ_CHECK(text.find(entry.m_strName) != std::wstring_view::npos);
    }
    // Parsing the same text into a fresh map must give the same number of entries.
    CResourceFileMap again;
    ParseManifest(text, again);
    FUZZ_CHECK(again.size() == map.size());
}

void CheckAttachment(const std::uint8_t* data, std::size_t size)
{
    FakeCodePage codePage;
    FakeLogFiles logFiles;
    FakeResourceStore store;
    FakeFileSystem files;
    g_log.Reset();
    g_log.Attach(&codePage, &logFiles);
    // The temp folder is held outside this function, so it is reset before it is set and again at
    // the end; otherwise one run's folder would carry over to the next.
    ResetTempFolder();
    files.AddFolder(L"C:\\T");
    FUZZ_CHECK(SetTempFolder(files, L"C:\\T") == 0);

    // The store holds the manifest itself as raw bytes under kManifestId.
    store.Add(kManifestId, std::string(reinterpret_cast<const char*>(data), size));
    CResourceFileMap map;
    // The test's own reading of the manifest: the bytes converted through the same code page fake,
    // then parsed.
    ParseManifest(codePage.FromAnsi(std::string_view(reinterpret_cast<const char*>(data), size)), map);
    // A record for most ids the manifest names (the manifest's own included),
    // and one it does not name.
    for (const CResourceFile& entry : map) {
        if (store.byId.size() < kMaxRecords && !store.byId.count(entry.m_nId))
            store.Add(entry.m_nId, "x");
    }
    // If the manifest already names id 7, it got "x" above and is left as it is.
    if (!store.byId.count(7))
        store.Add(7, "y");

    CResourceList list;
    FUZZ_CHECK(EnumerateResources(store, kModule, list));
    std::wstring runTarget;
    const PayloadSources sources{store, files, codePage};
    const std::int32_t result = WorkOutFileNames(sources, list, runTarget);
    // The result may only be one of these two statuses, whatever the manifest holds.
    FUZZ_CHECK(result == PayloadStatus::kOk || result == PayloadStatus::kFail);

    const std::wstring& folder = GetTempFolder(files);
    std::vector<const CResource*> byId;
    for (const auto& record : list) {
        const CResourceFile* entry = FindResourceFile(map, record->m_nId);
        // An id the manifest does not name must stay unnamed.
        if (!entry) {
            FUZZ_CHECK(record->m_strName.empty());
            continue;
        }
        // An unsafe name fails the whole step and leaves its record unnamed.
        if (!IsSafePayloadName(entry->m_strName)) {
            FUZZ_CHECK(result == PayloadStatus::kFail);
            FUZZ_CHECK(record->m_strName.empty());
            continue;
        }
        // The stored name equals the manifest's ignoring case and has no uppercase ASCII letters,
        // so it is kept in lower case.
        FUZZ_CHECK(EqualsNoCase(record->m_strName, entry->m_strName));
        FUZZ_CHECK(std::none_of(record->m_strName.begin(), record->m_strName.end(),
                                [](wchar_t c) { return c >= L'A' && c <= L'Z'; }));
        FUZZ_CHECK(record->m_nSize == entry->m_nSize);
        byId.push_back(record.get());
    }
    // The program to start: the lowest id whose name holds ".exe" after its
    // first character and whose path fits.
    std::sort(byId.begin(), byId.end(), [](const CResource* a, const CResource* b) { return a->m_nId < b->m_nId; });
    std::wstring expected;
    for (const CResource* record : byId) {
        const std::size_t at = record->m_strName.find(L".exe");
        const std::wstring path = AppendPath(folder, record->m_strName);
        // at > 0 rules out a name that begins with ".exe"; the joined path must also fit within
        // kMaxPathChars.
        if (at != std::wstring::npos && at > 0 && path.size() <= kMaxPathChars) {
            expected = path;
            break;
        }
    }
    FUZZ_CHECK(runTarget == expected);
    // The program to start always lies directly under the temp folder's path.
    FUZZ_CHECK(runTarget.empty() || runTarget.rfind(folder + L"\\", 0) == 0);

    ResetTempFolder();
    g_log.Reset();
    g_log.Attach(nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Larger inputs are skipped, which keeps parsing time per run bounded.
    if (size > 16384)
        return 0;
    // The parse check converts the bytes with WideFromBytes; the attachment check goes through the
    // code page fake instead.
    CheckParse(WideFromBytes(data, size));
    CheckAttachment(data, size);
    return 0;
}
