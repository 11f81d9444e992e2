// The hand-over between the workers of a scan: idle workers get directories, and the files of a
// big directory, from busy ones; with a threading that moves readers and refuses some of them,
// every refusal must leave the directory with its giver, so that the tree is the same as the
// serial scan's, and every accepted reader must be received exactly once.
#include "ParallelScan.h"
#include "DirTree.h"
#include "FaultyEnumerator.h"
#include "ScanControl.h"
#include "TreeInvariants.h"
#include "TreeText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Accepts a Send when `accept` says so for its number (1 for the first) and counts what travels.
class CountingThreading final : public DirThreading {
public:
    explicit CountingThreading(std::function<bool(int call)> accept) : accept_(std::move(accept)) {}

    std::atomic<int> Workers = 0;
    std::atomic<int> Sent = 0;
    std::atomic<int> Received = 0;
    std::atomic<int> Refused = 0;

    void WorkerStarted() override { ++Workers; }
    bool Send(DirReader&) override {
        if (!accept_(++calls_)) {
            ++Refused;
            return false;
        }
        ++Sent;
        return true;
    }
    void Receive(DirReader&) override { ++Received; }

private:
    const std::function<bool(int)> accept_;
    std::atomic<int> calls_ = 0;
};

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

TEST(ParallelScan, RefusedHandOversStayWithTheGiver) {
    const std::string expected = SerialText();
    for (int refuseEvery : {0, 1, 2, 3}) {
        SCOPED_TRACE("refusing every " + std::to_string(refuseEvery) + "th send");
        FaultyEnumerator fake;
        Fill(fake.Start, 4);
        CountingThreading threading(
            [refuseEvery](int call) { return refuseEvery == 0 || call % refuseEvery != 0; });
        ScanControl control;
        TDirList list;
        ParallelScan(fake.OpenStart("/start/"), list, "/start", 3, threading, control);
        EXPECT_EQ(TreeText(list), expected); // as built: sorted by the workers themselves
        ExpectShownCountsAreTheTrees(control, list);
        EXPECT_EQ(threading.Received.load(), threading.Sent.load());
        EXPECT_EQ(threading.Workers.load(), refuseEvery == 1 ? 0 : 3);
        EXPECT_EQ(fake.Opened.load(), fake.Released.load());
    }
}

TEST(ParallelScan, OneThreadMovesNothing) {
    FaultyEnumerator fake;
    Fill(fake.Start, 2);
    CountingThreading threading([](int) { return true; });
    ScanControl control;
    TDirList list;
    ParallelScan(fake.OpenStart("/start/"), list, "/start", 1, threading, control);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(threading.Workers.load() + threading.Sent.load() + threading.Received.load(), 0);
}

// The sibling directories "a" and "b" each deliver their files slowly until both are being read
// at once, by two different threads: only a worker that hands the other one to the idle worker
// ends the wait. Without a hand-over the wait runs into the bound, and the test fails.
class SiblingRendezvous {
public:
    static constexpr auto kBound = std::chrono::seconds(10);

    void OnNext(const std::string& path) {
        if (path != "a" && path != "b")
            return;
        std::unique_lock lock(mutex_);
        readers_[path] = std::this_thread::get_id();
        if (readers_.size() == 2 && readers_["a"] != readers_["b"]) {
            met_ = true;
            metAt_.notify_all();
        }
        // Short waits, so that the worker gets back to its loop between two items.
        metAt_.wait_until(lock, std::min(Clock::now() + std::chrono::milliseconds(2), deadline_),
                          [this] { return met_; });
    }

    bool Met() {
        std::lock_guard lock(mutex_);
        return met_;
    }

private:
    std::mutex mutex_;
    std::condition_variable metAt_;
    std::map<std::string, std::thread::id> readers_;
    bool met_ = false;
    const Clock::time_point deadline_ = Clock::now() + kBound;
};

TEST(ParallelScan, AnIdleWorkerGetsADirectoryWhileAnotherReads) {
    constexpr int kFiles = 6000; // at 2 ms each, longer than the bound
    FaultyEnumerator fake;
    for (const char* name : {"a", "b"}) {
        auto& dir = fake.Start.Dir(name);
        for (int i = 0; i < kFiles; ++i)
            dir.File("f" + std::to_string(i), 1);
    }
    SiblingRendezvous rendezvous;
    fake.OnNext = [&rendezvous](const std::string& path, std::size_t) { rendezvous.OnNext(path); };
    ScanControl control;
    DirTree tree;
    tree.BuildTree("/start", fake, 2, &control);
    EXPECT_TRUE(rendezvous.Met()) << "no other worker read a sibling within "
                                  << SiblingRendezvous::kBound.count() << " s";
    EXPECT_EQ(TreeText(*tree.DirList), "/start 0 0\n"
                                       "  a 6000 6000\n"
                                       "  b 6000 6000\n");
    ExpectShownCountsAreTheTrees(control, *tree.DirList);
}

