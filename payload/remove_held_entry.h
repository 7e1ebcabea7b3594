// Removing an entry of the run's folder while another process (a scanner,
// an indexer, a helper the installer left) may still hold it for a moment.
#pragma once

#include "base/retry_while_held.h"
#include "payload/file_system.h"

#include <string>

// HeldFolder::RemoveEntry, tried again within the budget while it fails with
// an error of a holder. Every try goes through the held folder, never
// through the path, which is only for the log.
EntryRemoval RemoveHeldEntry(HeldFolder& folder, const std::wstring& name, const std::wstring& path,
                             RetryBudget& budget);
// HeldFolder::RemoveSelf, tried again in the same way. When every entry in
// it was removed, a folder that is not empty yet counts as held too: its
// entries go once their holders let go. When some entry stayed for good,
// waiting would not empty it.
bool RemoveHeldFolder(HeldFolder& folder, const std::wstring& path, bool contentsRemoved, RetryBudget& budget);
