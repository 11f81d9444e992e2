#pragma once

#include "CountingOptions.h"
#include "FoldRules.h"
#include "ListingSettings.h"

#include <QString>

#include <cstdint>
#include <string>

// What one command-line run does: the output, where it goes, and the listing options at their
// defaults (ListingSettings) unless an argument changed them. Plain values, no Qt GUI types, so
// that the parser and the text, CSV and JSON modes never touch the font system. Paths keep the
// bytes of their arguments; the caption and the font families are texts, decoded for display.
struct CommandLineOptions : ListingSettings {
    // ExportOnly: --export alone, no listing written.
    enum class Output : std::uint8_t { Pdf, Text, Csv, Json, Save, Print, ExportOnly };

    Output Mode = Output::Text;
    std::string Dir;        // the starting directory, the bytes exactly as given
    std::string OutputPath; // --pdf or --save; empty for the modes that write standard output
    std::string LoadPath;   // --load: pages come from this page file instead of a scan
    QString PrinterName;    // --printer: the queue that --print prints on; empty: the default
    std::string ExportPath; // --export: the whole tree also goes to this scan file
    std::string ImportPath; // --import: the tree comes from this scan file instead of a scan

    bool Landscape = false;

    std::string ComparePath; // --compare: the scan file OLD of a change report; empty: none

    // --max-depth, --min-size, --sort: the report and --text fold by all three, --csv and --json
    // leave out what lies below MaxLevels.
    FoldRules Fold;

    // -x, --exclude, --exclude-from, --hard-links, --disk-usage: how the scan counts, for every
    // output (the patterns of --exclude-from already read, after those of --exclude).
    CountingOptions Counting;

    bool operator==(const CommandLineOptions&) const = default;
};
