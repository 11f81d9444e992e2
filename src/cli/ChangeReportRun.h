#pragma once

#include "CommandLineOptions.h"
#include "CountingOptions.h"
#include "DirTree.h"
#include "Outcome.h"
#include "ScanMetadata.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The command line's change report: the old scan file, read before the fresh scan so that a
// file that is missing or no scan fails at once with nothing written, and the comparison of the
// fresh tree with it as text, CSV or JSON.
class TreeComparison;

class ChangeReportRun {
public:
    // What the report's pages show of a change report beside the walk of the comparison.
    struct Pages {
        const TreeComparison& Comparison;
        std::vector<std::string> Lines; // below the summary: the change line, counting options
        std::string DateLine;           // "printed on DAY, changes since OLD-DAY"
    };
    using PageWriter = std::function<int(const Pages& pages)>;

    // Reads the scan file OLD; the failure names the file and what is wrong with it.
    Outcome ReadOld(const std::string& path);

    // Writes the change report of `tree` (the fresh scan or the scan file NEW, counted with
    // `counting`, its unreadable directories in `unreadable` as paths from the starting
    // directory; `countingNote` the "counted: ..." line of its report) in the output mode of
    // `options`, warning on `errors` when the two scans were counted differently. Text, CSV and
    // JSON go to `out` (the answer is then none); the page outputs go through `pages`, whose exit
    // status is the answer.
    std::optional<int> Write(const CommandLineOptions& options, const DirTree& tree,
                             const std::vector<std::string>& unreadable,
                             const CountingOptions& counting, const std::string& countingNote,
                             const std::string& decimalSeparator, std::ostream& out,
                             std::ostream& errors, const PageWriter& pages) const;

private:
    DirTree Old_;
    ScanMetadata OldMetadata_;
};
