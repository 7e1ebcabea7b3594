/*
 * Turns the executable's payload resources into files in the temporary folder. ExtractPayload runs
 * three steps in order. EnumerateResources collects the numbered resources of the payload type.
 * WorkOutFileNames reads the manifest resource, gives each listed resource its name and size, and
 * picks the program to run. ExtractFiles writes every named resource and stops at the first
 * failure, either copying raw bytes or, when a cabinet decoder is supplied, decoding through
 * PayloadCabinet, which bounds the file by the manifest size.
 */
#include "payload/extract_payload.h"

#include "base/diagnostic_log.h"
#include "payload/payload_paths.h"
#include "payload/temp_folder.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

// The payload file a cabinet holds, decoded straight into the file being
// written, a block at a time as each block decodes and its checksum holds:
// no copy of the whole file is ever in memory, and never more than the
// manifest's size is written.
class PayloadCabinet final : public ByteSource {
public:
    PayloadCabinet(CabinetDecoder& decoder, std::span<const std::uint8_t> cabinet, std::uint64_t size)
        : m_decoder(decoder), m_cabinet(cabinet), m_nSize(size)
    {
    }
    bool Produce(ByteSink& file) override
    {
        // Bounded makes any write beyond m_nSize fail. Success needs both no decoder error and
        // exactly m_nSize bytes written, so a short cabinet fails too: with a manifest size of
        // 1,000 and decoding that stops at 900, the result is false.
        Bounded bounded(file, m_nSize);
        m_result = m_decoder.Decode(m_cabinet, bounded);
        // Kept so that ExtractFile can tell a disk failure from a bad cabinet; only the latter is
        // reported as a size mismatch.
        m_bFileRefused = bounded.fileRefused;
        return m_result.error == 0 && m_result.written == m_nSize;
    }
    const CabinetResult& Result() const { return m_result; }
    // A write to the file failed (the disk, not the cabinet).
    bool FileRefused() const { return m_bFileRefused; }

private:
    struct Bounded final : ByteSink {
        Bounded(ByteSink& target, std::uint64_t size) : file(target), left(size) {}
        bool Write(std::span<const std::uint8_t> bytes) override
        {
            // The block is refused whole, not cut, so nothing past the manifest size reaches the
            // file: with 10 bytes left, a 16-byte block is refused and all 16 bytes are dropped.
            if (bytes.size() > left)
                return false;  // longer than the manifest says: the decoding fails
            if (!file.Write(bytes)) {
                fileRefused = true;
                return false;
            }
            left -= bytes.size();
            return true;
        }
        ByteSink& file;
        std::uint64_t left;
        bool fileRefused = false;
    };

    CabinetDecoder& m_decoder;
    std::span<const std::uint8_t> m_cabinet;
    std::uint64_t m_nSize;
    CabinetResult m_result;
    bool m_bFileRefused = false;
};

}  // namespace

std::int32_t ExtractPayload(PayloadSources sources, std::uintptr_t module, CResourceList& resources,
                            std::wstring& runTarget)
{
    if (!EnumerateResources(sources.store, module, resources)) {
        LogText("Enumerate Resources has failed\n");
        return PayloadStatus::kFail;
    }
    LogText("Enumerate Resources OK \n");
    const std::int32_t status = WorkOutFileNames(sources, resources, runTarget);
    if (status != PayloadStatus::kOk)
        return status;
    return ExtractFiles(sources, resources);
}

bool EnumerateResources(ResourceStore& store, std::uintptr_t module, CResourceList& resources)
{
    const std::wstring type = kPayloadResourceType;
    const auto names = store.EnumerateNames(module, type);
    if (!names)
        return false;
    // Example: a list holding A,B and names 5,6,7 becomes A,B,5,6,7 after the pushes, then
    // A,B,7,6,5 after the reverse, then 7,6,5,A,B after the rotate.
    const std::size_t before = resources.size();
    for (const ResourceName& name : *names) {
        if (!name.id)
            continue;  // string-named resources are not payload
        resources.push_back(std::make_unique<CResource>(*name.id, type, module));
        LogMessage("Enumerate Resources %s %x\n", type, *name.id);
    }
    // The new records go in front, the last enumerated first.
    std::reverse(resources.begin() + before, resources.end());
    std::rotate(resources.begin(), resources.begin() + before, resources.end());
    return true;
}

