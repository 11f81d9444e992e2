/*
 * Runs print jobs for the preview. CheckTarget first makes sure an output file, the named printer
 * or a default printer is there. PrintReport then runs a new report pass into a PrinterPageSink,
 * while PrintPages feeds the sink pages already built. Both end through Ended, which calls Finish
 * once and turns its error string into a Result with the count of pages drawn.
 */
#include "ReportPrintJob.h"

#include "PrinterPageSink.h"

#include <QPrinterInfo>

namespace {

using Result = ReportPrintJob::Result;

Result Failure(const QString& error) {
    // Every failure reports zero pages drawn.
    return {Result::State::Failed, Outcome::Failed(error), 0};
}

Result Ended(PrinterPageSink& printer) {
    const QString error = printer.Finish();
    if (!error.isEmpty())
        return Failure(error);
    return {Result::State::Printed, Outcome::Done(), printer.PagesDrawn()};
}

QString NoPageInRange(const ReportPrintSettings& settings, int pages) {
    return QStringLiteral("Nothing was printed: pages %1 to %2 were chosen, the report has %3")
        .arg(settings.FirstPage)
        .arg(settings.LastPage)
        .arg(pages);
}

} // namespace

Result ReportPrintJob::CheckTarget(const ReportPrintSettings& settings) {
    // With an output file set, no installed printer is needed, and the empty Result lets the job
    // go on.
    if (!settings.OutputFileName.isEmpty())
        return {};
    // NoPrinter is kept apart from Failed; the preview shows a status only for Failed, so this
    // case stays silent.
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        return {Result::State::NoPrinter,
                Outcome::Failed(QStringLiteral("No printer is installed")), 0};
    // Qt would quietly print on the default printer instead of one that is not there.
    if (!settings.PrinterName.isEmpty() && QPrinterInfo::printerInfo(settings.PrinterName).isNull())
        return Failure(
            QStringLiteral("The printer \"%1\" is not installed").arg(settings.PrinterName));
    if (settings.PrinterName.isEmpty() && QPrinterInfo::defaultPrinterName().isEmpty())
        return Failure(QStringLiteral("No default printer is set"));
    return {};
}

Result ReportPrintJob::PrintReport(BandedReport& report, const ReportPrintSettings& settings) {
    if (report.IsRunning())
        return Failure(QStringLiteral("The report is still being built"));
    if (Result target = CheckTarget(settings); !target.Ok())
        return target;
    report.SetOrientation(settings.Orientation);
    PrinterPageSink printer(settings, report.ReportTitle());
    // On cancel, Abort discards whatever the job holds, and the result says no page was drawn.
    if (report.Run(printer) == BandedReport::PassResult::Cancelled) {
        printer.Abort();
        return {Result::State::Cancelled, Outcome::Done(), 0};
    }
    // A range kept from a longer report can miss every page of this one; the job never began,
    // so nothing reached the spooler, and the user must hear why nothing comes out.
    if (printer.PagesDrawn() == 0 && printer.PagesSeen() > 0 && !settings.PrintsAllPages())
        return Failure(NoPageInRange(settings, printer.PagesSeen()));
    return Ended(printer);
}

Result ReportPrintJob::PrintPages(const std::vector<std::shared_ptr<const ReportPage>>& pages,
                                  const ReportPrintSettings& settings, const QString& jobName) {
    if (Result target = CheckTarget(settings); !target.Ok())
        return target;
    ReportPrintSettings whole = settings;
    // The range is cleared in a copy only, so the caller's stored range stays for later passes.
    whole.FirstPage = whole.LastPage = 0;
    PrinterPageSink printer(whole, jobName);
    for (const auto& page : pages)
        printer.PageFinished(page);
    return Ended(printer);
}
