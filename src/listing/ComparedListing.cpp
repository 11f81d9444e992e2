/*
 * Turns each item of a ComparedWalk into a detail line: ListingLines builds the line, then the
 * item's bracket is appended to its figures.
 */
#include "ComparedListing.h"

#include "ChangeTexts.h"
#include "ListingLines.h"

ComparedListing::ComparedListing(const ListingLines& lines, const TreeComparison& comparison,
                                 const FoldRules& rules)
    : Lines_(lines), Comparison_(comparison), Walk_(comparison, lines.WithRootLine(), rules) {}

bool ComparedListing::Next(DetailLine& line) {
    ComparedItem item;
    if (!Walk_.Next(item))
        return false;
    line = Lines_.Line(item.Item);
    // An item without a node (summed hidden siblings) gets the bracket of its summed change.
    const std::string bracket =
        item.Index == ComparedItem::NoNode
            ? ChangeTexts::ChangeBracket(item.Change, Lines_.DecimalSeparator())
            : ChangeTexts::NodeBracket(Comparison_, item.Index, Lines_.DecimalSeparator());
    if (!bracket.empty()) {
        // A space goes in only between existing figures and the bracket.
        if (!line.Figures.empty())
            line.Figures += ' ';
        line.Figures += bracket;
    }
    return true;
}
