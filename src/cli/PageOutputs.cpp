#include "PageOutputs.h"

#include "BandedReport.h"
#include "PageFile.h"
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

// A print job as the command line sees it: a cancelled pass printed nothing, so it failed too.
Outcome OutcomeOf(const Result& printed) {
    if (printed.Status == Result::State::Cancelled)
        return Outcome::Failed(QStringLiteral("printing was cancelled"));
    return printed.Job;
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

Outcome WritePdf(BandedReport& report, const std::string& path) {
    PdfPageSink sink(FileName(path), report.ReportTitle());
    RunInto(report, sink);
    return Outcome::Failed(sink.Finish().Error);
}

Outcome WritePageFile(BandedReport& report, const std::string& path) {
    PageFileSink sink(FileName(path));
    RunInto(report, sink);
    return Outcome::Failed(sink.Finish().Error);
}

} // namespace

Outcome PageOutputs::FromReport(BandedReport& report, const CommandLineOptions& options) {
    switch (options.Mode) {
    case Output::Pdf:
        return WritePdf(report, options.OutputPath);
    case Output::Save:
        return WritePageFile(report, options.OutputPath);
    case Output::Print:
        return OutcomeOf(ReportPrintJob::PrintReport(report, PrintSettingsOf(options)));
    case Output::Text:
    case Output::Csv:
    case Output::Json:
        break;
    }
    return Outcome::Failed(QStringLiteral("no pages to write for this output"));
}

Outcome PageOutputs::CheckPrinter(const CommandLineOptions& options) {
    if (options.Mode != Output::Print)
        return Outcome::Done();
    return OutcomeOf(ReportPrintJob::CheckTarget(PrintSettingsOf(options)));
}

Outcome PageOutputs::FromPageFile(const CommandLineOptions& options) {
    const PageFile::LoadResult loaded = PageFile::Load(FileName(options.LoadPath));
    if (!loaded.Ok())
        return Outcome::Failed(loaded.Error);
    const QString title = QStringLiteral("tarn");
    if (options.Mode == Output::Print)
        return OutcomeOf(ReportPrintJob::PrintPages(loaded.Pages, PrintSettingsOf(options), title));
    return Outcome::Failed(
        PdfExport::Write(FileName(options.OutputPath), loaded.Pages, title).Error);
}
