// The scan's counting options on fake trees: exclude patterns leave entries out, --disk-usage
// counts blocks, --hard-links once keeps each file in the first directory in pre-order, whoever
// walked what; and the control's counts end equal to the tree's.
#include "DirTree.h"
#include "FaultyEnumerator.h"
#include "ScanControl.h"
#include "TreeInvariants.h"
#include "TreeText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// start: a.log, keep, node_modules/{x}, a/{deep/{f}, b.log, g}, b/{a/{deep/{f}}}
void FillExcludable(FaultyEnumerator::Node& start) {
    // Sizes are distinct powers of two, so a directory's byte count shows which files it holds:
    // a's 48 is b.log's 16 plus g's 32, and dropping b.log leaves 32.
    start.File("a.log", 1).File("keep", 2);
    start.Dir("node_modules").File("x", 4);
    FaultyEnumerator::Node& a = start.Dir("a");
    a.Dir("deep").File("f", 8);
    a.File("b.log", 16).File("g", 32);
    // Two directories named deep at different depths, a/deep and b/a/deep, let the cases tell a
    // pattern matching a name anywhere from one anchored at the start.
    start.Dir("b").Dir("a").Dir("deep").File("f", 64);
}

// Builds the tree with the given options and worker count, checks that the control's running
// counts agree with a recount of the finished tree, and returns the tree as text: one line per
// directory with its own files and bytes, children indented and sorted.
std::string ScanText(FaultyEnumerator& fake, const CountingOptions& counting, unsigned workers,
                     ScanControl& control) {
    DirTree tree;
    tree.Counting = counting;
    tree.BuildTree("/start", fake, workers, &control);
    const TreeCounts counts = CountTree(*tree.DirList);
    EXPECT_EQ(control.CountsSoFar().Files, counts.Files);
    EXPECT_EQ(control.CountsSoFar().Bytes, counts.Bytes);
    EXPECT_EQ(control.CountsSoFar().Dirs, counts.Dirs);
    return TreeText(*tree.DirList);
}

struct ExcludeCase {
    const char* Label;
    std::vector<std::string> Patterns;
    const char* Expected;
};

class ExcludeScan : public testing::TestWithParam<ExcludeCase> {};

TEST_P(ExcludeScan, LeavesOutWhatMatchesAndNeverTheStart) {
    for (unsigned workers : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        FaultyEnumerator fake;
        FillExcludable(fake.Start);
        ScanControl control;
        CountingOptions counting;
        counting.ExcludePatterns = GetParam().Patterns;
        EXPECT_EQ(ScanText(fake, counting, workers, control), GetParam().Expected);
        // Every directory reader the fake handed out has been released by the end of the scan.
        EXPECT_EQ(fake.Opened.load(), fake.Released.load());
    }
}

// Expected texts list directories only, and the start's line stays even when * excludes all below
// it; in the star-slash case the star matches a but not b/a, so only a/deep goes.
INSTANTIATE_TEST_SUITE_P(
    Patterns, ExcludeScan,
    testing::Values(
        ExcludeCase{"none",
                    {},
                    "/start 2 3\n  a 2 48\n    deep 1 8\n  b 0 0\n    a 0 0\n      deep 1 64\n"
                    "  node_modules 1 4\n"},
        ExcludeCase{"names_at_any_depth",
                    {"*.log", "node_modules"},
                    "/start 1 2\n  a 1 32\n    deep 1 8\n  b 0 0\n    a 0 0\n      deep 1 64\n"},
        ExcludeCase{"a_directory_name_everywhere",
                    {"deep"},
                    "/start 2 3\n  a 2 48\n  b 0 0\n    a 0 0\n  node_modules 1 4\n"},
        ExcludeCase{"a_path_anchored_at_the_start",
                    {"a/deep"},
                    "/start 2 3\n  a 2 48\n  b 0 0\n    a 0 0\n      deep 1 64\n"
                    "  node_modules 1 4\n"},
        ExcludeCase{"a_path_star_stops_at_slash",
                    {"*/deep"},
                    "/start 2 3\n  a 2 48\n  b 0 0\n    a 0 0\n      deep 1 64\n"
                    "  node_modules 1 4\n"},
        ExcludeCase{"a_file_by_its_path",
                    {"a/g"},
                    "/start 2 3\n  a 1 16\n    deep 1 8\n  b 0 0\n    a 0 0\n      deep 1 64\n"
                    "  node_modules 1 4\n"},
        ExcludeCase{"everything_but_the_start", {"*"}, "/start 0 0\n"},
        ExcludeCase{"matching_nothing",
                    {"*.tmp", "x/y/z"},
                    "/start 2 3\n  a 2 48\n    deep 1 8\n  b 0 0\n    a 0 0\n      deep 1 64\n"
                    "  node_modules 1 4\n"}),
    [](const testing::TestParamInfo<ExcludeCase>& info) { return std::string(info.param.Label); });

