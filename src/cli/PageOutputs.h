#pragma once

#include "CommandLineOptions.h"
#include "Outcome.h"

#include <QString>

class BandedReport;

// Where the pages of a command-line run go: a PDF file (--pdf), a page file (--save) or a printer
// (--print, through the preview's own printing road). Each page goes on as soon as the report has
// made it and is then let go, so a run holds a few pages at a time whatever the report's length.
//
// Each call answers done when the output is complete, or with the one line saying why it is not;
// a file that could not be completed is not left behind.
class PageOutputs {
public:
    PageOutputs() = delete;

    // Runs one pass of `report` into the output that `options` choose (Pdf, Save or Print). A
    // pass into a file stops early once the file has failed.
    static Outcome FromReport(BandedReport& report, const CommandLineOptions& options);

    // Why --print cannot reach its printer now (none installed, no such printer, no default);
    // done when it can, and for the outputs into files.
    static Outcome CheckPrinter(const CommandLineOptions& options);

    // The pages of the page file that --load names, as they were made, into a PDF file or onto
    // a printer.
    static Outcome FromPageFile(const CommandLineOptions& options);
};
