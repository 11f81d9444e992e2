/*
 * Writes a change report as plain text in one pass: the header lines, each line of a ListingWalk
 * over the comparison, then the closing figures and notes, each ended by a newline.
 */
#include "ChangeReportTextWriter.h"

#include "ChangeTexts.h"
#include "ListingLines.h"
#include "ListingTexts.h"
#include "ListingWalk.h"
#include "TreeComparison.h"

void ChangeReportTextWriter::Write(const ListingLines& lines, const TreeComparison& comparison,
                                   const Texts& texts, std::ostream& out, const FoldRules& rules) {
    out << texts.Plain.Caption << '\n';
    if (texts.Plain.Date) {
        const QDate today = QDate::currentDate();
        // Without the old scan's day the plain listing's date line is written instead.
        out << (texts.OldDay.isValid() ? ChangeTexts::DateLine(today, texts.OldDay)
                                       : ListingTexts::DateLine(today))
            << '\n';
    }
    out << '\n';

    ListingWalk walk(lines, rules, comparison);
    int topDepth = 0;
    for (DetailLine line; walk.Next(line);) {
        // The first line's depth becomes the left margin, so lines are indented two spaces per
        // level below it; depths 3, 4, 4 give 0, 2 and 2 spaces.
        if (topDepth == 0)
            topDepth = line.Depth;
        out << std::string(2 * static_cast<std::size_t>(line.Depth - topDepth), ' ') << line.Name;
        if (!line.Figures.empty())
            out << "  " << line.Figures;
        out << '\n';
    }

    out << '\n';
    const TDirEntry* root = lines.Root();
    // The summary needs the new tree's root; without one only the change line and the notes
    // follow.
    if (texts.Plain.Summary && root != nullptr) {
        out << ListingTexts::SizeSummary(*root, lines.DecimalSeparator()) << '\n';
        out << ListingTexts::CountSummary(*root) << '\n';
    }
    out << ChangeTexts::ChangeLine(comparison, lines.DecimalSeparator()) << '\n';
    if (!texts.CountingProblem.empty())
        out << texts.CountingProblem << '\n';
    if (!texts.Plain.CountingNote.empty())
        out << texts.Plain.CountingNote << '\n';
    if (!walk.Note().empty())
        out << walk.Note() << '\n';
}
