// The one listing walk: rules that fold nothing give the full listing and rules that fold give
// the folded one, with the note that goes with it; and, on random trees under every option, rules
// that hide nothing (levels beyond the tree's depth, a threshold at or below every subtree's size,
// name order) give exactly the full listing's lines.
#include "ListingWalk.h"
#include "FoldedListing.h"
#include "FullListing.h"
#include "HandTree.h"
#include "ListingLines.h"
#include "PlainLineOptions.h"
#include "PreorderWalk.h"
#include "SubtreeTotals.h"
#include "SubtreeTotalsCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

void PrintTo(const DetailLine& line, std::ostream* out) {
    *out << line.Depth << ' ' << line.Left
         << (line.Font == DetailLine::FontClass::Special ? " S " : " N ") << '[' << line.Name
         << "] [" << line.Figures << ']';
}

namespace {

using Lines = std::vector<DetailLine>;

template <class Walk> Lines AllLines(Walk& walk) {
    Lines all;
    for (DetailLine line; walk.Next(line);)
        all.push_back(line);
    return all;
}

Lines Walked(const ListingLines& lines, const FoldRules& rules,
             SubtreeTotalsCache* totals = nullptr) {
    ListingWalk walk(lines, rules, totals);
    return AllLines(walk);
}

int TreeDepth(const TDirEntry& root) {
    int deepest = 0;
    ForEachInPreorder(
        root, [&deepest](const TDirEntry&, int depth) { deepest = std::max(deepest, depth); }, 0);
    return deepest;
}

// The size of the smallest subtree below the root: a threshold up to it hides nothing.
std::int64_t SmallestSubtree(const TDirEntry& root) {
    const SubtreeTotals totals(root);
    std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 1; i < totals.Size(); ++i)
        smallest = std::min(smallest, totals.Of(i).Bytes);
    return smallest;
}

// Options of the lines drawn at random: every switch, the root line, the font depth, the tab.
PlainLineOptions RandomOptions(std::mt19937& random, const TDirList& list) {
    PlainLineOptions options;
    options.List = &list;
    options.Root = random() % 2 == 0;
    options.Tab = 6 + int(random() % 11);
    options.Depth = int(random() % 4);
    options.Fc = random() % 4 != 0;
    options.Hd = random() % 4 != 0;
    options.Tfc = random() % 4 != 0;
    options.Thd = random() % 4 != 0;
    options.Sdc = random() % 4 != 0;
    return options;
}

} // namespace

TEST(ListingWalk, RulesThatHideNothingGiveExactlyTheFullListing) {
    std::mt19937 random(20261213);
    for (int tree = 0; tree < 60; ++tree) {
        const std::unique_ptr<HandTree> hand = RandomHandTree(random, 1 + int(random() % 80));
        const TDirEntry& root = hand->Root();
        const int depth = TreeDepth(root);
        const std::int64_t smallest = SmallestSubtree(root);
        for (int variant = 0; variant < 4; ++variant) {
            const PlainLineOptions options = RandomOptions(random, hand->List);
            const ListingLines lines(options, ",");
            const Lines full = Walked(lines, {});
            ASSERT_FALSE(full.empty());
            std::vector<FoldRules> hideNothing;
            for (int levels : {depth, depth + 1, depth + 7})
                for (std::int64_t minSize : {std::int64_t{0}, std::int64_t{1}, smallest})
                    hideNothing.push_back({levels, minSize, FoldRules::Order::ByName});
            if (smallest > 0)
                hideNothing.push_back({0, smallest, FoldRules::Order::ByName});
            for (const FoldRules& rules : hideNothing) {
                if (rules.MinSize > smallest)
                    continue;               // 1 would hide an empty subtree
                ASSERT_TRUE(rules.Folds()); // through the folded walk, not the full one
                EXPECT_EQ(Walked(lines, rules), full)
                    << "tree " << tree << " root line " << options.Root << " levels "
                    << rules.MaxLevels << " min " << rules.MinSize;
            }
        }
    }
}

TEST(ListingWalk, TheRulesChooseTheWalkAndItsNote) {
    std::mt19937 random(7);
    SubtreeTotalsCache cache;
    for (int tree = 0; tree < 30; ++tree) {
        const std::unique_ptr<HandTree> hand = RandomHandTree(random, 1 + int(random() % 60));
        const PlainLineOptions options = RandomOptions(random, hand->List);
        const ListingLines lines(options, ".");
        FullListing full(lines);
        EXPECT_EQ(Walked(lines, {}), AllLines(full));
        EXPECT_TRUE(ListingWalk(lines, {}).Note().empty());

        const FoldRules rules{1 + int(random() % 3), std::int64_t(random() % 60000),
                              random() % 2 == 0 ? FoldRules::Order::ByName
                                                : FoldRules::Order::BySize};
        FoldedListing folded(lines, rules);
        const Lines expected = AllLines(folded);
        EXPECT_EQ(Walked(lines, rules), expected) << "tree " << tree;
        // The totals kept for the walks after the first give the same lines; a new tree, which
        // may sit where the last one was, needs them forgotten.
        cache.Forget();
        EXPECT_EQ(Walked(lines, rules, &cache), expected) << "tree " << tree;
        EXPECT_EQ(Walked(lines, rules, &cache), expected) << "tree " << tree;
        EXPECT_EQ(ListingWalk(lines, rules).Note(), FoldedNote(rules));
        EXPECT_FALSE(ListingWalk(lines, rules).Note().empty());
    }
}

TEST(ListingWalk, NoTreeNoLines) {
    const PlainLineOptions options;
    const ListingLines lines(options, ".");
    EXPECT_TRUE(Walked(lines, {}).empty());
    SubtreeTotalsCache cache;
    EXPECT_TRUE(Walked(lines, {2, 100}, &cache).empty());
}
