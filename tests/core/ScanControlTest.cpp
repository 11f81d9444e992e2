// What a running scan shares with the thread that waits for it: the counts so far (live while it
// runs, equal to the tree's totals when it returns), the cancel request (the workers stop between
// two items and leave a consistent, sorted tree) and the directories that could not be read.
#include "ScanControl.h"
#include "DirTree.h"
#include "FaultyEnumerator.h"
#include "TreeInvariants.h"
#include "TreeText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Fault = FaultyEnumerator::Fault;
using Node = FaultyEnumerator::Node;

void ExpectShownCountsAreTheTrees(const ScanControl& control, const TDirList& list) {
    const TreeCounts tree = CountTree(list);
    const ScanControl::Counts shown = control.CountsSoFar();
    EXPECT_EQ(shown.Dirs, tree.Dirs);
    EXPECT_EQ(shown.Files, tree.Files);
    EXPECT_EQ(shown.Bytes, tree.Bytes);
}

// 25 unreadable directories: every one is counted; by default the paths of the first 20 are
// built and kept, on request every one's.
struct KeptCase {
    const char* Name;
    ScanControl::UnreadablePaths Kept;
    std::size_t Expected;
};

class UnreadablePaths : public testing::TestWithParam<KeptCase> {};

TEST_P(UnreadablePaths, AreAllCountedAndBuiltOnlyWhenKept) {
    ScanControl control(GetParam().Kept);
    std::size_t pathsMade = 0;
    for (int i = 0; i < 25; ++i) {
        control.AddUnreadable(EACCES + i, [&pathsMade, i] {
            ++pathsMade;
            return "/d" + std::to_string(i);
        });
    }
    EXPECT_EQ(control.UnreadableCount(), 25);
    EXPECT_EQ(pathsMade, GetParam().Expected);
    const auto sample = control.UnreadableSample();
    ASSERT_EQ(sample.size(), GetParam().Expected);
    const std::size_t last = GetParam().Expected - 1;
    EXPECT_EQ(sample[last].Path, "/d" + std::to_string(last));
    EXPECT_EQ(sample[last].Error, EACCES + static_cast<int>(last));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadablePaths,
    testing::Values(KeptCase{"ByDefaultTheFirst20", ScanControl::UnreadablePaths::FirstOnly,
                             ScanControl::KeptUnreadable},
                    KeptCase{"OnRequestAll", ScanControl::UnreadablePaths::All, 25}),
    [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.Name); });

TEST(ScanControl, KeepsTheFirst20UnlessAskedForAll) {
    EXPECT_EQ(ScanControl::KeptUnreadable, 20u); // the number standard error names
    ScanControl byDefault;
    for (int i = 0; i < 21; ++i)
        byDefault.AddUnreadable(EIO, [] { return std::string("/d"); });
    EXPECT_EQ(byDefault.UnreadableSample().size(), 20u);
}

TEST(ScanControl, AddsCountsSaturatingLikeTheTreesSums) {
    ScanControl control;
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    control.AddCounts(1, 2, max - 1);
    control.AddCounts(1, 3, 5);
    EXPECT_EQ(control.CountsSoFar().Dirs, 2);
    EXPECT_EQ(control.CountsSoFar().Files, 5);
    EXPECT_EQ(control.CountsSoFar().Bytes, max);
}

// 20 directories of 20 subdirectories, 3 files in each of the 421 directories, delivered out of
// name order.
void FillWide(Node& start) {
    for (int i = 19; i >= 0; --i) {
        Node& dir = start.Dir("d" + std::to_string(i));
        for (int j = 19; j >= 0; --j)
            dir.Dir("e" + std::to_string(j)).File("x", 1).File("y", 2).File("z", j);
        dir.File("x", 10).File("y", 20).File("z", i);
    }
    start.File("x", 100).File("y", 200).File("z", 300);
}

// 64 directories of 100 subdirectories each (6,465 in all), a file in every one. Every worker
// adds its counts once 1,024 directories are pending, so at least one flush comes while the scan
// still has directories to enter, with any number of workers up to 3: each directory entered
// after it sees more than the root (counted before the workers start) and less than the whole,
// as it is not yet counted itself.
void FillMany(Node& start) {
    for (int i = 63; i >= 0; --i) {
        Node& dir = start.Dir("d" + std::to_string(i));
        for (int j = 99; j >= 0; --j)
            dir.Dir("e" + std::to_string(j)).File("f", j);
        dir.File("f", i);
    }
}

class ScanProgress : public testing::TestWithParam<unsigned> {};

