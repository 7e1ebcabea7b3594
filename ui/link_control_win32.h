// The hyperlink control's window: subclasses a static control, asks the
// link's behaviour (CStaticLink) about its clicks, keys, cursor and colours
// and carries out the answers.
#pragma once

#include "ui/framework_win32.h"
#include "ui/static_link.h"

class Shell;
class StringTable;

class LinkControl final : public CControl {
public:
    // The link's explicit target and whether the object deletes itself once
    // its window is gone (then it must have been made with new).
    LinkControl(const StringTable& strings, Shell& shell, std::wstring target = {}, bool deleteOnDestroy = false);

    // Follows the link; repaints the control when a target opened, beeps
    // when none did. Whether a target opened.
    bool FollowLink();
    void DrawFocusFrame();
    HBRUSH OnReflectedCtlColor(UINT message, HDC dc) override;

    CStaticLink m_link;

private:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void PostNcDestroy() override;

    std::wstring GetText() const;

    const StringTable& m_strings;
    Shell& m_shell;
    UniqueGdiObject m_fontUnderline;  // made on the first colour request
};
