// Change reports on a pair of million-directory trees made in memory (100 x 100 x 100 below the
// root, 1 % of the bottom directories changed): the time of the comparison, the memory it takes
// beyond the two trees, and the lines of the folded report with --min-change at a tenth of the
// largest change. The ratio to a warm scan of the same tree on disk is not raced here yet.
#include "ComparedWalk.h"
#include "TreeComparison.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int FanOut = 100;
constexpr int ChangedEvery = 100; // one bottom directory in this many changed
constexpr double MemoryTargetMb = 64;
constexpr int Rounds = 5;

// VmHWM of this process in bytes.
std::int64_t PeakBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::stoll(line.substr(7)) * 1024;
    }
    return 0;
}

void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

TDirEntry& AddChild(TDirEntry& parent, const char* name, std::int64_t files, std::int64_t bytes) {
    if (!parent.SubDirs)
        parent.SubDirs = std::make_unique<TDirList>();
    auto entry = std::make_unique<TDirEntry>();
    entry->Name = name;
    entry->Files = files;
    entry->Bytes = bytes;
    entry->Parent = &parent;
    entry->List = parent.SubDirs.get();
    parent.SubDirs->push_back(std::move(entry));
    return *parent.SubDirs->back();
}

// The tree of the pair: every directory one file of 4 kb; with `changed`, one bottom directory
// in ChangedEvery holds more, growing along the tree.
std::unique_ptr<TDirList> MillionTree(bool changed) {
    auto list = std::make_unique<TDirList>();
    auto root = std::make_unique<TDirEntry>();
    root->Name = "million";
    root->List = list.get();
    list->push_back(std::move(root));
    char name[8];
    std::int64_t bottom = 0;
    for (int a = 0; a < FanOut; ++a) {
        std::snprintf(name, sizeof name, "d%03d", a);
        TDirEntry& first = AddChild(*list->front(), name, 1, 4096);
        for (int b = 0; b < FanOut; ++b) {
            std::snprintf(name, sizeof name, "d%03d", b);
            TDirEntry& second = AddChild(first, name, 1, 4096);
            for (int c = 0; c < FanOut; ++c, ++bottom) {
                std::snprintf(name, sizeof name, "d%03d", c);
                const bool grows = changed && bottom % ChangedEvery == 0;
                AddChild(second, name, grows ? 3 : 1, grows ? 4096 + bottom * 64 : 4096);
            }
        }
    }
    return list;
}

std::int64_t LargestChange(const TreeComparison& comparison) {
    std::int64_t largest = 0;
    for (std::size_t i = 1; i < comparison.Size(); ++i)
        largest = std::max(largest, std::abs(comparison.ChangeOf(i).Bytes));
    return largest;
}

} // namespace

int main() {
    const std::unique_ptr<TDirList> before = MillionTree(false);
    const std::unique_ptr<TDirList> after = MillionTree(true);
    std::vector<double> milliseconds;
    std::int64_t beyondTrees = 0;
    std::size_t nodes = 0;
    std::int64_t largest = 0;
    for (int round = 0; round < Rounds; ++round) {
        ResetPeak();
        const std::int64_t base = PeakBytes();
        const auto start = std::chrono::steady_clock::now();
        const TreeComparison comparison(before->front().get(), after->front().get());
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        beyondTrees = std::max(beyondTrees, PeakBytes() - base);
        nodes = comparison.Size();
        largest = LargestChange(comparison);
    }
    std::sort(milliseconds.begin(), milliseconds.end());

    const TreeComparison comparison(before->front().get(), after->front().get());
    FoldRules rules;
    rules.MinChange = largest / 10;
    rules.SiblingOrder = FoldRules::Order::ByChange;
    ComparedWalk walk(comparison, true, rules);
    std::int64_t lines = 0;
    for (ComparedItem item; walk.Next(item);)
        ++lines;

    const double mb = double(beyondTrees) / (1 << 20);
    std::printf("compare %zu directories (1 %% changed): median %.0f ms of %d rounds\n", nodes,
                milliseconds[milliseconds.size() / 2], Rounds);
    std::printf("memory beyond the two trees: %.1f MB (target <= %.0f MB) %s\n", mb, MemoryTargetMb,
                mb <= MemoryTargetMb ? "ok" : "OVER");
    std::printf("--min-change %lld bytes (a tenth of the largest change): %lld lines\n",
                static_cast<long long>(rules.MinChange), static_cast<long long>(lines));
    return 0;
}
