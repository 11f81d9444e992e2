// Change reports: the comparison of two trees against a small model written here (every
// directory's status and subtree change from two path tables), the conservation of the change on
// random pairs of trees, a tree compared with itself giving exactly the plain listing, and the
// lines of a comparison under folding.
#include "TreeComparison.h"
#include "ChangeTexts.h"
#include "ComparedWalk.h"
#include "FoldedListing.h"
#include "FullListing.h"
#include "HandTree.h"
#include "ListingLines.h"
#include "ListingWalk.h"
#include "PlainLineOptions.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Status = TreeComparison::Status;

// A directory's own files and bytes, the value a path table stores for each path.
struct Figures {
    std::int64_t Files = 0;
    std::int64_t Bytes = 0;
};

// A tree as its directories' paths below the root ("" the root, "a/b"), names of letters only so
// that the order of the paths is the listing's.
using PathTable = std::map<std::string, Figures>;

// Builds a tree from a path table; every parent path must be in the table.
std::unique_ptr<HandTree> TreeOf(const PathTable& table, const std::string& rootName) {
    // The root's figures come from the "" entry; std::map::at throws if the table lacks it.
    auto tree = std::make_unique<HandTree>(rootName, table.at("").Files, table.at("").Bytes);
    // Maps each path built so far to its entry, so a child path can find the entry of its parent.
    std::map<std::string, TDirEntry*> made{{"", &tree->Root()}};
    // The map visits paths in sorted order, so a parent always comes before its children. Because
    // '/' sorts before every letter, "a/x" also comes before a sibling "ab", which keeps the walk
    // in pre-order.
    for (const auto& [path, figures] : table) {
        if (path.empty())
            continue;
        // Splits off the last name: "a/b/c" gives parent "a/b" and name "c", and a path with no
        // slash hangs from the root.
        const std::size_t cut = path.rfind('/');
        const std::string parent = cut == std::string::npos ? "" : path.substr(0, cut);
        const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
        // made.at throws when the parent path is missing, which enforces the table's rule that
        // every parent is listed.
        made[path] = &HandTree::Add(*made.at(parent), name, figures.Files, figures.Bytes);
    }
    return tree;
}

bool IsBelowOrSelf(const std::string& path, const std::string& top) {
    // An empty top covers every path. The prefix is tested with a trailing '/', so "ab" does not
    // count as below "a"; rfind from position 0 is a starts-with test.
    return top.empty() || path == top || path.rfind(top + '/', 0) == 0;
}

// The model: one subtree's totals as the sum over the table's paths below it.
TreeComparison::Sums ModelSums(const PathTable& table, const std::string& top) {
    // Subdirs counts every path strictly below top, not only direct children. In the base table,
    // top "a" gives 5 files, 4100 bytes and 1 subdir.
    TreeComparison::Sums sums;
    for (const auto& [path, figures] : table) {
        if (!IsBelowOrSelf(path, top))
            continue;
        sums.Files += figures.Files;
        sums.Bytes += figures.Bytes;
        sums.Subdirs += path == top ? 0 : 1;
    }
    return sums;
}

// One directory as text: path, status and subtree change "files/bytes/subdirs".
std::string NodeText(const std::string& path, Status status, const TreeComparison::Change& c) {
    // int(status) indexes this array, so the names must follow the order of the Status values.
    static const char* const names[] = {"same", "changed", "new", "gone", "unreadable"};
    // The root's empty path prints as "/".
    return (path.empty() ? "/" : path) + ' ' + names[int(status)] + ' ' + std::to_string(c.Files) +
           '/' + std::to_string(c.Bytes) + '/' + std::to_string(c.Subdirs);
}

