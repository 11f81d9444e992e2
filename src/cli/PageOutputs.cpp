#include "PageOutputs.h"

#include "BandedReport.h"
#include "FilePageSink.h"
#include "PageFile.h"
#include "PdfExport.h"
#include "ReportPrintJob.h"

#include <QFile>

#include <functional>
#include <memory>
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

// A pass of `report` into a file of `kind`, stopped before its next line once the file has
// failed: a full disk need not wait for the rest of a long report to be laid out. The sink's
// Finish says why.
Outcome WriteFile(BandedReport& report, FilePageSink::Kind kind, const std::string& path) {
    const std::unique_ptr<FilePageSink> sink =
        FilePageSink::Make(kind, FileName(path), report.ReportTitle());
    std::function<void()> before = std::exchange(report.ProcessEvents, [&report, &sink] {
        if (sink->Failed())
            report.Cancel();
    });
    report.Run(*sink);
    report.ProcessEvents = std::move(before);
    return Outcome::Failed(sink->Finish().Error);
}

} // namespace

Outcome PageOutputs::FromReport(BandedReport& report, const CommandLineOptions& options) {
    switch (options.Mode) {
    case Output::Pdf:
        return WriteFile(report, FilePageSink::Kind::Pdf, options.OutputPath);
    case Output::Save:
        return WriteFile(report, FilePageSink::Kind::PageFile, options.OutputPath);
    case Output::Print:
        return OutcomeOf(ReportPrintJob::PrintReport(report, PrintSettingsOf(options)));
    case Output::Text:
    case Output::Csv:
    case Output::Json:
    case Output::ExportOnly:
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
