// The folded listing's walk: the worked example under levels and thresholds, a table of random
// trees against a small model of the folding rules written here, the conservation of files and
// bytes on every case, and the parsing and naming of the rules.
#include "FoldedWalk.h"
#include "FoldRules.h"
#include "HandTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// The worked example tree: data (2 files, 3000 b) with docs (1 file, 1536 b) and src (no files)
// holding lib (3 files, 2048 b).
HandTree ExampleTree() {
    HandTree tree("data", 2, 3000);
    AddWorkedExample(tree);
    return tree;
}

// One line as text: level, name (or "(K more)"), the totals mark "T" for a line at the level
// limit that shows the totals of what lies below it, and for "(K more)" lines their sums.
std::string LineText(const FoldedItem& item) {
    // A null Entry marks a "(K more)" line. It is written with its hidden count and its
    // files/bytes/dirs sums, so the expected strings check each of them.
    std::string text = std::to_string(item.Level) + " ";
    if (item.Entry == nullptr)
        return text + "(" + std::to_string(item.Hidden) + " more) " + std::to_string(item.Files) +
               "/" + std::to_string(item.Bytes) + "/" + std::to_string(item.Dirs);
    text += item.Entry->Name;
    if (item.ShowsTotalsOfHidden)
        text += " T";
    return text;
}

// Runs a FoldedWalk to its end, reusing one FoldedItem, and records each line as text.
std::vector<std::string> Lines(const TDirEntry& root, bool withRoot, const FoldRules& rules) {
    std::vector<std::string> lines;
    FoldedWalk walk(root, withRoot, rules);
    FoldedItem item;
    while (walk.Next(item))
        lines.push_back(LineText(item));
    return lines;
}

using Strings = std::vector<std::string>;

// One row of the worked-example table; Why is printed when the row fails.
struct ExampleCase {
    const char* Why;
    bool WithRoot;
    FoldRules Rules;
    Strings Expected;
};

// FoldRules read {levels, min size, order}, and 0 for either number means no limit: {0, 2000}
// still lists every level.
TEST(FoldedWalk, WorkedExampleUnderLevelsAndThresholds) {
    const FoldRules bySize{0, 0, FoldRules::Order::BySize};
    // Levels count 1 for the root when its line is shown, and 1 for the first-level directories
    // when not. A subtree equal to the threshold (1536) is kept, because folding needs strictly
    // less. The root is listed even when under the threshold.
    const ExampleCase cases[] = {
        {"no rules: the full listing in name order",
         true,
         {},
         {"1 data", "2 docs", "2 src", "3 lib"}},
        {"root on, 1 level: the root alone, with the totals of all below",
         true,
         {1, 0},
         {"1 data T"}},
        {"root on, 2 levels: src holds lib below the limit",
         true,
         {2, 0},
         {"1 data", "2 docs", "2 src T"}},
        {"root off, 1 level: the first-level directories", false, {1, 0}, {"1 docs", "1 src T"}},
        {"root off, 2 levels: everything", false, {2, 0}, {"1 docs", "1 src", "2 lib"}},
        {"a threshold that hides docs (1536 b) keeps src (2048 b)",
         true,
         {0, 2000},
         {"1 data", "2 src", "3 lib", "2 (1 more) 1/1536/1"}},
        {"a threshold that hides src too: one line for both",
         true,
         {0, 3000},
         {"1 data", "2 (2 more) 4/3584/3"}},
        {"root off, the threshold hides docs",
         false,
         {0, 2000},
         {"1 src", "2 lib", "1 (1 more) 1/1536/1"}},
        {"a subtree of exactly the threshold keeps its line",
         true,
         {0, 1536},
         {"1 data", "2 docs", "2 src", "3 lib"}},
        {"the root is never hidden", true, {0, 1'000'000}, {"1 data", "2 (2 more) 4/3584/3"}},
        {"hidden siblings beyond the limit get no line",
         true,
         {2, 2000},
         {"1 data", "2 src T", "2 (1 more) 1/1536/1"}},
        {"by size: src (2048 b) before docs (1536 b)",
         true,
         bySize,
         {"1 data", "2 src", "3 lib", "2 docs"}},
    };
    for (const ExampleCase& c : cases) {
        HandTree tree = ExampleTree();
        EXPECT_EQ(Lines(tree.Root(), c.WithRoot, c.Rules), c.Expected) << c.Why;
    }
}

