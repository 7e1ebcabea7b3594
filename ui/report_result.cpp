/*
 * Logs the chosen report message on its own line and, when asked, also shows it with its link.
 */
#include "ui/report_result.h"

#include "base/diagnostic_log.h"

void ReportResult(const ReportFacts& facts, const StringTable& strings, Dialogs& dialogs, bool show)
{
    const ReportMessage message = ChooseReportMessage(facts, strings);
    LogText(message.text);
    LogText("\n");
    if (show)
        dialogs.ShowError(message.text, message.link);
}