std::int32_t ExtractSelf(PayloadSources sources, const CResource& resource, std::wstring& text)
{
    // Lock reports which of its three steps failed; each step maps to its own log line, and all
    // three return kFail.
    const ResourceBytes locked = sources.store.Lock(resource.m_hModule, resource.m_nId, resource.m_strType);
    switch (locked.failure) {
    case ResourceFailure::NotFound:
        LogText("ExtractSelf FindResource has failed\n");
        return PayloadStatus::kFail;
    case ResourceFailure::NotLoaded:
        LogText("ExtractSelf LoadResource has failed\n");
        return PayloadStatus::kFail;
    case ResourceFailure::NotLocked:
        LogText("ExtractSelf LockResource has failed\n");
        return PayloadStatus::kFail;
    case ResourceFailure::None:
        break;
    }
    // The bytes are read as ANSI text in the given code page, with the length taken from the
    // resource, so no terminator is needed.
    text = sources.codePage.FromAnsi(
        std::string_view(reinterpret_cast<const char*>(locked.bytes.data()), locked.bytes.size()));
    return PayloadStatus::kOk;
}

std::int32_t WorkOutFileNames(PayloadSources sources, CResourceList& resources, std::wstring& runTarget)
{
    std::int32_t result = PayloadStatus::kOk;
    CResourceFileMap map;
    for (const auto& resource : resources) {
        // Only the first resource with the manifest id is read. With no manifest at all, the map
        // stays empty and result stays Ok, so no resource gets a name and nothing is extracted.
        if (resource->m_nId != kManifestId)
            continue;
        std::wstring text;
        result = ExtractSelf(sources, *resource, text);
        if (result == PayloadStatus::kOk)
            ParseManifest(text, map);
        break;
    }

    if (result == PayloadStatus::kOk) {
        for (auto& resource : resources) {
            const CResourceFile* found = FindResourceFile(map, resource->m_nId);
            if (!found)
                continue;
            const CResourceFile& entry = *found;
            // A name that leaves the temporary folder would be written, run
            // and deleted wherever it points: the build is broken.
            if (!IsSafePayloadName(entry.m_strName)) {
                LogMessage("Work Out FileName refused unsafe name '%s'\n", entry.m_strName);
                // An unsafe name fails the whole call, but the loop goes on, so every unsafe name
                // is logged and the safe ones are still named.
                result = PayloadStatus::kFail;
                continue;
            }
            resource->m_strName = entry.m_strName;
            resource->m_nSize = entry.m_nSize;
            std::wstring path;
            // IsProgramFile lowercases m_strName in place, so every stored name ends up lowercase
            // even where the manifest's name is not; the log line below still shows the manifest's
            // spelling.
            if (IsProgramFile(*resource) && GetFilePath(sources.files, *resource, path))
                runTarget = path;  // the list runs from the highest id: the lowest wins
            LogMessage("Work Out FileName %s, Bytes %ld\n", entry.m_strName, entry.m_nSize);
        }
    }
    LogMessage("WorkOutFileNames %x\n", result);
    return result;
}

bool IsProgramFile(CResource& resource)
{
    for (wchar_t& c : resource.m_strName) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    // ".exe" may appear anywhere after the first character: "setup.exe" gives 5 and counts, while
    // ".exe" gives 0 and does not.
    const std::size_t at = resource.m_strName.find(L".exe");
    return at != std::wstring::npos && at > 0;
}

bool GetFilePath(FileSystem& files, const CResource& resource, std::wstring& path)
{
    path.clear();
    // An empty string means GetTempFolder could not form the folder.
    const std::wstring& folder = GetTempFolder(files);
    if (folder.empty())
        return false;
    std::wstring full = AppendPath(folder, resource.m_strName);
    // The limit applies to the full path; when it is exceeded, path is left empty.
    if (full.size() > kMaxPathChars)
        return false;
    path = std::move(full);
    return true;
}

