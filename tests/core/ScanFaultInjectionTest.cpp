// A failure at every point of the enumeration in turn, on one fixture tree, through a scan on the
// calling thread and one on three workers: after each, the tree holds exactly what was delivered
// before the failure, every list sorted as built, every invariant holds, every reader is released,
// the counts shown equal the tree's and the unreadable directory is reported.
#include "DirTree.h"
#include "FaultyEnumerator.h"
#include "ScanControl.h"
#include "ScanTree.h"
#include "TreeInvariants.h"
#include "TreeText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>

namespace {

using Fault = FaultyEnumerator::Fault;
using Node = FaultyEnumerator::Node;

// Files before, between and after subdirectories; an empty directory; a directory whose only
// item is a subdirectory; names delivered out of name order, so that the sort has work to do.
void BuildFixture(Node& start) {
    start.File("top", 7);
    auto& zeta = start.Dir("zeta");
    zeta.File("z1", 1);
    zeta.Dir("deep").File("d1", 10).File("d2", 20);
    zeta.File("z2", 2);
    zeta.Dir("empty");
    zeta.File("z3", 3);
    zeta.Dir("beta").Dir("only").File("o1", 5000);
    start.Dir("alpha").File("a1", 100);
    start.File("last", 1000);
}

std::string Join(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "/" + name;
}

// One point of failure: the directory (a path below the start, "" for the start) and the fault.
struct FaultPoint {
    std::string Dir;
    Fault Where = Fault::None;
    std::size_t After = 0; // with AfterItems: items delivered first, "." and ".." included
};

void ForEachDir(const Node& node, const std::string& path,
                const std::function<void(const std::string&, const Node&)>& visit) {
    visit(path, node);
    for (const auto& item : node.Items) {
        if (item.IsDir)
            ForEachDir(*item.Child, Join(path, item.Name), visit);
    }
}

// Every directory of the fixture: it cannot be opened; it delivers nothing; it fails after each
// number of items in turn, the last in place of its end; its release fails; it is left out on
// purpose (no entry, and not reported as unreadable).
std::vector<FaultPoint> EveryFaultPoint() {
    Node start;
    BuildFixture(start);
    std::vector<FaultPoint> points{{"", Fault::None, 0}};
    ForEachDir(start, "", [&points](const std::string& path, const Node& node) {
        points.push_back({path, Fault::Open, 0});
        points.push_back({path, Fault::FirstItem, 0});
        for (std::size_t after = 1; after <= node.Items.size() + 2; ++after)
            points.push_back({path, Fault::AfterItems, after});
        points.push_back({path, Fault::Release, 0});
        points.push_back({path, Fault::Skip, 0});
    });
    return points;
}

std::string PointName(const FaultPoint& p) {
    std::string dir = p.Dir.empty() ? "start" : p.Dir;
    std::replace(dir.begin(), dir.end(), '/', '_');
    switch (p.Where) {
    case Fault::None:
        return "NoFault";
    case Fault::Open:
        return dir + "_Open";
    case Fault::FirstItem:
        return dir + "_FirstItem";
    case Fault::AfterItems:
        return dir + "_After" + std::to_string(p.After);
    case Fault::Release:
        return dir + "_Release";
    case Fault::Skip:
        return dir + "_Skip";
    }
    return dir;
}

void PrintTo(const FaultPoint& p, std::ostream* out) {
    *out << PointName(p);
}

Node& Find(Node& start, const std::string& path) {
    Node* node = &start;
    std::size_t from = 0;
    while (from < path.size()) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        const std::string name = path.substr(from, slash - from);
        for (auto& item : node->Items) {
            if (item.IsDir && item.Name == name)
                node = item.Child.get();
        }
        from = slash + 1;
    }
    return *node;
}

// What the scan must keep, worked out from the fixture's delivery order alone: a directory that
// cannot be opened, is left out or delivers no first item has no entry; one that fails later
// keeps the items delivered before the failure; a failing release changes nothing. `opens`
// counts the readers that the enumerator hands out on the way.
struct ExpectedEntry {
    std::string Name;
    std::int64_t Files = 0;
    std::int64_t Bytes = 0;
    bool SubDirsMade = false;
    std::vector<ExpectedEntry> Children;
};

std::optional<ExpectedEntry> Expect(const Node& node, const std::string& name,
                                    const std::string& path, const FaultPoint& fault, int& opens) {
    const bool here = fault.Dir == path;
    if (here && (fault.Where == Fault::Open || fault.Where == Fault::Skip))
        return std::nullopt;
    ++opens;
    if (here && fault.Where == Fault::FirstItem)
        return std::nullopt;
    std::size_t delivered = node.Items.size() + 2;
    if (here && fault.Where == Fault::AfterItems)
        delivered = std::min(delivered, fault.After);
    ExpectedEntry entry;
    entry.Name = name;
    for (std::size_t i = 0; i + 2 < delivered; ++i) {
        const auto& item = node.Items[i];
        if (!item.IsDir) {
            ++entry.Files;
            entry.Bytes += item.Size;
            continue;
        }
        entry.SubDirsMade = true;
        if (auto child = Expect(*item.Child, item.Name, Join(path, item.Name), fault, opens))
            entry.Children.push_back(std::move(*child));
    }
    std::sort(entry.Children.begin(), entry.Children.end(),
              [](const ExpectedEntry& a, const ExpectedEntry& b) { return a.Name < b.Name; });
    return entry;
}