std::vector<std::string> ModelNodes(const PathTable& before, const PathTable& after,
                                    const std::set<std::string>& unreadable) {
    // The union of both tables' paths, in sorted order, which is the pre-order that ComparedNodes
    // yields.
    std::set<std::string> all;
    for (const auto& [path, figures] : before)
        all.insert(path);
    for (const auto& [path, figures] : after)
        all.insert(path);
    std::vector<std::string> nodes;
    for (const std::string& path : all) {
        const TreeComparison::Sums was = ModelSums(before, path);
        const TreeComparison::Sums is = ModelSums(after, path);
        const TreeComparison::Change change{is.Files - was.Files, is.Bytes - was.Bytes,
                                            is.Subdirs - was.Subdirs};
        // Precedence from weakest to strongest: Same or Changed by the change, then New or Gone by
        // presence, then Unreadable over all of them. A path missing from one table has no paths
        // below it there either, so its sums on that side are zero.
        Status status = change == TreeComparison::Change{} ? Status::Same : Status::Changed;
        if (!before.contains(path))
            status = Status::New;
        else if (!after.contains(path))
            status = Status::Gone;
        if (unreadable.contains(path))
            status = Status::Unreadable;
        nodes.push_back(NodeText(path, status, change));
    }
    return nodes;
}

// The comparison's nodes as text, in its pre-order, each path made from the names up the table.
std::vector<std::string> ComparedNodes(const TreeComparison& comparison) {
    std::vector<std::string> nodes;
    // A stack of ancestors, each with the index one past its subtree and its own path.
    std::vector<std::pair<std::size_t, std::string>> open; // each open subtree's end and path
    for (std::size_t i = 0; i < comparison.Size(); ++i) {
        const TreeComparison::Node& node = comparison.At(i);
        // Pops every ancestor whose subtree ends at or before i; what remains on top is the parent
        // of node i.
        while (!open.empty() && i >= open.back().first)
            open.pop_back();
        std::string path;
        // Only the root meets an empty stack, so it keeps the empty path.
        if (!open.empty())
            path = (open.back().second.empty() ? "" : open.back().second + '/') + node.Shown().Name;
        nodes.push_back(NodeText(path, node.State, comparison.ChangeOf(i)));
        // node.Nodes spans the node and its whole subtree, so i + Nodes is where its descendants
        // end.
        open.emplace_back(i + node.Nodes, path);
    }
    return nodes;
}

// The counts the comparison keeps, as text, so that a difference names the status.
std::string CountsText(const TreeComparison::Counts& counts) {
    // Turns the counts into text, so that a failed compare shows which status differs.
    return std::to_string(counts.New) + " new, " + std::to_string(counts.Gone) + " gone, " +
           std::to_string(counts.Changed) + " changed, " + std::to_string(counts.Unreadable) +
           " unreadable";
}

// The counts as the nodes' final states give them: a node marked unreadable counts only as that.
TreeComparison::Counts CountedStates(const TreeComparison& comparison) {
    TreeComparison::Counts counts;
    for (std::size_t i = 0; i < comparison.Size(); ++i) {
        // Same nodes add to no count.
        switch (comparison.At(i).State) {
        case Status::New:
            ++counts.New;
            break;
        case Status::Gone:
            ++counts.Gone;
            break;
        case Status::Changed:
            ++counts.Changed;
            break;
        case Status::Unreadable:
            ++counts.Unreadable;
            break;
        case Status::Same:
            break;
        }
    }
    return counts;
}

struct ModelCase {
    const char* Why;
    PathTable Before;
    PathTable After;
    // These lists hold recorded paths that start with the root name, "old/..." or "new/...";
    // UnreadableModel holds the same directories as paths below the root.
    std::vector<std::string> UnreadableBefore; // recorded paths, with the root name
    std::vector<std::string> UnreadableAfter;
    std::set<std::string> UnreadableModel; // the same paths below the root
};

} // namespace