// With the root line off and nothing below it, the root keeps its line at level 0; with the line
// on, it is at level 1. Threshold 100 exceeds its 10 bytes, yet it is not folded.
TEST(FoldedWalk, RootWithoutSubdirectoriesKeepsItsLineAtLevelZeroWithoutTheRootLine) {
    HandTree tree("alone", 1, 10);
    EXPECT_EQ(Lines(tree.Root(), false, {1, 100}), Strings{"0 alone"});
    EXPECT_EQ(Lines(tree.Root(), true, {1, 100}), Strings{"1 alone"});
}

// b and d (50 b each) keep their name order, a (5 b) follows them, and c (1 b, under 2) folds. Its
// "(1 more)" line comes last even though c sorts before d by name.
TEST(FoldedWalk, EqualSizesKeepNameOrderAndTheMoreLineComesLast) {
    HandTree tree("r", 0, 0);
    TDirEntry& root = tree.Root();
    HandTree::Add(root, "a", 1, 5);
    HandTree::Add(root, "b", 1, 50);
    HandTree::Add(root, "c", 1, 1);
    HandTree::Add(root, "d", 1, 50);
    EXPECT_EQ(Lines(root, false, {0, 2, FoldRules::Order::BySize}),
              (Strings{"1 b", "1 d", "1 a", "1 (1 more) 1/1/1"}));
}

// The folding rules, written as directly as they read: recursion over the tree, sums by walking.
struct ModelLine {
    // A null Entry means a "(K more)" line. Files, Bytes and Dirs are whole-subtree sums, as
    // ModelEntry records for every entry line, and Hidden counts folded siblings.
    const TDirEntry* Entry;
    int Level;
    bool Totals;
    std::int64_t Files, Bytes, Dirs, Hidden;
};

// Adds value over e and each descendant by recursion; a null SubDirs ends the branch.
std::int64_t Sum(const TDirEntry& e, const std::function<std::int64_t(const TDirEntry&)>& value) {
    std::int64_t total = value(e);
    if (e.SubDirs)
        for (const auto& c : *e.SubDirs)
            total += Sum(*c, value);
    return total;
}
std::int64_t FilesBelow(const TDirEntry& e) {
    return Sum(e, [](const TDirEntry& d) { return d.Files; });
}
std::int64_t BytesBelow(const TDirEntry& e) {
    return Sum(e, [](const TDirEntry& d) { return d.Bytes; });
}
// Counts e and its descendants as one each, then takes off e itself, so a leaf gives 0.
std::int64_t DirsBelow(const TDirEntry& e) {
    return Sum(e, [](const TDirEntry&) { return 1; }) - 1;
}

// Declared ahead because ModelEntry and ModelChildren call each other.
void ModelChildren(const TDirEntry& e, int level, const FoldRules& r, std::vector<ModelLine>& out);

void ModelEntry(const TDirEntry& e, int level, const FoldRules& r, std::vector<ModelLine>& out) {
    // The limit is reached at level >= MaxLevels, and 0 means no limit. An entry at the limit is
    // still listed but its children are not, and it is marked for totals only when it has
    // subdirectories.
    const bool atLimit = r.MaxLevels > 0 && level >= r.MaxLevels;
    out.push_back(
        {&e, level, atLimit && e.HasSubDirs(), FilesBelow(e), BytesBelow(e), DirsBelow(e), 0});
    if (!atLimit)
        ModelChildren(e, level + 1, r, out);
}

