#pragma once

#include "FoldRules.h"
#include "ListingTextWriter.h"

#include <QDate>

#include <ostream>
#include <string>

class ListingLines;
class TreeComparison;

// A change report as plain text, laid out as the plain listing (ListingTextWriter): the caption,
// the date line "printed on DAY, changes since OLD-DAY", the comparison's lines, then the new
// tree's summary, the change line (also with the summary off), the line naming a difference of
// counting options when there is one, the counted note of the new tree, and the folded note.
class ChangeReportTextWriter {
public:
    struct Texts {
        ListingTextWriter::Texts Plain;
        QDate OldDay;                // the old scan's start; invalid when it does not say
        std::string CountingProblem; // "compared across counting options: ..."; empty: none
    };

    ChangeReportTextWriter() = delete;

    // contract: `lines` walk the comparison's new tree.
    static void Write(const ListingLines& lines, const TreeComparison& comparison,
                      const Texts& texts, std::ostream& out, const FoldRules& rules);
};
