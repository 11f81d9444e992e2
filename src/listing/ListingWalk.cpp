/*
 * Picks one walk for the listing and forwards each Next call to it; the note is made once from the
 * rules.
 */
#include "ListingWalk.h"

#include "ListingLines.h"
#include "SubtreeTotalsCache.h"

ListingWalk::ListingWalk(const ListingLines& lines, const FoldRules& rules,
                         SubtreeTotalsCache* totals)
    : Walk_(Choose(lines, rules, totals)), Note_(FoldedNote(rules)) {}

ListingWalk::ListingWalk(const ListingLines& lines, const FoldRules& rules,
                         const TreeComparison& comparison)
    : Walk_(std::in_place_type<ComparedListing>, lines, comparison, rules),
      Note_(FoldedNote(rules)) {}

ListingWalk::Walks ListingWalk::Choose(const ListingLines& lines, const FoldRules& rules,
                                       SubtreeTotalsCache* totals) {
    // Rules that fold nothing need no totals, so the cache is left untouched.
    if (!rules.Folds())
        return FullListing(lines);
    const TDirEntry* root = lines.Root();
    // Without a cache or a tree, the folded walk gets no cached totals; otherwise the cache's
    // totals for this root are reused.
    if (totals == nullptr || root == nullptr)
        return FoldedListing(lines, rules);
    return FoldedListing(lines, rules, totals->For(*root));
}

bool ListingWalk::Next(DetailLine& line) {
    return std::visit([&line](auto& walk) { return walk.Next(line); }, Walk_);
}
