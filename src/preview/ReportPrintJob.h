#pragma once

#include "BandedReport.h"
#include "Outcome.h"
#include "ReportPrintSettings.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class ReportPage;

// The one road from a report to paper: the preview's Print and the command line's printing both
// come here. A job goes to the printer the settings name (the system's default printer when they
// name none) or into their PDF file, on A4, in the settings' orientation, copies and page range.
//
// Every call returns within the time the spooler takes to answer: a printer that has gone, a
// queue that refuses the job, or no printer at all comes back as an outcome, never as a wait.
class ReportPrintJob final {
public:
    struct Result {
        enum class State : std::uint8_t {
            Printed,   // the job reached the spooler (or the file)
            NoPrinter, // no printer is installed and no file was named: nothing was done
            Cancelled, // the report's pass was cancelled: nothing was printed
            Failed,    // Job says why, in one line
        };
        State Status = State::Printed;
        Outcome Job; // the one line of a Failed or NoPrinter job; done otherwise
        int PagesPrinted = 0;

        bool Ok() const { return Status == State::Printed; }
    };

    // Runs a new pass of the report, laid out in the settings' orientation, straight onto the
    // printer; the job is named after the report's title. Pages outside the settings' range are
    // built but not printed. Fails at once, printing nothing, while the report is in a pass.
    static Result PrintReport(BandedReport& report, const ReportPrintSettings& settings);

    // Prints pages made before (loaded from a page file, say), each on the paper it was laid out
    // for, whole: a page range is ignored, as it was chosen for another run's pages.
    static Result PrintPages(const std::vector<std::shared_ptr<const ReportPage>>& pages,
                             const ReportPrintSettings& settings, const QString& jobName);

    // Why the settings cannot reach a printer now, checked before anything is built: NoPrinter
    // without any printer, Failed for a named printer that is not installed (or has been removed
    // since printer setup chose it) or when no default printer is set; Printed when they can.
    static Result CheckTarget(const ReportPrintSettings& settings);
};
