/*
 * Puts the Dialogs calls onto the platform's dialog classes. Each modal call builds its dialog on
 * the stack, sets its members and runs it. The splash wrapper keeps its own open flag, which
 * creation sets and End clears.
 */
#include "ui/dialogs_win32.h"

#include "ui/installer_dlg_win32.h"
#include "ui/resource.h"
#include "ui/splash_dlg_win32.h"
#include "ui/temp_folder_dlg_win32.h"

#include <commctrl.h>
#include <objbase.h>

namespace {

class Win32Splash final : public Splash {
public:
    explicit Win32Splash(const UiContext& context) : m_dialog(context, nullptr)
    {
        // False when the modeless window could not be created; IsOpen then reports the splash as
        // closed.
        m_bOpen = m_dialog.Create();
    }
    bool IsOpen() const override { return m_bOpen; }
    void Show() override { ::ShowWindow(m_dialog.GetSafeHwnd(), SW_SHOW); }
    void Hide() override { ::ShowWindow(m_dialog.GetSafeHwnd(), SW_HIDE); }
    void End() override
    {
        m_dialog.EndDialog(SPLASH_END_RESULT);
        // The flag is cleared here, so IsOpen turns false without asking the window.
        m_bOpen = false;
    }

private:
    SplashDlg m_dialog;  // its window goes with it
    bool m_bOpen = false;
};

}  // namespace

void Win32Dialogs::InitializeUserInterface()
{
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof(controls);
    controls.dwICC = 0xFF;
    ::InitCommonControlsEx(&controls);
    ::CoInitialize(nullptr);
}

int Win32Dialogs::AskQuestion(const std::wstring& message, const std::wstring& heading)
{
    CVelloxInstallerDlg dialog(m_context, true, nullptr);
    dialog.m_strMessage = message;
    dialog.m_strHeading = heading;
    // Any result other than IDOK, including the close box, counts as No.
    return dialog.DoModal() == IDOK ? kOk : kCancel;
}

void Win32Dialogs::ShowError(const std::wstring& message, const std::wstring& link)
{
    CVelloxInstallerDlg dialog(m_context);
    dialog.m_strMessage = message;
    dialog.m_strLink = link;
    dialog.DoModal();
}

TempFolderAnswer Win32Dialogs::AskTempFolder(const std::wstring& title, const std::wstring& folder)
{
    CTempFolderDialog dialog(m_context, title);
    dialog.m_strFolder = folder;
    TempFolderAnswer answer;
    const INT_PTR result = dialog.DoModal();
    // -1 (or 0, for a bad owner): the dialog never appeared.
    if (result == -1 || result == 0) {
        answer.outcome = TempFolderAnswer::Outcome::kNotCreated;
        // The error is read straight after DoModal, so no later call replaces it; it may be 0.
        answer.error = ::GetLastError();
    } else if (result == IDOK) {
        answer.outcome = TempFolderAnswer::Outcome::kAccepted;
        answer.folder = dialog.m_strFolder;
    }
    // A cancel or any other result leaves the default outcome, kCancelled, with no folder.
    return answer;
}

std::unique_ptr<Splash> Win32Dialogs::CreateSplash()
{
    return std::make_unique<Win32Splash>(m_context);
}
