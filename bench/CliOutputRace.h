#pragma once

#include "ResultTable.h"

#include <string>

// The command line's page outputs against its CSV on the same tree, each run as a program of its
// own with its output into a file (the PDF, the page file) or /dev/null (the CSV): the time of
// each (rows of the table, --pdf and --save as ratios to --csv) and the peak resident memory of
// each (printed with the difference to --csv's, which holds the same tree and no pages).
//
// The targets: --pdf within kPdfTimeTarget times --csv's time, and every page output within
// kExtraMemoryTarget bytes of --csv's peak, whatever the page count.
class CliOutputRace {
public:
    static constexpr double kPdfTimeTarget = 1.5;
    static constexpr long long kExtraMemoryTarget = 64LL << 20;

    CliOutputRace() = delete;

    // Races on the tree at `path`, named `label` in the table; `tarn` is the program. Prints the
    // memory figures, each with its target met or missed. Returns false when a run failed.
    static bool Run(const std::string& label, const std::string& path, int rounds,
                    const std::string& tarn, ResultTable& table);
};