TEST(TreeComparison, MatchesTheModelOnATableOfCases) {
    // Base totals: 7 files, 4400 bytes and 3 subdirs. In the "growth" case a/x goes from 4 to 9
    // files, so the root, a and a/x change by +5 files and +5000 bytes while b stays the same.
    const PathTable base{{"", {2, 300}}, {"a", {1, 100}}, {"a/x", {4, 4000}}, {"b", {0, 0}}};
    const ModelCase cases[] = {
        {"the same tree", base, base, {}, {}, {}},
        {"growth",
         base,
         PathTable{{"", {2, 300}}, {"a", {1, 100}}, {"a/x", {9, 9000}}, {"b", {0, 0}}},
         {},
         {},
         {}},
        {"shrinkage",
         base,
         PathTable{{"", {2, 300}}, {"a", {0, 0}}, {"a/x", {4, 4000}}, {"b", {0, 0}}},
         {},
         {},
         {}},
        {"a new and a gone directory",
         base,
         PathTable{{"", {2, 300}}, {"b", {0, 0}}, {"c", {1, 5}}},
         {},
         {},
         {}},
        {"a gone and a new directory of the same parent",
         base,
         PathTable{{"", {2, 300}}, {"a", {1, 100}}, {"a/w", {1, 1}}, {"b", {0, 0}}},
         {},
         {},
         {}},
        {"a rename is one gone and one new",
         base,
         PathTable{{"", {2, 300}}, {"a", {1, 100}}, {"a/y", {4, 4000}}, {"b", {0, 0}}},
         {},
         {},
         {}},
        {"a directory replaced by a file",
         base,
         PathTable{{"", {2, 300}}, {"a", {2, 164}}, {"b", {0, 0}}},
         {},
         {},
         {}},
        {"growth deep down",
         PathTable{{"", {0, 0}}, {"a", {}}, {"a/b", {}}, {"a/b/c", {1, 1}}},
         PathTable{{"", {0, 0}}, {"a", {}}, {"a/b", {}}, {"a/b/c", {1, 1}}, {"a/b/c/d", {7, 70}}},
         {},
         {},
         {}},
        {"unreadable in the new scan: left out of its tree, named in its list",
         base,
         PathTable{{"", {2, 300}}, {"a", {1, 100}}, {"b", {0, 0}}},
         {},
         {"new/a/x"},
         {"a/x"}},
        {"unreadable in the old scan",
         PathTable{{"", {2, 300}}, {"a", {1, 100}}, {"b", {0, 0}}},
         base,
         {"old/a/x"},
         {},
         {"a/x"}},
        {"the roots change too", PathTable{{"", {1, 1}}}, PathTable{{"", {3, 10}}}, {}, {}, {}},
        {"an unreadable path that names no directory of its tree marks none",
         base,
         base,
         {"old/a/nowhere"},
         {"new/zz", "elsewhere/a"},
         {}},
    };
    // The roots are named "old" and "new" so that the recorded unreadable paths can start with
    // them.
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.Why);
        const auto before = TreeOf(c.Before, "old");
        const auto after = TreeOf(c.After, "new");
        // Takes both roots and each side's list of recorded unreadable paths.
        const TreeComparison comparison(&before->Root(), &after->Root(), c.UnreadableBefore,
                                        c.UnreadableAfter);
        EXPECT_EQ(ComparedNodes(comparison), ModelNodes(c.Before, c.After, c.UnreadableModel));
        // The counts the comparison keeps must agree with a tally of its nodes' final states.
        EXPECT_EQ(CountsText(comparison.StatusCounts()), CountsText(CountedStates(comparison)));
    }
}

// Two siblings named "a" in the new tree: the first pairs with the old "a" and the second is new.
TEST(TreeComparison, SiblingsOfOneNamePairInListOrder) {
    HandTree before("r", 0, 0);
    HandTree::Add(before.Root(), "a", 1, 10);
    HandTree after("r", 0, 0);
    HandTree::Add(after.Root(), "a", 1, 10);
    HandTree::Add(after.Root(), "a", 2, 20);
    const TreeComparison comparison(&before.Root(), &after.Root());
    // Three nodes: the root, the paired "a" and the new "a".
    ASSERT_EQ(comparison.Size(), 3u);
    EXPECT_EQ(comparison.At(1).State, Status::Same);
    EXPECT_EQ(comparison.At(2).State, Status::New);
    // The new node points at the last child of the new root, the second "a".
    EXPECT_EQ(comparison.At(2).New, after.Root().SubDirs->back().get());
}

