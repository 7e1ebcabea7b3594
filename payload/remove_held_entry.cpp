/*
 * Runs one removal through the held folder under RetryWhileHeld, trying again while the budget
 * allows; the error of the last try is not passed on.
 */
#include "payload/remove_held_entry.h"

EntryRemoval RemoveHeldEntry(HeldFolder& folder, const std::wstring& name, const std::wstring& path,
                             RetryBudget& budget)
{
    EntryRemoval removal = EntryRemoval::kFailed;
    std::uint32_t error = 0;
    RetryWhileHeld(
        budget, path, false,
        [&](std::uint32_t& tryError) {
            // Kept from the last try, so kFailed is returned once the budget runs out.
            removal = folder.RemoveEntry(name, tryError);
            return removal != EntryRemoval::kFailed;
        },
        error);
    return removal;
}

bool RemoveHeldFolder(HeldFolder& folder, const std::wstring& path, bool contentsRemoved, RetryBudget& budget)
{
    std::uint32_t error = 0;
    return RetryWhileHeld(
        budget, path, contentsRemoved, [&](std::uint32_t& tryError) { return folder.RemoveSelf(tryError); }, error);
}
