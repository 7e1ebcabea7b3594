/*
 * Builds the well-known Administrators SID and asks CheckTokenMembership whether the calling
 * thread's token holds it, giving empty when either call fails.
 */
#include "base/token_membership_win32.h"

#include "base/win32_handles.h"

#include <windows.h>

std::optional<bool> TokenHoldsAdministratorsGroup()
{
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID allocated = nullptr;
    if (!::AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                    0, 0, 0, &allocated))
        return std::nullopt;
    // Owned from here, so the SID is freed on both later returns.
    const UniqueSid administrators(allocated);
    BOOL isMember = FALSE;
    if (!::CheckTokenMembership(nullptr, administrators.Get(), &isMember))
        return std::nullopt;
    return isMember != FALSE;
}
