/*
 * Builds the splash dialog from its template. When the dialog initialises, it loads and shows the
 * splash picture and sets the window's big and small icons. The large application icon stands in
 * when the small one did not load.
 */
#include "ui/splash_dlg_win32.h"

#include "ui/picture_win32.h"
#include "ui/resource.h"

SplashDlg::SplashDlg(const UiContext& context, HWND parent)
    : CDialog(context.hInstance, IDD_SPLASH, parent), m_context(context), m_hAppIcon(LoadAppIcon(context.hInstance)),
      m_hSmallIcon(LoadSmallAppIcon(context.hInstance))
{
}

BOOL SplashDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_picture = LoadPicture(m_context, IDB_SPLASH);
    ShowPicture(m_hWnd, IDC_SPLASH_PICTURE, m_picture);
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hAppIcon));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(m_hSmallIcon ? m_hSmallIcon : m_hAppIcon));
    return TRUE;
}