TEST_P(ScanProgress, CountsGrowWhileTheScanRunsAndEndEqualToTheTree) {
    constexpr std::int64_t Dirs = 1 + 64 + 64 * 100;
    FaultyEnumerator fake;
    FillMany(fake.Start);
    ScanControl control;
    std::mutex seenMutex;
    std::vector<ScanControl::Counts> seen; // in the order the workers looked
    fake.OnNext = [&](const std::string&, std::size_t delivered) {
        if (delivered != 0)
            return;
        std::lock_guard lock(seenMutex);
        seen.push_back(control.CountsSoFar());
    };
    DirTree tree;
    tree.BuildTree("/start", fake, GetParam(), &control);

    ExpectShownCountsAreTheTrees(control, *tree.DirList);
    EXPECT_EQ(CountTree(*tree.DirList).Dirs, Dirs);
    std::size_t between = 0; // looks that saw a part of the tree: the counts were live
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_LE(seen[i - 1].Dirs, seen[i].Dirs);
        EXPECT_LE(seen[i - 1].Files, seen[i].Files);
        EXPECT_LE(seen[i - 1].Bytes, seen[i].Bytes);
        if (seen[i].Dirs > 1 && seen[i].Dirs < Dirs)
            ++between;
    }
    EXPECT_GT(between, 0u) << "the counts did not grow while the scan ran";
}

INSTANTIATE_TEST_SUITE_P(Threads, ScanProgress, testing::Values(1u, 3u));

TEST(ScanProgressInOneDirectory, ABigDirectoryShowsItsFilesWhileItIsRead) {
    constexpr int Files = 20'000;
    FaultyEnumerator fake;
    Node& big = fake.Start.Dir("big");
    for (int i = 0; i < Files; ++i)
        big.File("f" + std::to_string(i), 2);
    ScanControl control;
    std::int64_t shownHalfway = -1;
    fake.OnNext = [&](const std::string& path, std::size_t delivered) {
        if (path == "big" && delivered == Files / 2)
            shownHalfway = control.CountsSoFar().Files;
    };
    DirTree tree;
    tree.BuildTree("/start", fake, 1, &control);
    EXPECT_GT(shownHalfway, 0) << "nothing shown before the directory's end";
    EXPECT_LT(shownHalfway, Files);
    EXPECT_EQ(control.CountsSoFar().Files, Files);
    EXPECT_EQ(control.CountsSoFar().Bytes, 2 * Files);
}

// A directory of 200,000 files that blocks after its first thousand items until the scan is
// cancelled, delivered after two small directories and before 20 slow ones.
class ScanCancel : public testing::TestWithParam<unsigned> {
protected:
    static constexpr int BigFiles = 200'000;
    static constexpr std::size_t BlockAt = 1000;

    void SetUp() override {
        fake.Start.Dir("z1").File("f", 1);
        fake.Start.Dir("z0").File("f", 1);
        Node& big = fake.Start.Dir("big");
        for (int i = 0; i < BigFiles; ++i)
            big.File("f" + std::to_string(i), 1);
        FillWide(fake.Start);
    }

    FaultyEnumerator fake;
};

