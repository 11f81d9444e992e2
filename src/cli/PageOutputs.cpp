#include "PageOutputs.h"

#include "BandedReport.h"
#include "PageFileSink.h"
#include "PdfExport.h"
#include "PdfPageSink.h"
#include "ReportPrintJob.h"

#include <QFile>

#include <functional>
#include <utility>

namespace {

using Output = CommandLineOptions::Output;
using Result = ReportPrintJob::Result;

QString FileName(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

ReportPrintSettings PrintSettingsOf(const CommandLineOptions& options) {
    ReportPrintSettings settings;
    settings.PrinterName = options.PrinterName;
    settings.Orientation =
        options.Landscape ? PageOrientation::Landscape : PageOrientation::Portrait;
    return settings;
}

QString PrintError(const Result& printed) {
    switch (printed.Status) {
    case Result::Outcome::Printed:
        return {};
    case Result::Outcome::Cancelled:
        return QStringLiteral("printing was cancelled");
    case Result::Outcome::NoPrinter:
    case Result::Outcome::Failed:
        break;
    }
    return printed.Error;
}

// A pass of `report` into `sink`, stopped before its next line once the sink has failed: a full
// disk need not wait for the rest of a long report to be laid out. The sink's Finish says why.
template <class Sink> void RunInto(BandedReport& report, Sink& sink) {
    std::function<void()> before = std::exchange(report.ProcessEvents, [&report, &sink] {
        if (sink.Failed())
            report.Cancel();
    });
    report.Run(sink);
    report.ProcessEvents = std::move(before);
}

QString WritePdf(BandedReport& report, const std::string& path) {
    PdfPageSink sink(FileName(path), report.ReportTitle());
    RunInto(report, sink);
    return sink.Finish().Error;
}

QString WritePageFile(BandedReport& report, const std::string& path) {
    PageFileSink sink(FileName(path));
    RunInto(report, sink);
    return sink.Finish().Error;
}

} // namespace

QString PageOutputs::FromReport(BandedReport& report, const CommandLineOptions& options) {
    switch (options.Mode) {
    case Output::Pdf:
        return WritePdf(report, options.OutputPath);
    case Output::Save:
        return WritePageFile(report, options.OutputPath);
    case Output::Print:
        return PrintError(ReportPrintJob::PrintReport(report, PrintSettingsOf(options)));
    case Output::Text:
    case Output::Csv:
    case Output::Json:
        break;
    }
    return QStringLiteral("no pages to write for this output");
}

QString PageOutputs::PrinterProblem(const CommandLineOptions& options) {
    if (options.Mode != Output::Print)
        return {};
    return PrintError(ReportPrintJob::CheckTarget(PrintSettingsOf(options)));
}

QString PageOutputs::FromPages(const PageList& pages, const CommandLineOptions& options,
                               const QString& title) {
    if (options.Mode == Output::Print)
        return PrintError(ReportPrintJob::PrintPages(pages, PrintSettingsOf(options), title));
    return PdfExport::Write(FileName(options.OutputPath), pages, title).Error;
}
