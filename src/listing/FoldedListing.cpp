/*
 * Turns the folded walk's items into detail lines through ListingLines. Without a root no walk is
 * made, and Next answers false at once.
 */
#include "FoldedListing.h"

#include "ListingLines.h"

FoldedListing::FoldedListing(const ListingLines& lines, const FoldRules& rules) : Lines_(lines) {
    if (const TDirEntry* root = lines.Root())
        Walk_.emplace(*root, lines.WithRootLine(), rules);
}

// Uses the caller's shared totals instead of computing them from the root again.
FoldedListing::FoldedListing(const ListingLines& lines, const FoldRules& rules,
                             std::shared_ptr<const SubtreeTotals> totals)
    : Lines_(lines) {
    if (const TDirEntry* root = lines.Root())
        Walk_.emplace(*root, lines.WithRootLine(), rules, std::move(totals));
}

bool FoldedListing::Next(DetailLine& line) {
    FoldedItem item;
    if (!Walk_ || !Walk_->Next(item))
        return false;
    line = Lines_.Line(item);
    return true;
}
