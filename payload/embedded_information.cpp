#include "payload/embedded_information.h"

#include "base/diagnostic_log.h"
#include "payload/payload_paths.h"
#include "payload/temp_folder.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::uint8_t kMarker[] = {'M', 'R', 'D', 'C'};
// Window index of file offset size - 6, where the trailer begins.
constexpr std::size_t kFirstCandidate = kInformationWindowOffset - kInformationTrailerBytes;

}  // namespace

InformationScan FindEmbeddedInformation(std::span<const std::uint8_t> window)
{
    InformationScan scan;
    if (window.size() != kInformationWindowBytes)
        return scan;
    // Index 0 is never examined; a candidate near the end may reach past the
    // payload's end into the trailer, which the window still holds.
    std::size_t counter = 0;
    for (std::size_t p = kFirstCandidate; p > 0; --p, ++counter) {
        // The first byte rules out nearly every candidate without a compare.
        if (window[p] != kMarker[0] ||
            !std::equal(std::begin(kMarker), std::end(kMarker), window.begin() + static_cast<std::ptrdiff_t>(p)))
            continue;
        scan.markerFound = true;
        if (counter > sizeof kMarker)
            scan.payload = window.subspan(p + sizeof kMarker, counter - sizeof kMarker);
        return scan;
    }
    return scan;
}

std::int32_t WriteEmbeddedInformation(FileSystem& files, const CodePage& codePage, OwnFile& ownFile)
{
    const std::wstring& folder = GetTempFolder(files);
    HeldFolder* held = GetHeldFolders().Root();
    if (folder.empty() || !held)
        return 0;  // no folder to write into; GetTempFolder said why
    if (ownFile.State() != OwnFileState::kOpen)
        return 0;  // the file at the path may be another one than the program's
    return ScanForEmbeddedInformation(codePage, ownFile, *held, folder);
}

std::int32_t ScanForEmbeddedInformation(const CodePage& codePage, OwnFile& ownFile, HeldFolder& folder,
                                        const std::wstring& folderPath)
{
    const std::optional<std::uint64_t> size = ownFile.Size();
    LogText("Scanning for Signature\r\n");
    std::vector<std::uint8_t> window(kInformationWindowBytes);
    if (!size || *size < kInformationWindowOffset || !ownFile.ReadAt(*size - kInformationWindowOffset, window))
        return 0;

    const InformationScan scan = FindEmbeddedInformation(window);
    if (scan.payload.empty())
        return 0;

    const std::string_view raw(reinterpret_cast<const char*>(scan.payload.data()), scan.payload.size());
    LogMessage("Found embedded information '%s'\r\n", codePage.FromAnsi(raw.substr(0, raw.find('\0'))));
    const std::wstring outputPath = AppendPath(folderPath, kInformationFileName);
    const FileWriteResult written = folder.WriteFile(std::wstring(kInformationFileName), scan.payload);
    const std::uint32_t length = static_cast<std::uint32_t>(scan.payload.size());
    if (!written.created)
        LogMessage("Failed to create temp file %s %ld\r\n", outputPath, written.createError);
    else if (written.writeSucceeded && written.bytesWritten == length)
        LogMessage("Written out embedded information %ld byts to file %s\r\n", length, outputPath);
    else
        LogMessage("Write fail for embedded information %ld byts to file %s\r\n", length, outputPath);
    return 0;
}
