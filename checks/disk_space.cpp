/*
 * Decides whether the temp folder's drive has room: it reads the required megabytes from the
 * string table, splits the drive off the folder, asks for the bytes available to the user and
 * compares whole megabytes, filling the report figures and logging as it goes.
 */
#include "checks/disk_space.h"

#include "base/diagnostic_log.h"
#include "base/text.h"
#include "checks/machine_facts.h"

namespace {
constexpr std::uint64_t kBytesPerKilobyte = 1024;
}

bool CheckFreeDiskSpace(const StringTable& strings, const MachineFacts& machine, const std::wstring& tempFolder,
                        DiskSpaceCheck& check)
{
    LogText("Free Disk Space\n");
    // Reset first, so every early failure reports 0 free.
    check.freeMb = 0;
    check.requiredMb = ParseLong(strings.Load(StringId::kRequiredMb));

    const auto drive = machine.SplitDrive(tempFolder);
    if (!drive) {
        LogMessage("Failed to parse directory for free disk space check. %s\n", tempFolder);
        return false;
    }
    check.drive = *drive;
    LogMessage("Free Disk Space: Checking at least %I64d MB free on drive '%s' for temp directory '%s'\n",
               check.requiredMb, check.drive, tempFolder);

    // The bytes available to this user, which honours disk quotas.
    const auto available = machine.FreeBytesAvailable(check.drive);
    if (!available) {
        LogText("Failed to check free disk space.\n");
        return false;
    }
    // Two integer divisions truncate to whole megabytes: 1,572,863,999 bytes gives 1499. The test
    // below is strict, so 500 free against 500 required fails.
    check.freeMb = static_cast<std::int64_t>(*available / kBytesPerKilobyte / kBytesPerKilobyte);
    if (check.freeMb > check.requiredMb) {
        LogText("Free disk space requirement passed.\n");
        return true;
    }
    LogMessage("Insufficient disk space: %I64d MB required but only %I64d MB free.\n", check.requiredMb,
               check.freeMb);
    return false;
}
