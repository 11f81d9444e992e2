// The scan's workers: idle workers get directories, and the files of a big directory, from busy
// ones, and whoever walked what, the tree is the one a scan on the calling thread builds; the
// supervisor adds workers only while they block, and never more than allowed.
#include "ScanTree.h"
#include "DirTree.h"
#include "FaultyEnumerator.h"
#include "ScanControl.h"
#include "ScanSupervisor.h"
#include "TreeInvariants.h"
#include "TreeText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// 4 levels of 7 subdirectories (2,801 directories), files at every level: enough that idle
// workers ask for work all through the scan.
void Fill(FaultyEnumerator::Node& node, int levels) {
    for (int i = 0; i < 7; ++i)
        node.File("f" + std::to_string(i), i * 10 + levels);
    if (levels == 0)
        return;
    for (int i = 6; i >= 0; --i) // delivered out of name order
        Fill(node.Dir("d" + std::to_string(i)), levels - 1);
}

std::string SerialText() {
    FaultyEnumerator fake;
    Fill(fake.Start, 4);
    DirTree tree;
    tree.BuildTree("/start", fake);
    return TreeText(*tree.DirList);
}

void ExpectShownCountsAreTheTrees(const ScanControl& control, const TDirList& list) {
    const TreeCounts tree = CountTree(list);
    EXPECT_EQ(control.CountsSoFar().Dirs, tree.Dirs);
    EXPECT_EQ(control.CountsSoFar().Files, tree.Files);
    EXPECT_EQ(control.CountsSoFar().Bytes, tree.Bytes);
}

