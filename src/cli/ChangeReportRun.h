#pragma once

#include "CommandLineOptions.h"
#include "CountingOptions.h"
#include "DirTree.h"
#include "Outcome.h"
#include "ScanMetadata.h"

#include <ostream>
#include <string>
#include <vector>

// The command line's change report: the old scan file, read before the fresh scan so that a
// file that is missing or no scan fails at once with nothing written, and the comparison of the
// fresh tree with it as text, CSV or JSON.
class ChangeReportRun {
public:
    // Reads the scan file OLD; the failure names the file and what is wrong with it.
    Outcome ReadOld(const std::string& path);

    // Reads the scan file NEW, which takes the place of a fresh scan.
    Outcome ReadNew(const std::string& path);

    // Writes the change report of the scan file NEW against OLD, as Write does.
    void WriteOfNew(const CommandLineOptions& options, const std::string& decimalSeparator,
                    std::ostream& out, std::ostream& errors) const;

    // Writes the change report of `tree` (the fresh scan, counted with `counting`, its unreadable
    // directories in `unreadable` as paths from the starting directory) in the output mode of
    // `options`, warning on `errors` when the two scans were counted differently.
    void Write(const CommandLineOptions& options, const DirTree& tree,
               const std::vector<std::string>& unreadable, const CountingOptions& counting,
               const std::string& decimalSeparator, std::ostream& out, std::ostream& errors) const;

private:
    DirTree Old_;
    ScanMetadata OldMetadata_;
    DirTree New_;
    ScanMetadata NewMetadata_;
};