void ModelChildren(const TDirEntry& e, int level, const FoldRules& r, std::vector<ModelLine>& out) {
    // HasSubDirs is false for an empty list as well, so such an entry yields neither children nor
    // a more line.
    if (!e.HasSubDirs())
        return;
    std::vector<const TDirEntry*> kids;
    for (const auto& c : *e.SubDirs)
        kids.push_back(c.get());
    if (r.SiblingOrder == FoldRules::Order::BySize)
        std::stable_sort(kids.begin(), kids.end(), [](const TDirEntry* a, const TDirEntry* b) {
            return BytesBelow(*a) > BytesBelow(*b);
        });
    ModelLine more{nullptr, level, false, 0, 0, 0, 0};
    for (const TDirEntry* k : kids) {
        // A child strictly under MinSize folds: its subtree sums go to the more line, and Dirs
        // counts the child itself plus everything below it.
        if (BytesBelow(*k) < r.MinSize) {
            ++more.Hidden;
            more.Files += FilesBelow(*k);
            more.Bytes += BytesBelow(*k);
            more.Dirs += DirsBelow(*k) + 1;
        } else {
            // Kept children share their siblings' level; ModelEntry raises the level only for
            // their own children.
            ModelEntry(*k, level, r, out);
        }
    }
    // The more line follows all kept siblings and their subtrees, and appears only when something
    // folded.
    if (more.Hidden > 0)
        out.push_back(more);
}

std::vector<ModelLine> Model(const TDirEntry& root, bool withRoot, const FoldRules& r) {
    std::vector<ModelLine> out;
    // The root is listed when asked for, or when it has nothing below it: at level 1 with the root
    // line and 0 without. Otherwise the listing starts from its children at level 1, and the root
    // is never tested against MinSize.
    if (withRoot || !root.HasSubDirs())
        ModelEntry(root, withRoot ? 1 : 0, r, out);
    else
        ModelChildren(root, 1, r, out);
    return out;
}

TEST(FoldedWalk, RandomTreesFollowTheModelAndAccountForEveryFileAndByte) {
    // A fixed seed draws the same 40 trees on every run, so a failure reproduces.
    std::mt19937 random(20261212);
    const int levels[] = {0, 1, 2, 3};
    const std::int64_t thresholds[] = {0, 1, 20000, 150000};
    for (int tree = 0; tree < 40; ++tree) {
        // Each tree has between 1 and 60 directories.
        const std::unique_ptr<HandTree> hand = RandomHandTree(random, 1 + int(random() % 60));
        const TDirEntry& root = hand->Root();
        // Each tree runs under 2 root settings, 4 level limits, 4 thresholds and 2 orders: 64
        // walks.
        for (bool withRoot : {true, false})
            for (int maxLevels : levels)
                for (std::int64_t minSize : thresholds)
                    for (auto order : {FoldRules::Order::ByName, FoldRules::Order::BySize}) {
                        const FoldRules rules{maxLevels, minSize, order};
                        const std::string why = "tree " + std::to_string(tree) + " root " +
                                                std::to_string(withRoot) + " levels " +
                                                std::to_string(maxLevels) + " min " +
                                                std::to_string(minSize);
                        const std::vector<ModelLine> expected = Model(root, withRoot, rules);
                        FoldedWalk walk(root, withRoot, rules);
                        FoldedItem item;
                        std::size_t i = 0;
                        std::int64_t files = 0, bytes = 0;
                        // The same condition Model uses: the root has a line exactly when it is
                        // asked for or has no subdirectories.
                        const bool rootPrinted = withRoot || !root.HasSubDirs();
                        while (walk.Next(item)) {
                            ASSERT_LT(i, expected.size()) << why;
                            const ModelLine& m = expected[i++];
                            // A wrong entry stops the test, since the remaining fields of a
                            // different entry would only add noise.
                            ASSERT_EQ(item.Entry, m.Entry) << why << " line " << i;
                            EXPECT_EQ(item.Level, m.Level) << why << " line " << i;
                            EXPECT_EQ(item.ShowsTotalsOfHidden, m.Totals) << why << " line " << i;
                            EXPECT_EQ(item.Files, m.Files) << why << " line " << i;
                            EXPECT_EQ(item.Bytes, m.Bytes) << why << " line " << i;
                            EXPECT_EQ(item.Dirs, m.Dirs) << why << " line " << i;
                            EXPECT_EQ(item.Hidden, m.Hidden) << why << " line " << i;
                            // Conservation: own figures of printed lines, the rest of the subtree
                            // of lines at the level limit, and the "(K more)" lines.
                            if (item.Entry == nullptr) {
                                files += item.Files;
                                bytes += item.Bytes;
                            } else if (maxLevels > 0 && item.Level >= maxLevels) {
                                files += item.Files;
                                bytes += item.Bytes;
                            } else {
                                // Other entry lines add only their own figures; their children's
                                // figures come on their own lines or on a more line.
                                files += item.Entry->Files;
                                bytes += item.Entry->Bytes;
                            }
                        }
                        // Catches a walk that ends before the model's last line.
                        EXPECT_EQ(i, expected.size()) << why;
                        // Without its line the root's own files are on no line.
                        if (!rootPrinted) {
                            files += root.Files;
                            bytes += root.Bytes;
                        }
                        // Every file and byte of the tree must be counted exactly once across the
                        // lines.
                        EXPECT_EQ(files, FilesBelow(root)) << why;
                        EXPECT_EQ(bytes, BytesBelow(root)) << why;
                    }
    }
}