// In the form of TreeText.
void AppendText(const ExpectedEntry& e, int depth, std::string& out) {
    out += std::string(2 * depth, ' ') + e.Name + " " + std::to_string(e.Files) + " " +
           std::to_string(e.Bytes) + (e.SubDirsMade && e.Children.empty() ? " []" : "") + "\n";
    for (const auto& child : e.Children)
        AppendText(child, depth + 1, out);
}

struct Expectation {
    std::string Text;
    int Opens = 0;
};

Expectation ExpectationFor(const FaultPoint& fault) {
    Node start;
    BuildFixture(start);
    Expectation expected;
    if (auto root = Expect(start, "/start", "", fault, expected.Opens))
        AppendText(*root, 0, expected.Text);
    return expected;
}

class ScanFaultInjection : public testing::TestWithParam<FaultPoint> {
protected:
    void SetUp() override {
        BuildFixture(Fake.Start);
        const FaultPoint& p = GetParam();
        if (p.Where != Fault::None)
            Find(Fake.Start, p.Dir).Fail(p.Where, p.After);
    }

    // The tree as built, sorted by the workers themselves; the counts that the scan showed, equal
    // to the tree's; the one directory that could not be opened or read, if any, reported with
    // its path and errno (the start's own failure only by the empty list).
    void ExpectKeptExactly(const TDirList& list, const ScanControl& control) {
        const FaultPoint& p = GetParam();
        const Expectation expected = ExpectationFor(p);
        EXPECT_EQ(TreeText(list), expected.Text);
        EXPECT_EQ(BrokenInvariants(list), std::vector<std::string>{});
        // every reader handed out, and no other, was released by the end of the scan
        EXPECT_EQ(Fake.Opened.load(), expected.Opens);
        EXPECT_EQ(Fake.Released.load(), expected.Opens);
        EXPECT_EQ(Fake.ReleaseFailures.load(), p.Where == Fault::Release ? 1 : 0);
        const TreeCounts tree = CountTree(list);
        const ScanControl::Counts shown = control.CountsSoFar();
        EXPECT_EQ(shown.Dirs, tree.Dirs);
        EXPECT_EQ(shown.Files, tree.Files);
        EXPECT_EQ(shown.Bytes, tree.Bytes);
        const bool unreadable =
            !p.Dir.empty() && (p.Where == Fault::Open || p.Where == Fault::FirstItem);
        EXPECT_EQ(control.UnreadableCount(), unreadable ? 1 : 0);
        std::vector<std::string> reported;
        for (const auto& u : control.UnreadableSample())
            reported.push_back(u.Path + " " + std::to_string(u.Error));
        std::vector<std::string> expectedReports;
        if (unreadable)
            expectedReports.push_back("/start/" + p.Dir + " " +
                                      std::to_string(p.Where == Fault::Open ? EACCES : EIO));
        EXPECT_EQ(reported, expectedReports);
    }

    FaultyEnumerator Fake;
};

TEST_P(ScanFaultInjection, ScanKeepsExactlyWhatWasDeliveredBeforeTheFault) {
    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        Fake.Opened = 0;
        Fake.Released = 0;
        Fake.ReleaseFailures = 0;
        ScanControl control;
        DirTree tree;
        tree.BuildTree("/start", Fake, threads, &control);
        ASSERT_NE(tree.DirList, nullptr);
        ExpectKeptExactly(*tree.DirList, control);
        tree.ReleaseTree();
        EXPECT_EQ(tree.DirList, nullptr);
    }
}

// The same faults where the workers hand out leaves unopened, as once they block on the device:
// a fault may now meet the worker that took the directory, not the one that listed it.
TEST_P(ScanFaultInjection, LeavesHandedOverUnopenedKeepTheSameTree) {
    ScanControl control;
    TDirList list;
    ScanTree(Fake.OpenStart("/start/"), list, "/start", ScanWorkerCount{3, 3, true}, control);
    ExpectKeptExactly(list, control);
    EXPECT_EQ(Fake.SharesReleased.load(), Fake.Shares.load());
}

INSTANTIATE_TEST_SUITE_P(EveryPoint, ScanFaultInjection, testing::ValuesIn(EveryFaultPoint()),
                         [](const testing::TestParamInfo<FaultPoint>& info) {
                             return PointName(info.param);
                         });

// The expectation itself, on two points worked out by hand, so that a wrong model cannot make
// every case above agree with a wrong scan.
TEST(ScanFaultInjectionModel, MatchesHandWorkedCases) {
    EXPECT_EQ(ExpectationFor({"", Fault::None, 0}).Text, "/start 2 1007\n"
                                                         "  alpha 1 100\n"
                                                         "  zeta 3 6\n"
                                                         "    beta 0 0\n"
                                                         "      only 1 5000\n"
                                                         "    deep 2 30\n"
                                                         "    empty 0 0\n");
    // zeta fails after ".", "..", z1, deep and z2: empty and beta are never reached
    const Expectation cut = ExpectationFor({"zeta", Fault::AfterItems, 5});
    EXPECT_EQ(cut.Text, "/start 2 1007\n"
                        "  alpha 1 100\n"
                        "  zeta 2 3\n"
                        "    deep 2 30\n");
    EXPECT_EQ(cut.Opens, 4); // start, zeta, deep, alpha
}

} // namespace
