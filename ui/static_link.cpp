/*
 * Opens texts through the shell, tries the link's targets in turn when it is followed, and decides
 * from the window style whether the link colours apply.
 */
#include "ui/static_link.h"

#include "base/string_table.h"
#include "ui/shell.h"

namespace {

constexpr std::intptr_t kLowestShellSuccess = 33;

}  // namespace

bool CStaticLink::OpenLink(const std::wstring& text, Shell& shell)
{
    if (text.empty())
        return false;
    return shell.Open(text) >= kLowestShellSuccess;
}

LinkFollowed CStaticLink::FollowLink(unsigned id, const std::wstring& text, const StringTable& strings, Shell& shell)
{
    bool opened = !m_strTarget.empty() && OpenLink(m_strTarget, shell);
    if (!opened) {
        // The loaded entry replaces the target even if it fails to open, and is then overwritten
        // with the text.
        m_strTarget = strings.Load(id);
        opened = !m_strTarget.empty() && OpenLink(m_strTarget, shell);
    }
    if (!opened) {
        // Kept as the target, so the next click opens the text directly.
        m_strTarget = text;
        opened = OpenLink(m_strTarget, shell);
    }
    if (!opened)
        return LinkFollowed::NothingOpened;
    m_crText = kVisitedColour;
    return LinkFollowed::Opened;
}

bool CStaticLink::UsesLinkColours(std::uint32_t style) const
{
    constexpr std::uint32_t kTextTypeMask = 0xFF;
    constexpr std::uint32_t kLastTextAlignment = 2;  // SS_RIGHT
    // The low byte is the static control's type; 0 to 2 are left, centred and right text, so
    // SS_ICON (3) is excluded.
    return !m_bPlain && (style & kTextTypeMask) <= kLastTextAlignment;
}
