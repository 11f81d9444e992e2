#pragma once

#include "ComparedWalk.h"
#include "DetailLine.h"
#include "FoldRules.h"

#include <optional>

class ListingLines;
class TreeComparison;

// The detail lines of a change report in print order: the comparison's walk, each item made into
// a line by the listing stage (new figures, or a gone directory's old ones) and ended by its
// bracket: the change of its subtree, "[new]", "[gone]" or "[unreadable]".
//
// contract: `lines` and `comparison` outlive this object; the options' tree is the new tree.
class ComparedListing {
public:
    ComparedListing(const ListingLines& lines, const TreeComparison& comparison,
                    const FoldRules& rules);

    // Fills `line` with the next line and answers true, or answers false after the last one.
    bool Next(DetailLine& line);

private:
    const ListingLines& Lines_;
    const TreeComparison& Comparison_;
    ComparedWalk Walk_;
};