TEST(ScanTree, WorkersOnThreadsBuildTheTreeOfTheCallingThread) {
    const std::string expected = SerialText();
    for (unsigned workers : {2u, 3u, 8u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        FaultyEnumerator fake;
        Fill(fake.Start, 4);
        ScanControl control;
        TDirList list;
        ScanTree(fake.OpenStart("/start/"), list, "/start", ScanWorkerCount::Fixed(workers),
                 control);
        EXPECT_EQ(TreeText(list), expected); // as built: sorted by the workers themselves
        ExpectShownCountsAreTheTrees(control, list);
        EXPECT_EQ(control.PeakWorkers(), workers);
        EXPECT_EQ(fake.Opened.load(), fake.Released.load());
    }
}

TEST(ScanTree, OneWorkerRunsOnTheCallingThreadAlone) {
    FaultyEnumerator fake;
    Fill(fake.Start, 2);
    std::set<std::thread::id> readers;
    fake.OnNext = [&readers](const std::string&, std::size_t) {
        readers.insert(std::this_thread::get_id());
    };
    ScanControl control;
    TDirList list;
    ScanTree(fake.OpenStart("/start/"), list, "/start", ScanWorkerCount::Fixed(1), control);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(readers, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(control.PeakWorkers(), 1u);
}

// The sibling directories "a" and "b" each deliver their files slowly until both are being read
// at once, by two different threads: only a worker that hands the other one to the idle worker
// ends the wait. Without a hand-over the wait runs into the bound, and the test fails.
class SiblingRendezvous {
public:
    static constexpr auto Bound = std::chrono::seconds(10);

    void OnNext(const std::string& path) {
        if (path != "a" && path != "b")
            return;
        std::unique_lock lock(Mutex_);
        Readers_[path] = std::this_thread::get_id();
        if (Readers_.size() == 2 && Readers_["a"] != Readers_["b"]) {
            Met_ = true;
            MetAt_.notify_all();
        }
        // Short waits, so that the worker gets back to its loop between two items.
        MetAt_.wait_until(lock, std::min(Clock::now() + std::chrono::milliseconds(2), Deadline_),
                          [this] { return Met_; });
    }

    bool Met() {
        std::lock_guard lock(Mutex_);
        return Met_;
    }

private:
    std::mutex Mutex_;
    std::condition_variable MetAt_;
    std::map<std::string, std::thread::id> Readers_;
    bool Met_ = false;
    const Clock::time_point Deadline_ = Clock::now() + Bound;
};

TEST(ScanTree, AnIdleWorkerGetsADirectoryWhileAnotherReads) {
    constexpr int Files = 6000; // at 2 ms each, longer than the bound
    FaultyEnumerator fake;
    for (const char* name : {"a", "b"}) {
        auto& dir = fake.Start.Dir(name);
        for (int i = 0; i < Files; ++i)
            dir.File("f" + std::to_string(i), 1);
    }
    SiblingRendezvous rendezvous;
    fake.OnNext = [&rendezvous](const std::string& path, std::size_t) { rendezvous.OnNext(path); };
    ScanControl control;
    DirTree tree;
    tree.BuildTree("/start", fake, 2, &control);
    EXPECT_TRUE(rendezvous.Met()) << "no other worker read a sibling within "
                                  << SiblingRendezvous::Bound.count() << " s";
    EXPECT_EQ(TreeText(*tree.DirList), "/start 0 0\n"
                                       "  a 6000 6000\n"
                                       "  b 6000 6000\n");
    ExpectShownCountsAreTheTrees(control, *tree.DirList);
}

// A directory of many files and nothing else: while one worker reads it, the idle one is offered
// its files read and not yet looked at, counts them, and they are added to the entry after the
// scan. The directory delivers its files slowly until the split has happened (or a bound has
// passed).
TEST(ScanTree, FilesSplitOffABigDirectoryAreCountedOnce) {
    constexpr int Files = 3000;
    FaultyEnumerator fake;
    fake.Start.SplitsOff = true;
    std::int64_t bytes = 0;
    for (int i = 0; i < Files; ++i) {
        fake.Start.File("f" + std::to_string(i), i);
        bytes += i;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    fake.OnNext = [&fake, deadline](const std::string&, std::size_t delivered) {
        if (delivered >= 2 && fake.SplitOffs == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    ScanControl control;
    TDirList list;
    ScanTree(fake.OpenStart("/start/"), list, "/start", ScanWorkerCount::Fixed(2), control);
    EXPECT_GE(fake.SplitOffs.load(), 1);
    EXPECT_EQ(TreeText(list),
              "/start " + std::to_string(Files) + " " + std::to_string(bytes) + "\n");
    ExpectShownCountsAreTheTrees(control, list);
}

// The supervisor's choice after each look, from what the workers did since the last one that
// counted: 2 of at most 8 workers, looks of 20 ms.
struct GrowthCase {
    const char* Name;
    std::int64_t Dirs;
    std::int64_t Switches;
    bool SomeoneWaits;
    std::size_t Workers;
    double RateBefore; // directories per second before the last doubling; 0: none
    ScanSupervisor::Step Expected;
    double RateAfter;
};

class SupervisorStep : public testing::TestWithParam<GrowthCase> {};

TEST_P(SupervisorStep, GrowsOnlyWhileEveryWorkerBlocksAndEachDoublingPays) {
    const GrowthCase& c = GetParam();
    const ScanSupervisor::Look look{c.Dirs, c.Switches, 0.020, c.SomeoneWaits, c.Workers, 8};
    double rate = c.RateBefore;
    EXPECT_EQ(ScanSupervisor::NextStep(look, rate), c.Expected);
    EXPECT_DOUBLE_EQ(rate, c.RateAfter);
}

using Step = ScanSupervisor::Step;
INSTANTIATE_TEST_SUITE_P(
    Table, SupervisorStep,
    testing::Values(
        GrowthCase{"TooFewDirectoriesToJudge", 31, 31, false, 2, 0, Step::LookLonger, 0},
        GrowthCase{"TooFewKeepTheRateForALongerLook", 31, 31, false, 4, 3200, Step::LookLonger,
                   3200},
        GrowthCase{"HalfBlockedIsComputing", 64, 32, false, 2, 0, Step::Keep, 0},
        GrowthCase{"MostlyBlockedGrows", 64, 33, false, 2, 0, Step::Grow, 3200},
        GrowthCase{"AnIdleWorkerMeansTooLittleWork", 64, 64, true, 2, 0, Step::Keep, 0},
        GrowthCase{"AtTheMostStops", 64, 64, false, 8, 0, Step::Stop, 0},
        GrowthCase{"ADoublingThatPaidGrowsAgain", 71, 71, false, 4, 3200, Step::Grow, 3550},
        GrowthCase{"ADoublingThatDidNotPayStops", 70, 70, false, 4, 3200, Step::Stop, 3200},
        GrowthCase{"AfterADoublingThatPaidComputingKeeps", 80, 0, false, 4, 3200, Step::Keep, 0}),
    [](const testing::TestParamInfo<GrowthCase>& info) { return std::string(info.param.Name); });

// A scan whose directories wait on their first read (a sleep: a wait the thread chose, as for a
// read from the device) with a count that adapts: whether workers are added is the supervisor's
// choice above and depends on the machine; the tree does not, nor the bounds of the count.
TEST(ScanTree, WorkersAddedWhileTheScanRunsBuildTheSameTree) {
    constexpr ScanWorkerCount Count{2, 8};
    const std::string expected = SerialText();
    FaultyEnumerator fake;
    Fill(fake.Start, 4);
    fake.OnNext = [](const std::string&, std::size_t delivered) {
        if (delivered == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(300));
    };
    ScanControl control;
    TDirList list;
    ScanTree(fake.OpenStart("/start/"), list, "/start", Count, control);
    EXPECT_GE(control.PeakWorkers(), Count.Start);
    EXPECT_LE(control.PeakWorkers(), Count.Most);
    EXPECT_EQ(TreeText(list), expected);
    ExpectShownCountsAreTheTrees(control, list);
    EXPECT_EQ(fake.Opened.load(), fake.Released.load());
}

// Once the workers block, leaves are handed out unopened: the taker opens them and reads their
// first item. Every fourth leaf cannot be opened, every fourth other one fails its first read;
// their entries, made by the giver, must leave no trace (the tree is the serial one), and each is
// reported once. The leaves that open deliver slowly, so the other workers wait for work and the
// worker walking the start hands most leaves over.
TEST(ScanTree, LeavesHandedOverUnopenedThatFailLeaveNoTrace) {
    constexpr int Leaves = 120;
    auto fill = [](FaultyEnumerator& fake) {
        for (int i = 0; i < Leaves; ++i) {
            auto& leaf = fake.Start.Dir("leaf" + std::to_string(i));
            leaf.File("f", i);
            if (i % 4 == 1)
                leaf.Fail(FaultyEnumerator::Fault::Open);
            else if (i % 4 == 3)
                leaf.Fail(FaultyEnumerator::Fault::FirstItem);
        }
    };
    FaultyEnumerator serial;
    fill(serial);
    DirTree expected;
    ScanControl serialControl;
    expected.BuildTree("/start", serial, 1, &serialControl);

    FaultyEnumerator fake;
    fill(fake);
    fake.OnNext = [](const std::string& path, std::size_t delivered) {
        if (!path.empty() && delivered == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    ScanControl control;
    TDirList list;
    ScanTree(fake.OpenStart("/start/"), list, "/start", ScanWorkerCount{4, 4, true}, control);
    EXPECT_GT(fake.Shares.load(), 0);
    EXPECT_EQ(fake.SharesReleased.load(), fake.Shares.load());
    EXPECT_EQ(TreeText(list), TreeText(*expected.DirList));
    EXPECT_EQ(BrokenInvariants(list), std::vector<std::string>{});
    ExpectShownCountsAreTheTrees(control, list);
    EXPECT_EQ(control.UnreadableCount(), Leaves / 2);
    EXPECT_EQ(control.UnreadableCount(), serialControl.UnreadableCount());
    EXPECT_EQ(fake.Opened.load(), fake.Released.load());
}

} // namespace
