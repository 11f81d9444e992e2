#pragma once

#include "DetailLine.h"
#include "FoldRules.h"
#include "FoldedWalk.h"

#include <memory>
#include <optional>

class ListingLines;

// The detail lines of a folded listing in print order: the folded walk over the options' tree,
// each of its items made into a line by the listing stage. Whether the root gets a line is read
// once, at the start, as it decides the whole walk; every other option is read as each line is
// made, as in the full listing.
//
// contract: `lines` and the tree it walks outlive this object and stay unchanged meanwhile.
class FoldedListing {
public:
    FoldedListing(const ListingLines& lines, const FoldRules& rules);
    // With the subtree totals of the options' tree, kept by a caller that folds it again and again.
    FoldedListing(const ListingLines& lines, const FoldRules& rules,
                  std::shared_ptr<const SubtreeTotals> totals);

    // Fills `line` with the next line and answers true, or answers false after the last one.
    bool Next(DetailLine& line);

private:
    const ListingLines& Lines_;
    std::optional<FoldedWalk> Walk_; // none without a tree
};
