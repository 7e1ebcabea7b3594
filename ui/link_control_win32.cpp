/*
 * Turns a subclassed static control into a clickable link. Clicks, the keys that CStaticLink
 * accepts and the hand cursor are handled in OnMessage. Following the link is left to CStaticLink,
 * which is given the control's id, caption, strings and shell. Colour requests reflected by the
 * parent dialog are answered with an underlined font, the link's text colour and a transparent
 * background. The focus frame is drawn on the parent with an inverting XOR, once when the focus
 * arrives and again when it leaves.
 */
#include "ui/link_control_win32.h"

#include "ui/focus_frame.h"

namespace {

// Loaded on first use and kept for the life of the process; a failed load is
// tried again on the next mouse move.
HCURSOR g_hLinkCursor = nullptr;

}  // namespace

LinkControl::LinkControl(const StringTable& strings, Shell& shell, std::wstring target, bool deleteOnDestroy)
    : m_link(std::move(target), deleteOnDestroy), m_strings(strings), m_shell(shell)
{
}

std::wstring LinkControl::GetText() const
{
    return GetWindowTextString(m_hWnd);
}

bool LinkControl::FollowLink()
{
    const auto id = static_cast<unsigned>(::GetDlgCtrlID(m_hWnd));
    // A link that opens nothing gives a beep and leaves the control as it is.
    if (m_link.FollowLink(id, GetText(), m_strings, m_shell) == LinkFollowed::NothingOpened) {
        ::MessageBeep(0);
        return false;
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return true;
}

void LinkControl::PostNcDestroy()
{
    // The object must have been made with new. SubclassProc returns right after this call, so
    // nothing touches the object afterwards.
    if (m_link.m_bDeleteOnDestroy)
        delete this;
}

HBRUSH LinkControl::OnReflectedCtlColor(UINT, HDC dc)
{
    // When the style does not use link colours, the null brush leaves the parent's default colours
    // in place.
    if (!m_link.UsesLinkColours(static_cast<std::uint32_t>(::GetWindowLongW(m_hWnd, GWL_STYLE))))
        return nullptr;
    // The underlined font is built once, from the control's own font, or from the default GUI font
    // when the control has none or its font cannot be read.
    if (!m_fontUnderline) {
        LOGFONTW font = {};
        const auto current = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
        if (!current || !::GetObjectW(current, sizeof(font), &font))
            ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
        font.lfUnderline = TRUE;
        m_fontUnderline.Reset(::CreateFontIndirectW(&font));
        // Some systems (Wine) select the control's own font after the colour
        // request; as the control's font it is drawn there too from the next
        // painting on.
        if (m_fontUnderline) {
            ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_fontUnderline.Get()), FALSE);
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        }
    }
    // If the font could not be created, the text keeps its current font but still gets the link
    // colour.
    if (m_fontUnderline)
        ::SelectObject(dc, m_fontUnderline.Get());
    ::SetTextColor(dc, m_link.m_crText);
    ::SetBkMode(dc, TRANSPARENT);
    // The null brush together with the transparent mode lets the parent's background show behind
    // the text.
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void LinkControl::DrawFocusFrame()
{
    const HWND parent = ::GetParent(m_hWnd);
    if (!parent)
        return;
    const auto style = static_cast<std::uint32_t>(::GetWindowLongW(m_hWnd, GWL_STYLE));
    RECT text = {};
    // The caption is measured with DT_CALCRECT in the control's own font, giving a rectangle that
    // starts at 0,0. Without that style the rectangle stays empty and FocusFrameOnScreen relies on
    // the client width.
    if (FrameFollowsText(style)) {
        const std::wstring caption = GetText();
        WindowDC dc(m_hWnd);
        const auto font = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
        const HGDIOBJ previous = font ? ::SelectObject(dc.Get(), font) : nullptr;
        ::DrawTextW(dc.Get(), caption.c_str(), static_cast<int>(caption.size()), &text, DT_CALCRECT);
        // The old font is selected back before the device context is released.
        if (previous)
            ::SelectObject(dc.Get(), previous);
    }
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    POINT origin = {0, 0};
    ::ClientToScreen(m_hWnd, &origin);
    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);

    const FocusBox frame = FocusFrameOnScreen(style, {text.left, text.top, text.right, text.bottom},
                                               client.right - client.left, {origin.x, origin.y},
                                               {window.left, window.top, window.right, window.bottom});
    RECT onParent = {frame.left, frame.top, frame.right, frame.bottom};
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&onParent), 2);
    WindowDC parentDc(parent);
    ::DrawFocusRect(parentDc.Get(), &onParent);
}

bool LinkControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_NCHITTEST:
        // A static control lets clicks through to its parent; a link wants them.
        result = HTCLIENT;
        return true;
    case WM_GETDLGCODE:
        // Without DLGC_WANTCHARS the dialog manager would keep WM_CHAR from reaching the control.
        result = DLGC_WANTCHARS;
        return true;
    case WM_CHAR:
        // Every character is taken by the control, but only those that FollowsOnChar accepts
        // follow the link.
        if (CStaticLink::FollowsOnChar(static_cast<wchar_t>(wParam)))
            FollowLink();
        result = 0;
        return true;
    case WM_LBUTTONUP:
        FollowLink();
        result = 0;
        return true;
    case WM_SETCURSOR:
        // Returning false leaves the cursor to the default handling.
        if (!m_link.UsesHandCursor())
            return false;
        if (!g_hLinkCursor)
            g_hLinkCursor = ::LoadCursorW(nullptr, IDC_HAND);
        if (g_hLinkCursor)
            ::SetCursor(g_hLinkCursor);
        // TRUE stops further cursor handling. If the hand cursor could not be loaded the result is
        // FALSE.
        result = g_hLinkCursor ? TRUE : FALSE;
        return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Inverting: the second call takes away what the first drew.
        DrawFocusFrame();
        // The focus change then continues through the default handling.
        result = Default(message, wParam, lParam);
        return true;
    default:
        return false;
    }
}
