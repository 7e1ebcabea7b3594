/*
 * Runs dialogs and their child controls on Win32 with virtual handlers. DialogProc keeps the
 * CDialog pointer in DWLP_USER from WM_INITDIALOG on, and sends each later message through
 * HandleMessage. HandleMessage first gives colour requests to the bound control they concern, then
 * gives the rest to the dialog's OnMessage, then turns OK and Cancel clicks into OnOK and
 * OnCancel. Controls are bound by CDataExchange during UpdateData and are hooked with
 * SetWindowSubclass. Both the dialog and its controls drop their window handles at WM_NCDESTROY,
 * so later calls on them do nothing.
 */
#include "ui/framework_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

namespace {

// Dialog procedures return these results directly instead of through
// DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message)
{
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

// The seven WM_CTLCOLOR messages have consecutive values, so this one range test covers all of
// them.
bool IsColourRequest(UINT message)
{
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// SetWindowSubclass and RemoveWindowSubclass must get the same procedure and id to refer to the
// same hook.
constexpr UINT_PTR kSubclassId = 1;

}  // namespace

// Gives an empty string when the control has no text. The buffer has room for the terminator, and
// is then cut to the count GetWindowTextW actually copied.
std::wstring GetWindowTextString(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    if (length <= 0)
        return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
}

// ---- CControl

CControl::~CControl()
{
    // Removes the hook so that a window outliving this object no longer calls SubclassProc with a
    // dangling pointer.
    Unsubclass();
}

// Returns false, leaving the control unbound, when the parent has no child with this id or the
// hook cannot be installed. m_hWnd is already set when PreSubclassWindow runs.
bool CControl::SubclassDlgItem(int id, HWND parent)
{
    const HWND control = ::GetDlgItem(parent, id);
    if (!control || !::SetWindowSubclass(control, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))
        return false;
    m_hWnd = control;
    PreSubclassWindow();
    return true;
}

HBRUSH CControl::OnReflectedCtlColor(UINT, HDC)
{
    return nullptr;
}

bool CControl::OnMessage(UINT, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

LRESULT CControl::Default(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefSubclassProc(m_hWnd, message, wParam, lParam);
}

// Runs from both the destructor and WM_NCDESTROY; whichever comes second finds m_hWnd null and
// does nothing.
void CControl::Unsubclass()
{
    if (m_hWnd) {
        ::RemoveWindowSubclass(m_hWnd, SubclassProc, kSubclassId);
        m_hWnd = nullptr;
    }
}

LRESULT CALLBACK CControl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR self)
{
    auto* control = reinterpret_cast<CControl*>(self);
    // The default handling runs first so the window finishes its own teardown. PostNcDestroy comes
    // last because an override may delete the object, and nothing touches control after it.
    if (message == WM_NCDESTROY) {
        const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
        control->Unsubclass();
        control->PostNcDestroy();
        return result;
    }
    LRESULT result = 0;
    // A false result from OnMessage hands the message to the next procedure in the chain.
    if (control->OnMessage(message, wParam, lParam, result))
        return result;
    return ::DefSubclassProc(window, message, wParam, lParam);
}

// ---- CDataExchange

void CDataExchange::Text(int id, std::wstring& value)
{
    // An id that has no control leaves the member unchanged in either direction.
    const HWND control = ::GetDlgItem(m_dialog.m_hWnd, id);
    if (!control)
        return;
    if (m_bSaveAndValidate)
        value = GetWindowTextString(control);
    else
        ::SetWindowTextW(control, value.c_str());
}

void CDataExchange::Control(int id, CControl& control)
{
    // A control that is already bound is skipped. Each UpdateData call runs DoDataExchange again,
    // and this keeps it from subclassing twice or adding duplicates to m_controls.
    if (control.GetSafeHwnd())
        return;
    if (control.SubclassDlgItem(id, m_dialog.m_hWnd))
        m_dialog.m_controls.push_back(&control);
}

// ---- CDialog

CDialog::CDialog(HINSTANCE instance, UINT templateId, HWND parent)
    : m_hInstance(instance), m_nTemplate(templateId), m_hParent(parent)
{
}

CDialog::~CDialog()
{
    // A modal dialog has been closed by EndDialog by this point. m_hWnd is cleared at
    // WM_NCDESTROY, so a window that is already destroyed is not destroyed again.
    if (m_hWnd && m_bModeless)
        ::DestroyWindow(m_hWnd);
}

INT_PTR CDialog::DoModal()
{
    m_bModeless = false;
    // The this pointer travels as the WM_INITDIALOG parameter, and DialogProc stores it there. The
    // call returns only after the dialog has ended.
    return ::DialogBoxParamW(m_hInstance, MAKEINTRESOURCEW(m_nTemplate), m_hParent, DialogProc,
                             reinterpret_cast<LPARAM>(this));
}

bool CDialog::Create()
{
    m_bModeless = true;
    return ::CreateDialogParamW(m_hInstance, MAKEINTRESOURCEW(m_nTemplate), m_hParent, DialogProc,
                                reinterpret_cast<LPARAM>(this)) != nullptr;
}

void CDialog::EndDialog(int result)
{
    // Does nothing before the dialog exists or after its window is gone.
    if (m_hWnd)
        ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(false);
    return TRUE;
}

bool CDialog::OnMessage(UINT, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

void CDialog::OnOK()
{
    // In the shown code UpdateData returns true in every case, so OK always ends the dialog.
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange exchange(*this, saveAndValidate);
    DoDataExchange(exchange);
    // No validation takes place here, so the result is true in every case.
    return true;
}

BOOL CDialog::InitDialog()
{
    RECT before = {};
    ::GetWindowRect(m_hWnd, &before);
    // The whole rectangle is compared, so an override that only resizes the dialog also counts as
    // placing it, and the dialog is not centred.
    const BOOL result = OnInitDialog();
    RECT after = {};
    ::GetWindowRect(m_hWnd, &after);
    // A dialog that did not place itself appears centred.
    // Compared as bytes: EqualRect would be one import more.
    if (std::memcmp(&before, &after, sizeof before) == 0)
        CentreWindow();
    return result;
}

// Over the owner when it is shown, else on the work area of the monitor the
// dialog is on; never off that work area.
void CDialog::CentreWindow()
{
    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    const HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    // The monitor of the owner is used when there is one, otherwise the monitor of the dialog
    // itself.
    const HMONITOR screen = ::MonitorFromWindow(owner ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST);
    // If the monitor information cannot be read, the work area of the primary monitor is used
    // instead.
    if (!::GetMonitorInfoW(screen, &monitor))
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &monitor.rcWork, 0);
    RECT area = monitor.rcWork;
    // A hidden or minimised owner gives no useful rectangle, so the dialog is centred on the work
    // area in that case.
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner))
        ::GetWindowRect(owner, &area);

    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    // For an area from 0 to 1920 and a width of 400, left is (0 + 1920 - 400) / 2 = 760.
    int left = (area.left + area.right - width) / 2;
    int top = (area.top + area.bottom - height) / 2;
    // Clamps the dialog into the work area. An owner from 1700 to 2000 gives a centre position of
    // 1650, which becomes 1920 - 400 = 1520. The max is applied last, so a dialog wider than the
    // work area keeps its left edge on the area.
    left = std::max(static_cast<int>(monitor.rcWork.left), std::min(left, static_cast<int>(monitor.rcWork.right) - width));
    top = std::max(static_cast<int>(monitor.rcWork.top), std::min(top, static_cast<int>(monitor.rcWork.bottom) - height));
    ::SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDialog* dialog = nullptr;
    // WM_INITDIALOG is the first message that carries the object pointer. Storing it in DWLP_USER
    // lets every later message find the object.
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<CDialog*>(lParam);
        dialog->m_hWnd = window;
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
    } else {
        dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
    }
    if (!dialog)
        return FALSE;  // messages before WM_INITDIALOG
    // Clears the stored pointer so that any late message finds no object. m_controls is emptied
    // because the controls' windows are gone, and m_hWnd is nulled so the destructor and EndDialog
    // skip this window.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, DWLP_USER, 0);
        dialog->m_controls.clear();
        dialog->m_hWnd = nullptr;
        return FALSE;
    }
    return dialog->HandleMessage(message, wParam, lParam);
}

INT_PTR CDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return InitDialog();

    // The brush comes from the bound control whose window is in lParam. When that control returns
    // null, the message continues on to OnMessage as usual.
    if (IsColourRequest(message)) {
        const HWND child = reinterpret_cast<HWND>(lParam);
        for (CControl* control : m_controls) {
            if (control->GetSafeHwnd() == child) {
                if (HBRUSH brush = control->OnReflectedCtlColor(message, reinterpret_cast<HDC>(wParam)))
                    return reinterpret_cast<INT_PTR>(brush);
                break;
            }
        }
    }

    LRESULT result = 0;
    if (OnMessage(message, wParam, lParam, result)) {
        // For most messages a dialog procedure must place its result in DWLP_MSGRESULT and return
        // TRUE. The messages listed in ReturnsResultDirectly return their value directly instead.
        if (ReturnsResultDirectly(message))
            return static_cast<INT_PTR>(result);
        ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
        return TRUE;
    }

    // Escape and the close box also arrive here, as IDCANCEL with notification code 0, which is
    // the value of BN_CLICKED.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
    }
    // FALSE lets the system's default dialog handling take the message.
    return FALSE;
}