// One file of 1000 bytes (inode 7) under four names: a/z, a/y, b/x, and in c, a big directory
// whose files may be split off to another worker. Pre-order with names in byte order meets a/y
// first, whatever order the directories are delivered in.
void FillLinked(FaultyEnumerator::Node& start) {
    // In c the even-numbered files claim two names, but only f0 (inode 100) has its second name in
    // this tree, as d/twin.
    start.Dir("b").Linked("x", 1000, 7, 4);
    FaultyEnumerator::Node& c = start.Dir("c");
    // SplitsOff lets c's 3000 files be delivered through another worker, so which name is met
    // first cannot depend on who read c.
    c.SplitsOff = true;
    for (int i = 0; i < 3000; ++i)
        c.Linked("f" + std::to_string(i), 10, 100 + i, i % 2 == 0 ? 2 : 1);
    c.Linked("link", 1000, 7, 4);
    // a is created after b and c but still sorts first, and y sorts before z, so y keeps inode 7
    // rather than z, b/x or c/link.
    start.Dir("a").Linked("z", 1000, 7, 4).Linked("y", 1000, 7, 4).File("plain", 5);
    start.Dir("d").Linked("twin", 10, 100, 2); // the other name of c/f0
}

TEST(HardLinksOnce, TheFirstDirectoryInPreorderKeepsTheFileWhateverTheWorkers) {
    // With links counted once, a holds y (1000) plus plain (5), so 2 files and 1005 bytes, and b
    // loses x and shows 0 0.
    const char* expectedTop = "/start 0 0\n  a 2 1005\n  b 0 0\n";
    std::string first;
    for (unsigned workers : {1u, 2u, 8u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        FaultyEnumerator fake;
        FillLinked(fake.Start);
        ScanControl control;
        CountingOptions counting;
        counting.HardLinksOnce = true;
        const std::string text = ScanText(fake, counting, workers, control);
        EXPECT_EQ(text.substr(0, std::string(expectedTop).size()), expectedTop);
        // c keeps its 3000 files at 10 bytes each, 30000, and loses link; d loses twin to c/f0,
        // which comes first in pre-order.
        EXPECT_NE(text.find("\n  c 3000 30000\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\n  d 0 0\n"), std::string::npos) << text;
        // The one-worker text becomes the reference that the two- and eight-worker runs must equal
        // exactly.
        if (first.empty())
            first = text;
        EXPECT_EQ(text, first);
    }
}

TEST(HardLinksOnce, EachCountsEveryName) {
    FaultyEnumerator fake;
    FillLinked(fake.Start);
    ScanControl control;
    // Without HardLinksOnce every name counts: a holds 1000 + 1000 + 5, c holds 30000 plus link's
    // 1000, and d keeps twin's 10.
    const std::string text = ScanText(fake, CountingOptions{}, 2, control);
    EXPECT_NE(text.find("  a 3 2005\n  b 1 1000\n  c 3001 31000\n  d 1 10\n"), std::string::npos)
        << text;
}

struct SizeCase {
    const char* Label;
    bool DiskUsage;
    const char* Expected;
};

class DiskUsageScan : public testing::TestWithParam<SizeCase> {};

TEST_P(DiskUsageScan, CountsBlocksOrApparentSizes) {
    FaultyEnumerator fake;
    // With 8 blocks each for sparse and dense, 16 blocks of 512 bytes give 8192, while apparent
    // sizes sum to 1048576 + 100 = 1048676; empty in sub gives 0 either way.
    fake.Start.Linked("sparse", 1 << 20, 1, 1, 8).Linked("dense", 100, 2, 1, 8);
    fake.Start.Dir("sub").Linked("empty", 0, 3, 1, 0);
    ScanControl control;
    CountingOptions counting;
    counting.DiskUsage = GetParam().DiskUsage;
    EXPECT_EQ(ScanText(fake, counting, 1, control), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DiskUsageScan,
    testing::Values(SizeCase{"apparent", false, "/start 2 1048676\n  sub 1 0\n"},
                    SizeCase{"blocks", true, "/start 2 8192\n  sub 1 0\n"}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.Label); });

} // namespace
