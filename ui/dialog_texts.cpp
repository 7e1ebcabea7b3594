/*
 * Builds the texts, buttons and icon placement the dialogs use, from the string table and the
 * build's version numbers.
 */
#include "ui/dialog_texts.h"

#include "base/format.h"
#include "base/string_table.h"
#include "base/version.h"
#include "ui/report_message.h"

// The question form shows Yes and No; the error form gets no button pair and empty labels.
MessageDialogButtons ButtonsForForm(bool question)
{
    if (question)
        return {true, L"Yes", L"No"};
    return {false, L"", L""};
}

bool IsAboutCommand(unsigned systemCommand)
{
    // The low four bits of a system command belong to the system, so they are masked off before
    // the comparison.
    return (systemCommand & 0xFFF0u) == kAboutCommandId;
}

std::wstring AboutMenuText(const StringTable& strings)
{
    const std::wstring format = strings.Load(StringId::kAboutMenu);
    // An empty format means no About item, and the product name is then not loaded.
    if (format.empty())
        return {};
    return Format(format, strings.Load(StringId::kProductName));
}

std::wstring AboutTitle(const StringTable& strings)
{
    return Format(strings.Load(MessageId::kAboutTitle), strings.Load(StringId::kProductName));
}

std::wstring AboutVersionLine(const StringTable& strings)
{
    return Format(strings.Load(MessageId::kAboutVersion), strings.Load(StringId::kProductName), kVelloxVersion[0],
                  kVelloxVersion[1], kVelloxVersion[2], kVelloxVersion[3]);
}

IconPosition CentredIconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight)
{
    // Adding 1 rounds odd leftovers up: a client 101 wide and an icon 32 wide leave 69, giving 35.
    return {(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}