// Accepted forms are plain digits, or digits with one of k, m, g, t in either case, scaled by
// powers of 1024. Refused are empty text, signs, fractions, longer or unknown suffixes, and values
// past the signed 64-bit range.
TEST(FoldRules, ParseSizeThreshold) {
    const struct {
        const char* Text;
        std::optional<std::int64_t> Bytes;
    } cases[] = {
        {"0", 0},
        {"1500", 1500},
        {"1k", 1024},
        {"1K", 1024},
        {"100m", 100LL << 20},
        {"2G", 2LL << 30},
        {"3t", 3LL << 40},
        {"8388607t", 8388607LL << 40},
        {"8388608t", std::nullopt}, // 2^63: beyond the 64-bit range
        {"99999999999999999999", std::nullopt},
        {"12q", std::nullopt},
        {"m", std::nullopt},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"1.5m", std::nullopt},
        {"10mb", std::nullopt},
        {"5b", std::nullopt}, // bytes take no suffix
        {"1p", std::nullopt}, // beyond the size text's largest unit
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseSizeThreshold(c.Text), c.Bytes) << c.Text;
}

// The note joins the rules in force after "folded: " with commas, and is empty when none is in
// force. Each size shows in the largest unit that divides it exactly: 1500 stays in bytes, and 1
// << 50 becomes 1024tb.
TEST(FoldRules, FoldedNoteNamesTheRulesInForce) {
    const struct {
        FoldRules Rules;
        const char* Note;
    } cases[] = {
        {{}, ""},
        {{3, 100LL << 20, FoldRules::Order::BySize},
         "folded: 3 levels, subdirs under 100mb, largest first"},
        {{1, 0}, "folded: 1 level"},
        {{0, 1024}, "folded: subdirs under 1kb"},
        {{0, 1500}, "folded: subdirs under 1500b"},
        {{0, 3LL << 40}, "folded: subdirs under 3tb"},
        {{0, 1LL << 50}, "folded: subdirs under 1024tb"}, // tb is the largest unit
        {{0, 0, FoldRules::Order::BySize}, "folded: largest first"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldedNote(c.Rules), c.Note);
}

} // namespace
