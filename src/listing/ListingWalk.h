#pragma once

#include "ComparedListing.h"
#include "DetailLine.h"
#include "FoldRules.h"
#include "FoldedListing.h"
#include "FullListing.h"

#include <string>
#include <variant>

class ListingLines;
class SubtreeTotalsCache;
class TreeComparison;

// The detail lines of a listing, whoever prints them (the report, --text): the one place that
// decides which walk the rules call for. Rules that fold nothing give the full listing; rules
// that fold give the folded one. Another kind of walk takes its place beside these two, in
// Walks and in the choice made at construction, and every printer of lines follows.
//
// contract: `lines` and the tree it walks outlive this object and stay unchanged meanwhile.
class ListingWalk {
public:
    // `totals`, when given, keeps the subtree totals of the tree for the walks after this one.
    ListingWalk(const ListingLines& lines, const FoldRules& rules,
                SubtreeTotalsCache* totals = nullptr);
    // The listing of a change report: every directory of either tree, folded on change.
    ListingWalk(const ListingLines& lines, const FoldRules& rules,
                const TreeComparison& comparison);

    // Fills `line` with the next line and answers true, or answers false after the last one.
    bool Next(DetailLine& line);

    // The line that follows the summary and names what the walk left out; empty for the full
    // listing.
    const std::string& Note() const { return Note_; }

private:
    using Walks = std::variant<FullListing, FoldedListing, ComparedListing>;
    static Walks Choose(const ListingLines& lines, const FoldRules& rules,
                        SubtreeTotalsCache* totals);

    Walks Walk_;
    std::string Note_;
};
