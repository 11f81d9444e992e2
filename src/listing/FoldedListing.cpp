#include "FoldedListing.h"

#include "ListingLines.h"

FoldedListing::FoldedListing(const ListingLines& lines, const FoldRules& rules) : lines_(lines) {
    if (const TDirEntry* root = lines.Root())
        walk_.emplace(*root, lines.WithRootLine(), rules);
}

FoldedListing::FoldedListing(const ListingLines& lines, const FoldRules& rules,
                             std::shared_ptr<const SubtreeTotals> totals)
    : lines_(lines) {
    if (const TDirEntry* root = lines.Root())
        walk_.emplace(*root, lines.WithRootLine(), rules, std::move(totals));
}

bool FoldedListing::Next(DetailLine& line) {
    FoldedItem item;
    if (!walk_ || !walk_->Next(item))
        return false;
    line = lines_.Line(item);
    return true;
}
