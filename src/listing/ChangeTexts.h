#pragma once

#include "CountingOptions.h"
#include "TreeComparison.h"

#include <QDate>

#include <string>
#include <string_view>

// The texts of a change report, in UTF-8: the bracket at the end of a line, the date line and
// the change line after the summary figures.
class ChangeTexts {
public:
    ChangeTexts() = delete;

    // "[+1.21gb, +35 files, -2 subdirs]": each part signed, one that did not change left out, so
    // a change of the subdirectory count alone reads "[+2 subdirs]"; empty for no change.
    static std::string ChangeBracket(const TreeComparison::Change& change,
                                     std::string_view decimalSeparator);

    // What a node's line ends with: "[new]", "[gone]", "[unreadable]", the bracket of its change,
    // or nothing for an unchanged directory.
    static std::string NodeBracket(const TreeComparison& comparison, std::size_t index,
                                   std::string_view decimalSeparator);

    // "printed on DAY, changes since OLD-DAY", both in the user's short date format.
    static std::string DateLine(const QDate& day, const QDate& oldDay);

    // "+2.3gb, +1200 files, 15 new, 3 gone, 412 changed directories", then ", 2 unreadable" when
    // some were; "no changes" when nothing is new, gone or changed.
    static std::string ChangeLine(const TreeComparison& comparison,
                                  std::string_view decimalSeparator);

    // "compared across counting options: disk usage then, plain count now" for two scans counted
    // otherwise; empty when they counted alike.
    static std::string AcrossCountingLine(const CountingOptions& then, const CountingOptions& now);
};
