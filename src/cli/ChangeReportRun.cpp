/*
 * Produces a change report. ReadOld loads the old scan and its metadata into Old_ and
 * OldMetadata_. Write compares the fresh tree with them, warns when the two scans were counted
 * differently, and hands the result to the writer that the output mode picks. Write reads what
 * ReadOld stored, so it runs after ReadOld.
 */
#include "ChangeReportRun.h"

#include "ChangeReportTextWriter.h"
#include "ChangeTexts.h"
#include "ComparisonTreeWriter.h"
#include "FixedListingOptions.h"
#include "ListingLines.h"
#include "ScanFileReader.h"
#include "TreeComparison.h"

#include <QDateTime>

namespace {

// A missing start time gives a null date, which the page path tests with isValid to leave the day
// out.
QDate DayOf(const std::optional<std::chrono::sys_seconds>& time) {
    if (!time)
        return {};
    return QDateTime::fromSecsSinceEpoch(time->time_since_epoch().count()).date();
}

} // namespace

Outcome ChangeReportRun::ReadOld(const std::string& path) {
    const ScanFileReader::Result read = ScanFileReader::Read(path, Old_);
    if (!read.Ok())
        return Outcome::Failed(QString::fromStdString(read.Error));
    // The metadata is kept only when the read succeeded.
    OldMetadata_ = read.Metadata;
    return Outcome::Done();
}

std::optional<int> ChangeReportRun::Write(const CommandLineOptions& options, const DirTree& tree,
                                          const std::vector<std::string>& unreadable,
                                          const CountingOptions& counting,
                                          const std::string& countingNote,
                                          const std::string& decimalSeparator, std::ostream& out,
                                          std::ostream& errors, const PageWriter& pages) const {
    const TreeComparison comparison(Old_.Root(), tree.Root(), OldMetadata_.Unreadable, unreadable);
    const std::string countingProblem =
        ChangeTexts::AcrossCountingLine(OldMetadata_.Counting, counting);
    // An empty text means that both scans were counted alike.
    if (!countingProblem.empty())
        errors << "tarn: warning: " << countingProblem << '\n';
    // CSV and JSON are written here, and export alone writes no report. Text breaks out to the
    // listing writer below. Only the page outputs answer an exit status.
    switch (options.Mode) {
    case CommandLineOptions::Output::Csv:
        ComparisonTreeWriter::WriteCsv(comparison, out, options.Fold.MaxLevels);
        return std::nullopt;
    case CommandLineOptions::Output::Json:
        ComparisonTreeWriter::WriteJson(comparison, out, options.Fold.MaxLevels);
        return std::nullopt;
    case CommandLineOptions::Output::Text:
        break;
    case CommandLineOptions::Output::ExportOnly:
        return std::nullopt;
    case CommandLineOptions::Output::Pdf:
    case CommandLineOptions::Output::Save:
    case CommandLineOptions::Output::Print: {
        std::vector<std::string> lines{ChangeTexts::ChangeLine(comparison, decimalSeparator)};
        if (!countingProblem.empty())
            lines.push_back(countingProblem);
        // The date line is empty when the old scan holds no start time.
        const QDate oldDay = DayOf(OldMetadata_.ScanStarted);
        return pages({comparison, std::move(lines),
                      oldDay.isValid() ? ChangeTexts::DateLine(QDate::currentDate(), oldDay)
                                       : std::string()});
    }
    }
    // Text builds its lines from the command line's options over the fresh tree's directory list.
    const FixedListingOptions listing(options, tree.DirList.get());
    const ListingLines lines(listing, decimalSeparator);
    ChangeReportTextWriter::Write(
        lines, comparison,
        {{options.Caption.toStdString(), options.Date, options.Summary, std::nullopt, countingNote},
         DayOf(OldMetadata_.ScanStarted),
         countingProblem},
        out, options.Fold);
    return std::nullopt;
}