TEST_P(ScanCancel, ACancelFromAnotherThreadStopsEveryWorkerBetweenTwoItems) {
    ScanControl control;
    std::atomic<bool> blocked = false;
    const Clock::time_point bound = Clock::now() + std::chrono::seconds(10);
    fake.OnNext = [&](const std::string& path, std::size_t delivered) {
        if (path == "big" && delivered == BlockAt) {
            blocked = true;
            while (!control.Cancelled() && Clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else if (delivered == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the rest is slow
        }
    };
    std::atomic<int> openedBeforeCancel = 0;
    std::thread canceller([&] {
        while (!blocked && Clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        control.Cancel();
        openedBeforeCancel = fake.Opened.load();
    });
    DirTree tree;
    tree.BuildTree("/start", fake, GetParam(), &control);
    canceller.join();

    ASSERT_NE(tree.Root(), nullptr);
    EXPECT_EQ(BrokenInvariants(*tree.DirList), std::vector<std::string>{}); // sorted too
    ExpectShownCountsAreTheTrees(control, *tree.DirList);
    const TreeCounts counts = CountTree(*tree.DirList);
    EXPECT_LT(counts.Files, BigFiles) << "the big directory was read to its end";
    // a worker may be entering one directory as the cancel comes, and none after that
    EXPECT_LE(fake.Opened - openedBeforeCancel, static_cast<int>(GetParam()))
        << "the workers went on after the cancel";
    tree.ReleaseTree();
    EXPECT_EQ(fake.Opened.load(), fake.Released.load());
}

TEST_P(ScanCancel, ACancelBeforeTheScanGivesAtMostTheRoot) {
    ScanControl control;
    control.Cancel();
    DirTree tree;
    tree.BuildTree("/start", fake, GetParam(), &control);
    EXPECT_EQ(BrokenInvariants(*tree.DirList), std::vector<std::string>{});
    ExpectShownCountsAreTheTrees(control, *tree.DirList);
    EXPECT_LE(CountTree(*tree.DirList).Dirs, 1);
    EXPECT_EQ(CountTree(*tree.DirList).Files, 0);
    tree.ReleaseTree();
    EXPECT_EQ(fake.Opened.load(), fake.Released.load());
}

INSTANTIATE_TEST_SUITE_P(Threads, ScanCancel, testing::Values(1u, 3u));

// One fault on the directory "a/x" (which holds a file and a subdirectory), and what is reported:
// each directory that could not be opened or read at all, with its path as the scan reached it
// and its errno; nothing for one left out on purpose, nor for one that failed after delivering
// items (it is listed, in part).
struct UnreadableCase {
    const char* Name;
    const char* Start; // as passed to BuildTree
    Fault Where;
    int Error;
    const char* Reported; // path and errno, or "" for none
};

class UnreadableDirectories : public testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableDirectories, AreCountedWithTheirPathsAndErrors) {
    const UnreadableCase& c = GetParam();
    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        FaultyEnumerator fake;
        fake.StartPath = NormaliseStartPath(c.Start);
        fake.Start.File("f", 1);
        Node& a = fake.Start.Dir("a");
        a.File("g", 2);
        Node& x = a.Dir("x");
        x.File("h", 3).Dir("inner");
        x.Fail(c.Where, 3, c.Error);
        fake.Start.Dir("b");
        ScanControl control;
        DirTree tree;
        tree.BuildTree(c.Start, fake, threads, &control);
        ASSERT_NE(tree.Root(), nullptr);
        EXPECT_EQ(BrokenInvariants(*tree.DirList), std::vector<std::string>{});
        const std::string reported = c.Reported;
        EXPECT_EQ(control.UnreadableCount(), reported.empty() ? 0 : 1);
        std::string sample;
        for (const auto& u : control.UnreadableSample())
            sample += u.Path + " " + std::to_string(u.Error);
        EXPECT_EQ(sample, reported);
        tree.ReleaseTree();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableDirectories,
    testing::Values(
        UnreadableCase{"OpenDenied", "/start", Fault::Open, EACCES, "/start/a/x 13"},
        UnreadableCase{"GoneBeforeItWasOpened", "/start", Fault::Open, ENOENT, "/start/a/x 2"},
        UnreadableCase{"FirstReadFails", "/start", Fault::FirstItem, EIO, "/start/a/x 5"},
        UnreadableCase{"FirstReadFailsWithItsOwnError", "/start", Fault::FirstItem, ENOMEM,
                       "/start/a/x 12"},
        UnreadableCase{"StartWithATrailingSlash", "/start/", Fault::Open, EACCES, "/start/a/x 13"},
        UnreadableCase{"EmptyStartIsTheCurrentDirectory", "", Fault::Open, EACCES, "a/x 13"},
        UnreadableCase{"LeftOutOnPurpose", "/start", Fault::Skip, 0, ""},
        UnreadableCase{"FailsAfterItsFirstItems", "/start", Fault::AfterItems, EIO, ""},
        UnreadableCase{"NoFault", "/start", Fault::None, 0, ""}),
    [](const testing::TestParamInfo<UnreadableCase>& info) {
        return std::string(info.param.Name);
    });

TEST_P(UnreadablePaths, AreAllCountedInAScanAndTheKeptOnesAreDistinct) {
    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        FaultyEnumerator fake;
        Node& locked = fake.Start.Dir("locked");
        for (int i = 0; i < 25; ++i)
            locked.Dir("d" + std::to_string(i)).Fail(Fault::Open, 0, EPERM);
        fake.Start.Dir("skipped").Fail(Fault::Skip);
        ScanControl control(GetParam().Kept);
        DirTree tree;
        tree.BuildTree("/start", fake, threads, &control);
        EXPECT_EQ(TreeText(*tree.DirList), "/start 0 0\n  locked 0 0 []\n");
        EXPECT_EQ(control.UnreadableCount(), 25);
        std::set<std::string> paths;
        for (const auto& u : control.UnreadableSample()) {
            EXPECT_EQ(u.Path.rfind("/start/locked/d", 0), 0u) << u.Path;
            EXPECT_EQ(u.Error, EPERM);
            paths.insert(u.Path);
        }
        EXPECT_EQ(paths.size(), GetParam().Expected); // different ones
        tree.ReleaseTree();
    }
}

TEST(UnreadableDirectories, AnUnreadableStartIsLeftToTheCallerNotReported) {
    for (Fault fault : {Fault::Open, Fault::FirstItem}) {
        FaultyEnumerator fake;
        fake.Start.Fail(fault);
        ScanControl control;
        DirTree tree;
        tree.BuildTree("/start", fake, 1, &control);
        EXPECT_TRUE(tree.DirList->empty());
        EXPECT_EQ(control.UnreadableCount(), 0);
        EXPECT_EQ(control.CountsSoFar().Dirs, 0);
    }
}

} // namespace
