/*
 * Implements the program's dialogs for the Windows desktop by putting the instance, strings, shell
 * and cabinet decoder into one UiContext that the overridden methods share.
 */
#pragma once

#include "ui/dialogs.h"
#include "ui/shell_win32.h"
#include "ui/ui_context_win32.h"

class StringTable;

// The program's dialogs on the Windows desktop.
class Win32Dialogs final : public Dialogs {
public:
    Win32Dialogs(HINSTANCE instance, const StringTable& strings, CabinetDecoder& cabinets)
        : m_context{instance, strings, m_shell, cabinets}
    {
    }

    void InitializeUserInterface() override;
    int AskQuestion(const std::wstring& message, const std::wstring& heading) override;
    void ShowError(const std::wstring& message, const std::wstring& link) override;
    TempFolderAnswer AskTempFolder(const std::wstring& title, const std::wstring& folder) override;
    std::unique_ptr<Splash> CreateSplash() override;

private:
    // Declared before m_context, so the shell is constructed before the context that holds a
    // reference to it.
    Win32Shell m_shell;
    UiContext m_context;
};
