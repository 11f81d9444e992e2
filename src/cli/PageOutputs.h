#pragma once

#include "CommandLineOptions.h"

#include <QString>

#include <memory>
#include <vector>

class BandedReport;
class ReportPage;

// Where the pages of a command-line run go: a PDF file (--pdf), a page file (--save) or a printer
// (--print, through the preview's own printing road). Each page goes on as soon as the report has
// made it and is then let go, so a run holds a few pages at a time whatever the report's length.
//
// Each call answers with an empty text when the output is complete, or with one line saying why
// it is not; a file that could not be completed is not left behind.
class PageOutputs {
public:
    using PageList = std::vector<std::shared_ptr<const ReportPage>>;

    PageOutputs() = delete;

    // Runs one pass of `report` into the output that `options` choose (Pdf, Save or Print). A
    // pass into a file stops early once the file has failed.
    static QString FromReport(BandedReport& report, const CommandLineOptions& options);

    // Why --print cannot reach its printer now (none installed, no such printer, no default), or
    // an empty text when it can, or for the outputs into files.
    static QString PrinterProblem(const CommandLineOptions& options);

    // Pages made before, loaded from a page file, into a PDF file or onto a printer.
    static QString FromPages(const PageList& pages, const CommandLineOptions& options,
                             const QString& title);
};