TEST(TreeComparison, ChangeIsConservedOnRandomPairs) {
    std::mt19937 random(20);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // The two trees are drawn independently, so they share little beyond what chance gives.
        const auto before = RandomHandTree(random, 1 + int(random() % 60));
        const auto after = RandomHandTree(random, 1 + int(random() % 60));
        const TreeComparison comparison(&before->Root(), &after->Root());
        // Sums over each whole tree; their difference must be the root's change.
        const SubtreeSums was = SubtreeTotalsOf(before->Root());
        const SubtreeSums is = SubtreeTotalsOf(after->Root());
        const TreeComparison::Change root = comparison.ChangeOf(0);
        EXPECT_EQ(root, (TreeComparison::Change{is.Files - was.Files, is.Bytes - was.Bytes,
                                                is.Subdirs - was.Subdirs}));
        // Every node's change: its own files' change plus its children's, each child that came or
        // went counting as one subdirectory more or less.
        for (std::size_t i = 0; i < comparison.Size(); ++i) {
            const TreeComparison::Node& node = comparison.At(i);
            // Old and New are null on the side where the directory is absent, so that side adds
            // nothing to the node's own files and bytes.
            TreeComparison::Change sum{
                (node.New ? node.New->Files : 0) - (node.Old ? node.Old->Files : 0),
                (node.New ? node.New->Bytes : 0) - (node.Old ? node.Old->Bytes : 0), 0};
            for (std::size_t child : comparison.Children(i)) {
                const TreeComparison::Change part = comparison.ChangeOf(child);
                const TreeComparison::Node& childNode = comparison.At(child);
                sum.Files += part.Files;
                sum.Bytes += part.Bytes;
                // Both sides present adds 0 subdirs, a new child adds 1 and a gone child subtracts
                // 1.
                sum.Subdirs += part.Subdirs + (childNode.New ? 1 : 0) - (childNode.Old ? 1 : 0);
            }
            EXPECT_EQ(comparison.ChangeOf(i), sum) << "node " << i;
        }
    }
}

namespace {

using Lines = std::vector<DetailLine>;

// Drains a walk into a vector, calling Next until it returns false.
template <class Walk> Lines AllLines(Walk& walk) {
    Lines all;
    for (DetailLine line; walk.Next(line);)
        all.push_back(line);
    return all;
}

std::vector<std::string> LineTexts(const Lines& lines) {
    std::vector<std::string> texts;
    for (const DetailLine& line : lines)
        texts.push_back(std::to_string(line.Left / 10) + ' ' + line.Name + ": " + line.Figures);
    return texts;
}

std::vector<std::string> ComparedTexts(const TDirEntry& before, HandTree& after,
                                       const FoldRules& rules) {
    // Default options apart from the list, which comes from the new tree.
    PlainLineOptions options;
    options.List = &after.List;
    const ListingLines lines(options, ".");
    const TreeComparison comparison(&before, &after.Root());
    // Built with the comparison, the walk ends the lines in change brackets or a "[new]" or
    // "[gone]" mark.
    ListingWalk walk(lines, rules, comparison);
    return LineTexts(AllLines(walk));
}

} // namespace

// A tree compared with itself must give the plain walk's lines, both unfolded and folded by
// levels.
TEST(ComparedListing, ATreeComparedWithItselfGivesThePlainListing) {
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const auto tree = RandomHandTree(random, 1 + int(random() % 50));
        PlainLineOptions options;
        options.List = &tree->List;
        options.Root = random() % 2 == 0;
        options.Tfc = random() % 2 == 0;
        options.Sdc = random() % 2 == 0;
        const ListingLines lines(options, ".");
        const TreeComparison comparison(&tree->Root(), &tree->Root());
        // With no change at all, the change line reads "no changes".
        EXPECT_EQ(ChangeTexts::ChangeLine(comparison, "."), "no changes");

        ListingWalk compared(lines, FoldRules{}, comparison);
        FullListing full(lines);
        EXPECT_EQ(AllLines(compared), AllLines(full));

        // Only a level limit is set; the other rules keep their defaults.
        const FoldRules levels{1 + int(random() % 3)};
        ListingWalk comparedFolded(lines, levels, comparison);
        FoldedListing folded(lines, levels);
        EXPECT_EQ(AllLines(comparedFolded), AllLines(folded));
    }
}

