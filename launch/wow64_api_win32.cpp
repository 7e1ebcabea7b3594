/*
 * Binds Wow64Api to kernel32 by name. LoadKernel32 keeps the module handle, LookUp stores one
 * procedure pointer per entry, and each Call method uses only its stored pointer. An entry's
 * LookUp must therefore have succeeded before its Call runs.
 */
#include "launch/wow64_api_win32.h"

#include "base/win32_handles.h"

bool Win32Wow64Api::LoadKernel32()
{
    // Flags 0: exactly what LoadLibraryW does, through an import the
    // executable has already.
    m_hKernel32 = ::LoadLibraryExW(L"kernel32.dll", nullptr, 0);
    return m_hKernel32 != nullptr;
}

bool Win32Wow64Api::LookUp(Entry entry)
{
    switch (entry) {
    case Entry::IsWow64Process:
        m_pIsWow64Process = Procedure<IsWow64ProcessFn>(m_hKernel32, "IsWow64Process");
        return m_pIsWow64Process != nullptr;
    case Entry::DisableRedirection:
        m_pDisable = Procedure<DisableFn>(m_hKernel32, "Wow64DisableWow64FsRedirection");
        return m_pDisable != nullptr;
    case Entry::RevertRedirection:
        m_pRevert = Procedure<RevertFn>(m_hKernel32, "Wow64RevertWow64FsRedirection");
        return m_pRevert != nullptr;
    }
    // Reached only for an Entry value outside the three enumerators.
    return false;
}

bool Win32Wow64Api::CallIsWow64Process()
{
    BOOL wow = FALSE;
    m_pIsWow64Process(::GetCurrentProcess(), &wow);
    return wow != FALSE;
}

bool Win32Wow64Api::CallDisableRedirection()
{
    // The old redirection value is kept in this object, so the revert must go through the same
    // object after a successful disable.
    return m_pDisable(&m_pSavedRedirection) != FALSE;
}

void Win32Wow64Api::CallRevertRedirection()
{
    m_pRevert(m_pSavedRedirection);
}