// A directory of many files and nothing else: while one worker reads it, the idle one is offered
// its files read and not yet looked at. Handed over, they are counted by the other worker and
// added to the entry after the scan; refused, the reading worker counts them itself. The
// directory delivers its files slowly until the split has happened (or a bound has passed).
struct SplitCase {
    const char* Name;
    bool HandOverAccepted; // the root's own hand-over is always accepted, to start the workers
};

class SplitOffFiles : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitOffFiles, EveryFileIsCountedOnceWhoeverCountsIt) {
    constexpr int kFiles = 3000;
    FaultyEnumerator fake;
    fake.Start.SplitsOff = true;
    std::int64_t bytes = 0;
    for (int i = 0; i < kFiles; ++i) {
        fake.Start.File("f" + std::to_string(i), i);
        bytes += i;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    fake.OnNext = [&fake, deadline](const std::string&, std::size_t delivered) {
        if (delivered >= 2 && fake.SplitOffs == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const bool accepted = GetParam().HandOverAccepted;
    CountingThreading threading([accepted](int call) { return call == 1 || accepted; });
    ScanControl control;
    TDirList list;
    ParallelScan(fake.OpenStart("/start/"), list, "/start", 2, threading, control);
    EXPECT_GE(fake.SplitOffs.load(), 1);
    EXPECT_EQ(threading.Refused.load() > 0, !accepted);
    EXPECT_EQ(TreeText(list),
              "/start " + std::to_string(kFiles) + " " + std::to_string(bytes) + "\n");
    ExpectShownCountsAreTheTrees(control, list);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitOffFiles,
                         testing::Values(SplitCase{"HandedOver", true},
                                         SplitCase{"Refused", false}),
                         [](const testing::TestParamInfo<SplitCase>& info) {
                             return std::string(info.param.Name);
                         });

// The workers grow only while they block. Each directory's first read either sleeps (a wait the
// thread chose, as for a read from the device) or spins on the processor for as long (as a
// cached scan does, which only ever loses the processor involuntarily). Both scans last many of
// the supervisor's looks; only the sleeping one may add workers, and the tree is the serial one
// whoever walked what.
struct GrowthCase {
    const char* Name;
    bool Sleeps;
};

class WorkerGrowth : public testing::TestWithParam<GrowthCase> {};

TEST_P(WorkerGrowth, WorkersAreAddedOnlyWhileTheyBlock) {
    constexpr auto kPerDirectory = std::chrono::microseconds(300);
    constexpr ScanWorkerCount kCount{2, 8};
    const std::string expected = SerialText();
    FaultyEnumerator fake;
    Fill(fake.Start, 4);
    const bool sleeps = GetParam().Sleeps;
    fake.OnNext = [sleeps, kPerDirectory](const std::string&, std::size_t delivered) {
        if (delivered != 0)
            return;
        if (sleeps) {
            std::this_thread::sleep_for(kPerDirectory);
            return;
        }
        const Clock::time_point until = Clock::now() + kPerDirectory;
        while (Clock::now() < until) {
        }
    };
    ScanControl control;
    TDirList list;
    ParallelScan(fake.OpenStart("/start/"), list, "/start", kCount, fake.Threading(), control);
    if (sleeps)
        EXPECT_GT(control.PeakWorkers(), kCount.Start);
    else
        EXPECT_EQ(control.PeakWorkers(), kCount.Start);
    EXPECT_LE(control.PeakWorkers(), kCount.Most);
    EXPECT_EQ(TreeText(list), expected);
    ExpectShownCountsAreTheTrees(control, list);
    EXPECT_EQ(fake.Opened.load(), fake.Released.load());
}

// Once the workers block, leaves are handed out unopened: the taker opens them and reads their
// first item. Every fourth leaf cannot be opened, every fourth other one fails its first read;
// their entries, made by the giver, must leave no trace (the tree is the serial one), and each is
// reported once. The leaves that open deliver slowly, so the other workers wait for work and the
// worker walking the start hands most leaves over.
TEST(ParallelScan, LeavesHandedOverUnopenedThatFailLeaveNoTrace) {
    constexpr int kLeaves = 120;
    auto fill = [](FaultyEnumerator& fake) {
        for (int i = 0; i < kLeaves; ++i) {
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
    ParallelScan(fake.OpenStart("/start/"), list, "/start", ScanWorkerCount{4, 4, true},
                 fake.Threading(), control);
    EXPECT_GT(fake.Shares.load(), 0);
    EXPECT_EQ(fake.SharesReleased.load(), fake.Shares.load());
    EXPECT_EQ(TreeText(list), TreeText(*expected.DirList));
    EXPECT_EQ(BrokenInvariants(list), std::vector<std::string>{});
    ExpectShownCountsAreTheTrees(control, list);
    EXPECT_EQ(control.UnreadableCount(), kLeaves / 2);
    EXPECT_EQ(control.UnreadableCount(), serialControl.UnreadableCount());
    EXPECT_EQ(fake.Opened.load(), fake.Released.load());
}

INSTANTIATE_TEST_SUITE_P(Table, WorkerGrowth,
                         testing::Values(GrowthCase{"Blocking", true},
                                         GrowthCase{"Computing", false}),
                         [](const testing::TestParamInfo<GrowthCase>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