// New tree totals: 1+1+0+35+1+1 = 39 files and 5 subdirs. Old totals: 5 files, 3182 bytes and 4
// subdirs. The root therefore changes by +34 files, +1 subdir and about +1.21gb.
TEST(ComparedListing, LinesEndInTheirChange) {
    HandTree before("r", 1, 100);
    TDirEntry& oldA = HandTree::Add(before.Root(), "a", 1, 1024);
    HandTree::Add(oldA, "deep", 0, 0);
    HandTree::Add(before.Root(), "gone", 2, 2048);
    HandTree::Add(before.Root(), "same", 1, 10);

    HandTree after("r", 1, 100);
    TDirEntry& newA = HandTree::Add(after.Root(), "a", 1, 1024);
    TDirEntry& deep = HandTree::Add(newA, "deep", 0, 0);
    HandTree::Add(deep, "more", 35, 1299227607); // 1.21gb
    HandTree::Add(after.Root(), "new", 1, 1);
    HandTree::Add(after.Root(), "same", 1, 10);

    struct Case {
        const char* Why;
        FoldRules Rules;
        std::vector<std::string> Expected;
    };
    // In the threshold cases, "new" (+1b) and "same" (0) fall under the threshold and fold into
    // "(2 more)": 2 files, 1+10 = 11 bytes, 2 subdirs, change +1b, +1 file, +1 subdir. "gone", at
    // -2048 bytes, stays on its own line even with a threshold of 2048.
    const Case cases[] = {
        {"every directory of either tree once, gone ones with their old figures",
         FoldRules{},
         {"1 r: 1 file (100b), total: 39 files (1.21gb in 5 subdirs) [+1.21gb, +34 files, "
          "+1 subdir]",
          "2 a: 1 file (1024b) [+1.21gb, +35 files, +1 subdir]",
          "3 deep: [+1.21gb, +35 files, +1 subdir]", "4 more: 35 files (1.21gb) [new]",
          "2 gone: 2 files (2kb) [gone]", "2 new: 1 file (1b) [new]", "2 same: 1 file (10b)"}},
        {"the line at the level limit carries its whole subtree's change",
         FoldRules{1},
         {"1 r: 1 file (100b), total: 39 files (1.21gb in 5 subdirs) [+1.21gb, +34 files, "
          "+1 subdir]"}},
        {"a change threshold sums the small changes, the order puts the largest first",
         FoldRules{0, 0, FoldRules::Order::ByChange, 1024},
         {"1 r: 1 file (100b), total: 39 files (1.21gb in 5 subdirs) [+1.21gb, +34 files, "
          "+1 subdir]",
          "2 a: 1 file (1024b) [+1.21gb, +35 files, +1 subdir]",
          "3 deep: [+1.21gb, +35 files, +1 subdir]", "4 more: 35 files (1.21gb) [new]",
          "2 gone: 2 files (2kb) [gone]",
          "2 (2 more): total: 2 files (11b in 2 subdirs) [+1b, "
          "+1 file, +1 subdir]"}},
        {"a change of just the threshold stays on its own line",
         FoldRules{0, 0, FoldRules::Order::ByName, 2048},
         {"1 r: 1 file (100b), total: 39 files (1.21gb in 5 subdirs) [+1.21gb, +34 files, "
          "+1 subdir]",
          "2 a: 1 file (1024b) [+1.21gb, +35 files, +1 subdir]",
          "3 deep: [+1.21gb, +35 files, +1 subdir]", "4 more: 35 files (1.21gb) [new]",
          "2 gone: 2 files (2kb) [gone]",
          "2 (2 more): total: 2 files (11b in 2 subdirs) [+1b, "
          "+1 file, +1 subdir]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        // The before tree is shared by every case, and each call builds its own comparison.
        EXPECT_EQ(ComparedTexts(before.Root(), after, c.Rules), c.Expected);
    }
}

TEST(ComparedListing, AGoneDirectoryAtTheLevelLimitTotalsItsOldSubtree) {
    HandTree before("r", 0, 0);
    TDirEntry& gone = HandTree::Add(before.Root(), "g", 2, 2048);
    HandTree::Add(gone, "below", 1, 1024);
    HandTree after("r", 0, 0);
    // g and below are gone, so the root changes by -3 files, -3072 bytes (3kb) and -2 subdirs. At
    // the level limit, g shows its old figures with its old subtree's total.
    EXPECT_EQ(
        ComparedTexts(before.Root(), after, FoldRules{2}),
        (std::vector<std::string>{"1 r: [-3kb, -3 files, -2 subdirs]",
                                  "2 g: 2 files (2kb), total: 3 files (3kb in 1 subdirs) [gone]"}));
}

TEST(ComparedListing, ALoneRootHasItsLineWithoutTheRootOption) {
    HandTree before("r", 1, 100);
    HandTree after("r", 2, 300);
    PlainLineOptions options;
    options.List = &after.List;
    options.Root = false;
    const ListingLines lines(options, ".");
    const TreeComparison comparison(&before.Root(), &after.Root());
    ListingWalk walk(lines, FoldRules{}, comparison);
    // Without the root option the lone root still gets a line, at level 0. It changes by +200b and
    // +1 file, and with no subdir change the bracket omits subdirs.
    EXPECT_EQ(LineTexts(AllLines(walk)),
              (std::vector<std::string>{"0 r: 2 files (300b) [+200b, +1 file]"}));
}

TEST(ChangeTexts, ChangeLineOfEachKindOfChange) {
    struct Case {
        const char* Why;
        PathTable Before;
        PathTable After;
        const char* Line;
    };
    // Each line reads bytes, files, new, gone, changed directories. In the first case both the
    // root and a changed, giving 2. A new empty directory changes its root's subdirs, so the root
    // counts as changed even at +0b and +0 files.
    const Case cases[] = {
        {"only changed directories", PathTable{{"", {0, 0}}, {"a", {1, 10}}},
         PathTable{{"", {0, 0}}, {"a", {2, 1034}}},
         "+1024b, +1 file, 0 new, 0 gone, 2 changed directories"},
        {"a new empty directory: no bytes and no files, both with a plus", PathTable{{"", {0, 0}}},
         PathTable{{"", {0, 0}}, {"e", {0, 0}}},
         "+0b, +0 files, 1 new, 0 gone, 1 changed directories"},
        {"one file fewer", PathTable{{"", {1, 512}}}, PathTable{{"", {0, 0}}},
         "-512b, -1 file, 0 new, 0 gone, 1 changed directories"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const auto before = TreeOf(c.Before, "r");
        const auto after = TreeOf(c.After, "r");
        const TreeComparison comparison(&before->Root(), &after->Root());
        EXPECT_EQ(ChangeTexts::ChangeLine(comparison, "."), c.Line);
    }
}

TEST(ChangeTexts, ChangeLineCountsEveryDirectory) {
    HandTree before("r", 0, 0);
    TDirEntry& gone = HandTree::Add(before.Root(), "g", 1, 1024);
    HandTree::Add(gone, "below", 1, 1024);
    HandTree after("r", 0, 0);
    HandTree::Add(after.Root(), "n", 3, 4096);
    const TreeComparison comparison(&before.Root(), &after.Root());
    // g and below are both gone, giving 2 gone. Bytes go 2048 to 4096 (+2kb) and files go 2 to 3
    // (+1); the root is the one changed directory.
    EXPECT_EQ(ChangeTexts::ChangeLine(comparison, "."),
              "+2kb, +1 file, 1 new, 2 gone, 1 changed directories");
    // Zero parts are left out of the bracket, and the separator replaces the decimal point: -1536
    // bytes gives "-1,5kb".
    EXPECT_EQ(ChangeTexts::ChangeBracket({0, 0, 2}, "."), "[+2 subdirs]");
    EXPECT_EQ(ChangeTexts::ChangeBracket({-1, -1536, 0}, ","), "[-1,5kb, -1 file]");
    // 1234567/1048576 is about 1.177, which prints as 1.18mb.
    EXPECT_EQ(ChangeTexts::ChangeBracket({0, 1234567, 0}, "."), "[+1.18mb]"); // two decimals
}