std::int32_t ExtractFile(PayloadSources sources, const CResource& resource)
{
    std::int32_t status = PayloadStatus::kFail;
    const ResourceBytes locked = sources.store.Lock(resource.m_hModule, resource.m_nId, resource.m_strType);
    switch (locked.failure) {
    case ResourceFailure::NotFound:
        LogText("FindResource has failed\n");
        return status;
    case ResourceFailure::NotLoaded:
        LogText("ResourceLoaded has failed\n");
        return status;
    case ResourceFailure::NotLocked:
        LogText("LockResource has failed\n");
        return status;
    case ResourceFailure::None:
        break;
    }

    std::wstring path;
    if (!GetFilePath(sources.files, resource, path)) {
        LogMessage("%s path too long\n", AppendPath(GetTempFolder(sources.files), resource.m_strName));
        return status;
    }
    // With a decoder, a negative manifest size cannot bound the output, so the resource is refused
    // before any folder or file is made. Without a decoder, a negative size is caught later, when
    // the written length is compared.
    if (sources.cabinets && resource.m_nSize < 0) {
        LogMessage("%s Write file has failed\n", path);
        return PayloadStatus::kSizeMismatch;
    }
    // The file's folder is one the run made itself (held since) or makes
    // now; a folder that is there already is never written into.
    CreateOutcome outcome = CreateOutcome::kFailed;
    std::wstring failedLevel;
    HeldFolder* folder =
        GetHeldFolders().CreateFolders(RemoveLastComponent(resource.m_strName), outcome, failedLevel);
    if (!folder) {
        const std::wstring level = AppendPath(GetTempFolder(sources.files), failedLevel);
        if (outcome == CreateOutcome::kExists)
            LogMessage("%s exists already, not reused\n", level);
        else
            LogMessage("%s Create folder has failed\n", level);
        return status;
    }

    const std::wstring name = LastComponent(resource.m_strName);
    std::optional<PayloadCabinet> cabinet;
    FileWriteResult written;
    if (sources.cabinets) {
        // The cabinet lives in the optional so that its result and FileRefused can still be read
        // after the write.
        cabinet.emplace(*sources.cabinets, locked.bytes, static_cast<std::uint64_t>(resource.m_nSize));
        written = folder->WriteFileFrom(name, *cabinet);
    } else {
        written = folder->WriteFile(name, locked.bytes);
    }
    // For a cabinet, this is what the decoder passed on to the file, not the resource's compressed
    // byte count.
    const std::uint64_t length = cabinet ? cabinet->Result().written : locked.bytes.size();
    if (written.refused) {
        LogMessage("%s exists and is not a plain file\n", path);
    } else if (!written.created) {
        LogMessage("%s Create file has failed\n", path);
    } else if (cabinet && !written.writeSucceeded) {
        // Undecodable, or not the manifest's size: the part written goes
        // again, so nothing half-decoded is left to be run.
        if (!cabinet->FileRefused()) {
            if (cabinet->Result().error != 0)
                LogMessage("%s Decompress has failed, cabinet error %d\n", path, cabinet->Result().error);
            LogMessage("%s Write file has failed\n", path);
            status = PayloadStatus::kSizeMismatch;
        }
        std::uint32_t error = 0;
        // The partial file is removed in both cases. A disk refusal leaves status at kFail rather
        // than kSizeMismatch.
        folder->RemoveEntry(name, error);
    } else if (written.writeSucceeded && written.bytesWritten == length) {
        // A full raw write still fails when the manifest size differs: 512 resource bytes against
        // a manifest size of 500 give kSizeMismatch.
        if (resource.m_nSize >= 0 && length == static_cast<std::uint64_t>(resource.m_nSize)) {
            status = PayloadStatus::kOk;
            LogMessage("%s written Ok\n", path);
        } else {
            LogMessage("%s Write file has failed\n", path);
            status = PayloadStatus::kSizeMismatch;
        }
    }
    return status;
}

std::int32_t ExtractFiles(PayloadSources sources, const CResourceList& resources)
{
    std::int32_t status = PayloadStatus::kOk;
    // The loop stops at the first status that is not Ok; later resources are not written, and that
    // status is returned.
    for (auto it = resources.begin(); it != resources.end() && status == PayloadStatus::kOk; ++it) {
        const CResource& resource = **it;
        // Resources the manifest did not name are skipped, the manifest itself among them unless
        // the manifest names it.
        if (resource.m_strName.empty())
            continue;
        status = ExtractFile(sources, resource);
        LogMessage("Extract File %s %x\n", resource.m_strName, status);
    }
    return status;
}
