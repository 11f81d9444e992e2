// Races tarn's scan (BuildTree, single-threaded and with its default workers) against minimal
// walks written here (the floors: one thread and two), du, find and tree on synthetic trees with
// a warm cache, and with --cold from the device (caches dropped before every run) against the
// floor on one thread and on sixteen; measures what a built tree holds in memory; times the
// listing's walk and the subtree totals on big trees; and races tarn's command line end to end
// against the floor as a program of its own and against tree. It prints one table of medians and
// ratios, and checks that every contender that counts found what the trees hold. Exit status: 0
// when every check passed, 1 when one failed, 2 when the benchmark could not run. Targets missed
// are reported, not failed: timings belong to the machine, not to the code.

#include "AlternatingRace.h"
#include "BenchOptions.h"
#include "CliOutputRace.h"
#include "DirTree.h"
#include "ExternalCommand.h"
#include "FloorWalk.h"
#include "MachineLoad.h"
#include "PageCache.h"
#include "ParallelFloorWalk.h"
#include "ResultTable.h"
#include "ScanControl.h"
#include "ScanMemoryProbe.h"
#include "ScanTotals.h"
#include "ScanTree.h"
#include "SyntheticTree.h"
#include "TDirEntry.h"
#include "TreeWalks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

// The targets, as ratios to the baseline of their row.
constexpr double kSerialScanTarget = 1.10;   // to the single-threaded floor
constexpr double kParallelScanTarget = 0.60; // to the single-threaded floor
constexpr double kColdScanTarget = 1.15;     // from the device, to the floor on kColdFloorThreads
constexpr double kCsvTarget = 1.15;          // to the floor as a program
constexpr double kTextTarget = 1.00;         // to tree
constexpr double kBytesPerEntryTarget = 120; // heap per entry beyond its name's bytes
// The counting options, each to the plain scan on the same tree (default workers).
constexpr double kLinksOnceTarget = 1.05; // on a tree without hard links
constexpr double kExcludeTarget = 1.10;   // ten patterns that match nothing
constexpr double kOneFileSystemTarget = 1.02;
constexpr double kDiskUsageTarget = 1.02;
// A walk of four times the entries that takes more than twice four times as long is growing with
// the square (16 times); a binary search per step and the caches give up to about 1.5 times.
constexpr double kNotQuadraticLimit = 2.0;
// The big tree takes seconds per contender: fewer rounds there, but never fewer than 5.
constexpr int kMillionRounds = 5;
// From the device a run takes seconds on every tree, and the device's own variation dwarfs the
// rest: three rounds.
constexpr int kColdRounds = 3;
// The floor from the device: enough threads to keep many reads in flight at once.
constexpr unsigned kColdFloorThreads = 16;
// The worker counts raced from the device beside the default.
constexpr unsigned kColdWorkerCounts[] = {2, 4, 8, 16, 32};

std::string Grouped(std::int64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    const std::size_t firstDigit = value < 0 ? 1 : 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > firstDigit && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string BinaryAmount(std::int64_t bytes) {
    char text[32];
    if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f KiB", double(bytes) / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / (1024.0 * 1024.0));
    return text;
}

std::string DescribeTotals(const ScanTotals& totals) {
    return Grouped(totals.Files) + " files, " + Grouped(totals.Bytes) + " bytes, " +
           Grouped(totals.Directories) + " directories";
}

void Progress(const std::string& text) {
    std::cerr << "tarn_bench_scan: " << text << std::endl;
}

unsigned CoreCount() {
    return std::max(std::thread::hardware_concurrency(), 1u);
}

// One tree under test, and what the generator says a correct scan finds in it.
struct BenchTree {
    std::string Label;
    std::string Path;
    ScanTotals Expected;
};

ScanTotals RootTotals(const DirTree& tree) {
    const TDirEntry* root = tree.Root();
    if (root == nullptr)
        return ScanTotals{};
    return ScanTotals{TotalFileCount(*root), TotalSize(*root), TotalSubdirCount(*root) + 1};
}

// What one contender that counts found, for the checks after the race.
struct CountedTotals {
    std::string Contender;
    ScanTotals Totals;
};

// The first call is the race's untimed warm-up: it alone reads the totals, so that no timed
// round includes them.
// With `peaks`, the most workers each run had at once (the default's count adapts) are appended.
AlternatingRace::Run TarnScan(const std::string& path, unsigned threads, ScanTotals& totals,
                              std::vector<unsigned>* peaks = nullptr,
                              const CountingOptions& counting = {}) {
    auto warmedUp = std::make_shared<bool>(false);
    return [path, threads, &totals, warmedUp, peaks, counting]() -> std::optional<std::string> {
        DirTree tree;
        tree.Counting = counting;
        ScanControl control;
        tree.BuildTree(path, threads, &control);
        if (peaks != nullptr)
            peaks->push_back(control.PeakWorkers());
        if (!*warmedUp) {
            totals = RootTotals(tree);
            *warmedUp = true;
        }
        tree.ReleaseTree();
        return std::nullopt;
    };
}

std::string ThreadsName(const std::string& what, unsigned threads) {
    return what + ", " + std::to_string(threads) + (threads == 1 ? " thread" : " threads");
}

std::string DefaultWorkersName() {
    const ScanWorkerCount count = ScanWorkerCount::Default();
    return "tarn scan, default (" + std::to_string(count.Start) +
           (count.Adapts() ? " to " + std::to_string(count.Most) : std::string()) + ")";
}

std::string PeaksText(const std::vector<unsigned>& peaks) {
    std::string text;
    for (const unsigned peak : peaks)
        text += (text.empty() ? "" : " ") + std::to_string(peak);
    return text;
}

// The scan row with `threads` workers: the default's row when that is the default.
std::string TarnRowName(unsigned threads) {
    return threads == ScanWorkerCount::Default().Start && threads > 1
               ? DefaultWorkersName()
               : ThreadsName("tarn scan", threads);
}

template <class Walk>
AlternatingRace::Run FloorScan(const std::string& path, Walk& walk, ScanTotals& totals) {
    return [path, &walk, &totals]() -> std::optional<std::string> {
        totals = walk.Walk(path);
        return std::nullopt;
    };
}

AlternatingRace::Run Program(std::vector<std::string> argv) {
    auto command = std::make_shared<ExternalCommand>(std::move(argv));
    return [command] { return command->Run(); };
}

std::vector<std::vector<std::string>> ScanBaselines(const std::string& path) {
    return {{"du", "-s", "--apparent-size", "-b", path},
            {"find", path, "-printf", "%s\\n"},
            {"tree", "-a", "--du", "-s", path}};
}

void NoteMissingPrograms(const std::vector<std::vector<std::string>>& baselines) {
    for (const auto& argv : baselines) {
        if (!ExternalCommand(argv).Available())
            std::cout << "note: " << argv.front() << " is not installed; its rows are skipped"
                      << (argv.front() == "tree" ? " (Debian package tree)" : "") << "\n";
    }
}

void AddRaceToTable(ResultTable& table, const std::string& group, const AlternatingRace& race,
                    const std::vector<std::pair<std::string, ResultTable::RowOptions>>& options) {
    for (const AlternatingRace::Result& result : race.Results()) {
        if (result.Samples.Empty())
            continue;
        ResultTable::RowOptions rowOptions;
        for (const auto& [name, given] : options) {
            if (name == result.Name)
                rowOptions = given;
        }
        table.Add(group, result.Name, result.Samples, rowOptions);
    }
}

// Prints what went wrong in a race: false when a contender that counts disagreed.
bool ReportScanChecks(const BenchTree& tree, const AlternatingRace& race,
                      const std::vector<CountedTotals>& counted) {
    bool ok = true;
    for (const CountedTotals& found : counted) {
        if (found.Totals == tree.Expected)
            continue;
        std::cout << tree.Label << ": MISMATCH: " << found.Contender << " found "
                  << DescribeTotals(found.Totals) << "; the tree was built with "
                  << DescribeTotals(tree.Expected) << "\n";
        ok = false;
    }
    if (ok)
        std::cout << tree.Label << ": every floor and tarn scan found "
                  << DescribeTotals(tree.Expected) << "\n";
    for (const AlternatingRace::Result& result : race.Results()) {
        if (!result.Error.empty())
            std::cout << tree.Label << ": note: " << result.Error << "; left out\n";
    }
    return ok;
}

// Scan rows: every contender on one tree. `listers`: also find and tree, which print a line per
// item; on a tree of a million directories tree alone takes minutes (it holds and sorts every
// line), so the big tree leaves them out.
bool RaceScans(const BenchTree& tree, int rounds, bool listers,
               const std::vector<unsigned>& extraWorkers, ResultTable& table) {
    Progress("scans of " + tree.Label + ", " + std::to_string(rounds) + " rounds");
    FloorWalk floor;
    ParallelFloorWalk floor2(2);
    const unsigned defaultWorkers = ScanWorkerCount::Default().Start;
    std::vector<unsigned> tarnCounts = {1, defaultWorkers, 2};
    tarnCounts.insert(tarnCounts.end(), extraWorkers.begin(), extraWorkers.end());
    std::vector<unsigned> distinct;
    for (const unsigned threads : tarnCounts) {
        if (std::find(distinct.begin(), distinct.end(), threads) == distinct.end())
            distinct.push_back(threads);
    }
    // Reserved: the contenders hold references to the totals.
    std::vector<CountedTotals> counted;
    counted.reserve(2 + distinct.size());
    AlternatingRace race;
    counted.push_back({"floor", {}});
    race.Add("floor", FloorScan(tree.Path, floor, counted.back().Totals));
    counted.push_back({"floor, 2 threads", {}});
    race.Add("floor, 2 threads", FloorScan(tree.Path, floor2, counted.back().Totals));
    std::vector<unsigned> peaks; // the default's
    for (const unsigned threads : distinct) {
        counted.push_back({TarnRowName(threads), {}});
        const bool isDefault = threads == defaultWorkers;
        race.Add(counted.back().Contender,
                 TarnScan(tree.Path, isDefault ? 0 : threads, counted.back().Totals,
                          isDefault ? &peaks : nullptr));
    }
    std::vector<std::pair<std::string, ResultTable::RowOptions>> rowOptions = {
        {TarnRowName(1), ResultTable::RowOptions::Ratio(kSerialScanTarget)},
        {DefaultWorkersName(), ResultTable::RowOptions::Ratio(kParallelScanTarget)}};
    for (auto& argv : ScanBaselines(tree.Path)) {
        if (!listers && argv.front() != "du")
            continue;
        if (ExternalCommand(argv).Available()) {
            const std::string name = argv.front();
            race.Add(name, Program(std::move(argv)));
        }
    }
    const std::string loadBefore = MachineLoad::Text();
    race.Race(rounds);
    std::cout << tree.Label << ": before the scans " << loadBefore << "; after "
              << MachineLoad::Text() << "; the default's workers at their most, run by run "
              << "(the warm-up first): " << PeaksText(peaks) << "\n";
    AddRaceToTable(table, "scan " + tree.Label, race, rowOptions);
    return ReportScanChecks(tree, race, counted);
}

// Counting rows: the plain scan with the default workers, and the same with each counting
// option that changes nothing on the tree (no links, mounts or matching names), each a ratio to
// the plain one of the same run. The totals must stay those of the plain scan.
bool RaceCounting(const BenchTree& tree, int rounds, ResultTable& table) {
    Progress("counting options on " + tree.Label + ", " + std::to_string(rounds) + " rounds");
    CountingOptions linksOnce;
    linksOnce.HardLinksOnce = true;
    CountingOptions excludes;
    for (int i = 0; i < 10; ++i) // the shapes people write: names, suffixes, prefixes, paths
        excludes.ExcludePatterns.push_back(i % 4 == 0   ? "node_modules" + std::to_string(i)
                                           : i % 4 == 1 ? "*.nomatch" + std::to_string(i)
                                           : i % 4 == 2 ? "nomatch" + std::to_string(i) + "*"
                                                        : "nomatch/b" + std::to_string(i));
    CountingOptions oneFileSystem;
    oneFileSystem.OneFileSystem = true;
    CountingOptions diskUsage;
    diskUsage.DiskUsage = true;
    const std::pair<std::string, CountingOptions> contenders[] = {{"tarn scan, plain", {}},
                                                                  {"--hard-links once", linksOnce},
                                                                  {"10 x --exclude", excludes},
                                                                  {"-x", oneFileSystem},
                                                                  {"--disk-usage", diskUsage}};
    std::vector<CountedTotals> counted;
    counted.reserve(std::size(contenders));
    AlternatingRace race;
    for (const auto& [name, counting] : contenders) {
        counted.push_back({name, {}});
        race.Add(name, TarnScan(tree.Path, 0, counted.back().Totals, nullptr, counting));
    }
    const std::string loadBefore = MachineLoad::Text();
    race.Race(rounds);
    std::cout << tree.Label << " counting: before " << loadBefore << "; after "
              << MachineLoad::Text() << "\n";
    AddRaceToTable(table, "counting " + tree.Label, race,
                   {{"--hard-links once", ResultTable::RowOptions::Ratio(kLinksOnceTarget)},
                    {"10 x --exclude", ResultTable::RowOptions::Ratio(kExcludeTarget)},
                    {"-x", ResultTable::RowOptions::Ratio(kOneFileSystemTarget)},
                    {"--disk-usage", ResultTable::RowOptions::Ratio(kDiskUsageTarget)}});
    bool ok = true;
    for (const CountedTotals& found : counted) {
        // --disk-usage counts blocks: only its file count is the tree's
        const bool sameBytes = found.Contender != "--disk-usage";
        if (found.Totals.Files == tree.Expected.Files &&
            (!sameBytes || found.Totals.Bytes == tree.Expected.Bytes))
            continue;
        std::cout << tree.Label << ": MISMATCH: " << found.Contender << " found "
                  << DescribeTotals(found.Totals) << "\n";
        ok = false;
    }
    return ok;
}

// Scan rows from the device: the caches are dropped before every run of every contender, the
// untimed warm-up included. The floor on one thread and on kColdFloorThreads, tarn's default, and
// tarn with each of kColdWorkerCounts workers, each set against the many-threaded floor.
bool RaceColdScans(const BenchTree& tree, int rounds, ResultTable& table) {
    if (const auto error = PageCache::Drop()) {
        std::cout << tree.Label << ": note: " << *error << "; the scans from the device are "
                  << "skipped\n";
        return true;
    }
    Progress("scans of " + tree.Label + " from the device, " + std::to_string(rounds) + " rounds");
    FloorWalk floor;
    ParallelFloorWalk manyFloor(kColdFloorThreads);
    const std::string manyFloorName = ThreadsName("floor", kColdFloorThreads);
    const unsigned defaultWorkers = ScanWorkerCount::Default().Start;
    std::vector<CountedTotals> counted;
    counted.reserve(3 + std::size(kColdWorkerCounts));
    AlternatingRace race;
    race.BeforeEveryRun([] { PageCache::Drop(); });
    counted.push_back({"floor", {}});
    race.Add("floor", FloorScan(tree.Path, floor, counted.back().Totals));
    counted.push_back({manyFloorName, {}});
    race.Add(manyFloorName, FloorScan(tree.Path, manyFloor, counted.back().Totals));
    counted.push_back({DefaultWorkersName(), {}});
    std::vector<unsigned> peaks;
    race.Add(DefaultWorkersName(), TarnScan(tree.Path, 0, counted.back().Totals, &peaks));
    const auto againstFloor = ResultTable::RowOptions::Ratio(0, manyFloorName);
    std::vector<std::pair<std::string, ResultTable::RowOptions>> rowOptions = {
        {DefaultWorkersName(), ResultTable::RowOptions::Ratio(kColdScanTarget, manyFloorName)}};
    for (const unsigned threads : kColdWorkerCounts) {
        if (threads == defaultWorkers)
            continue;
        counted.push_back({TarnRowName(threads), {}});
        race.Add(counted.back().Contender, TarnScan(tree.Path, threads, counted.back().Totals));
        rowOptions.push_back({counted.back().Contender, againstFloor});
    }
    const std::string loadBefore = MachineLoad::Text();
    race.Race(rounds);
    std::cout << tree.Label << " from the device: before " << loadBefore << "; after "
              << MachineLoad::Text() << "; the default's workers at their most, run by run "
              << "(the warm-up first): " << PeaksText(peaks) << "\n";
    AddRaceToTable(table, "cold " + tree.Label, race, rowOptions);
    return ReportScanChecks(tree, race, counted);
}

// Prints the memory of one BuildTree over the tree; false when it could not be measured or the
// tree did not come out whole.
bool ReportMemory(const BenchTree& tree, unsigned threads) {
    const ScanMemory memory = ScanMemoryProbe::Measure(tree.Path, threads);
    const std::string label =
        tree.Label + (threads == 1
                          ? ", 1 thread"
                          : ", " + std::to_string(ScanWorkerCount::Default().Start) + " threads");
    if (!memory.Ok) {
        std::cout << label << ": memory not measured: " << memory.Error << "\n";
        return false;
    }
    const double entries = memory.Directories > 0 ? double(memory.Directories) : 1.0;
    const double beyondName = double(memory.HeapGrowth - memory.NameBytes) / entries;
    char text[320];
    std::snprintf(text, sizeof text,
                  "%-22s %10s entries: peak RSS +%s (%.0f B per entry); heap +%s (%.0f B per "
                  "entry, %.0f B beyond its name's bytes: target <=%.0f %s)\n",
                  label.c_str(), Grouped(memory.Directories).c_str(),
                  BinaryAmount(memory.PeakRssGrowth).c_str(),
                  double(memory.PeakRssGrowth) / entries, BinaryAmount(memory.HeapGrowth).c_str(),
                  double(memory.HeapGrowth) / entries, beyondName, kBytesPerEntryTarget,
                  beyondName <= kBytesPerEntryTarget ? "met" : "MISSED");
    std::cout << text;
    if (!memory.PeakWasReset)
        std::cout << label << ": note: the kernel did not reset VmHWM; the peak may read low\n";
    if (memory.Directories != tree.Expected.Directories) {
        std::cout << label << ": MISMATCH: the measured tree has " << Grouped(memory.Directories)
                  << " entries, not " << Grouped(tree.Expected.Directories) << "\n";
        return false;
    }
    return true;
}

// Wraps one of TreeWalks' functions as a race contender that checks its figure.
AlternatingRace::Run TreeWalk(const TDirEntry& root, std::int64_t (*walk)(const TDirEntry&),
                              std::int64_t expected, const std::string& name) {
    return [&root, walk, expected, name]() -> std::optional<std::string> {
        const std::int64_t got = walk(root);
        if (got != expected)
            return name + " answered " + std::to_string(got) + ", not " + std::to_string(expected);
        return std::nullopt;
    };
}

struct WalkOutcome {
    bool Ok = true;
    double NextEntryMedianMs = 0;
    double RecursiveMedianMs = 0;
};

// Walk rows on one tree built once: the listing's NextEntry walk beside a plain recursion, and
// with `totals` also the root's totals and the totals of every line.
WalkOutcome RaceWalks(const BenchTree& tree, int rounds, bool totals, ResultTable& table) {
    Progress("walks of " + tree.Label);
    DirTree built;
    built.BuildTree(tree.Path, 1);
    const TDirEntry* root = built.Root();
    WalkOutcome outcome;
    if (root == nullptr) {
        std::cout << tree.Label << ": MISMATCH: the tree could not be scanned\n";
        outcome.Ok = false;
        return outcome;
    }
    const std::int64_t entries = tree.Expected.Directories;
    AlternatingRace race;
    race.Add("recursive walk", TreeWalk(*root, TreeWalks::RecursiveWalk, entries, "the walk"));
    race.Add("NextEntry walk",
             TreeWalk(*root, TreeWalks::NextEntryWalk, entries, "the NextEntry walk"));
    if (totals) {
        race.Add("root totals", TreeWalk(*root, TreeWalks::RootTotals, entries - 1, "the totals"));
        race.Add("totals of every line", TreeWalk(*root, TreeWalks::ListingTotals,
                                                  TreeWalks::ListingTotals(*root), "the totals"));
    }
    race.Race(rounds);
    const auto perEntry = ResultTable::RowOptions::PerSecond(entries);
    AddRaceToTable(table, "walk " + tree.Label, race,
                   {{"recursive walk", perEntry},
                    {"NextEntry walk", perEntry},
                    {"root totals", perEntry},
                    {"totals of every line", perEntry}});
    for (const AlternatingRace::Result& result : race.Results()) {
        if (!result.Error.empty()) {
            std::cout << tree.Label << ": MISMATCH: " << result.Error << "\n";
            outcome.Ok = false;
        }
        if (result.Name == "NextEntry walk")
            outcome.NextEntryMedianMs = result.Samples.Median();
        if (result.Name == "recursive walk")
            outcome.RecursiveMedianMs = result.Samples.Median();
    }
    built.ReleaseTree();
    return outcome;
}

// The walk's growth from the smallest flat tree to the largest, beside the growth of the plain
// recursion over the same trees: both pay for caches that the bigger trees overflow.
void ReportWalkGrowth(const std::vector<BenchTree>& flats, const std::vector<WalkOutcome>& walks) {
    if (walks.size() < 2 || walks.front().NextEntryMedianMs <= 0 ||
        walks.front().RecursiveMedianMs <= 0)
        return;
    const double entries =
        double(flats.back().Expected.Directories) / double(flats.front().Expected.Directories);
    const double time = walks.back().NextEntryMedianMs / walks.front().NextEntryMedianMs;
    const double recursion = walks.back().RecursiveMedianMs / walks.front().RecursiveMedianMs;
    char text[320];
    std::snprintf(text, sizeof text,
                  "NextEntry walk from %s to %s: %.1fx the entries took %.1fx the time (the plain "
                  "recursion %.1fx; linear would be %.1fx, quadratic %.1fx): %s\n",
                  flats.front().Label.c_str(), flats.back().Label.c_str(), entries, time, recursion,
                  entries, entries * entries,
                  time <= entries * kNotQuadraticLimit ? "not quadratic" : "QUADRATIC");
    std::cout << text;
}

// Command-line rows: the program as a user runs it, output to /dev/null, against the floor as a
// program of its own (process start included) and against tree.
void RaceCommandLine(const BenchTree& tree, int rounds, const std::string& tarn,
                     ResultTable& table) {
    Progress("command line on " + tree.Label);
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    AlternatingRace race;
    race.Add("floor program", Program({self, kFloorWalkOption, tree.Path}));
    race.Add("floor program, 2 threads",
             Program({self, kFloorWalkOption, tree.Path, kFloorThreadsOption, "2"}));
    race.Add("tarn DIR --csv", Program({tarn, tree.Path, "--csv"}));
    const bool haveTree = ExternalCommand({"tree"}).Available();
    if (haveTree)
        race.Add("tree -a --du -s", Program({"tree", "-a", "--du", "-s", tree.Path}));
    race.Add("tarn DIR --text", Program({tarn, tree.Path, "--text"}));
    race.Race(rounds);
    AddRaceToTable(table, "cli " + tree.Label, race,
                   {{"tarn DIR --csv", ResultTable::RowOptions::Ratio(kCsvTarget)},
                    {"tarn DIR --text",
                     haveTree ? ResultTable::RowOptions::Ratio(kTextTarget, "tree -a --du -s")
                              : ResultTable::RowOptions{}}});
    for (const AlternatingRace::Result& result : race.Results()) {
        if (!result.Error.empty())
            std::cout << tree.Label << ": note: " << result.Error << "; left out\n";
    }
}

int RunFloorProgram(const BenchOptions& options) {
    const ScanTotals totals =
        options.FloorThreads > 1
            ? ParallelFloorWalk(options.FloorThreads).Walk(options.FloorWalkPath)
            : FloorWalk().Walk(options.FloorWalkPath);
    if (totals.Directories == 0)
        return 1;
    std::printf("%lld files, %lld bytes, %lld directories\n", static_cast<long long>(totals.Files),
                static_cast<long long>(totals.Bytes), static_cast<long long>(totals.Directories));
    return 0;
}

std::string FlatLabel(int subdirs) {
    return subdirs % 1000 == 0 ? "flat " + std::to_string(subdirs / 1000) + "k"
                               : "flat " + std::to_string(subdirs);
}

int RunBenchmark(const BenchOptions& options) {
    SyntheticTree trees(options.Root, options.Quick ? TreeShape::Quick() : TreeShape::Full());
    Progress("preparing the trees in " + options.Root);
    const auto prepareStart = std::chrono::steady_clock::now();
    const PrepareResult prepared = trees.Prepare();
    if (!prepared.Ok) {
        std::cerr << "tarn_bench_scan: " << prepared.Error << "\n";
        return 2;
    }
    std::cout << (prepared.Reused ? "reusing the trees in " : "built the trees in ")
              << options.Root;
    if (!prepared.Reused) {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - prepareStart;
        std::cout << " (" << int(took.count() + 0.5) << " s)";
    }
    std::cout << "\n";
    if (!prepared.Note.empty())
        std::cout << "note: " << prepared.Note << "\n";

    const BenchTree nested{"nested", trees.NestedPath(), trees.ExpectedNested()};
    const BenchTree wide{"wide", trees.WidePath(), trees.ExpectedWide()};
    const BenchTree million{"million", trees.MillionPath(), trees.ExpectedMillion()};
    std::vector<BenchTree> flats;
    for (const int subdirs : trees.Shape().FlatSubdirs)
        flats.push_back({FlatLabel(subdirs), trees.FlatPath(subdirs), trees.ExpectedFlat(subdirs)});
    for (const BenchTree* tree : {&nested, &wide, &million})
        std::cout << "  " << tree->Label << ": " << DescribeTotals(tree->Expected) << "\n";
    for (const BenchTree& tree : flats)
        std::cout << "  " << tree.Label << ": " << DescribeTotals(tree.Expected) << "\n";
    NoteMissingPrograms(ScanBaselines("."));
    const bool haveTarn =
        !options.TarnProgram.empty() && ExternalCommand({options.TarnProgram}).Available();
    if (!haveTarn)
        std::cout << "note: no tarn program"
                  << (options.TarnProgram.empty() ? "" : " at " + options.TarnProgram)
                  << "; the command-line rows are skipped\n";
    const int millionRounds = std::min(options.Rounds, std::max(kMillionRounds, 1));
    std::cout << options.Rounds << " timed round(s) after one warm-up of each contender ("
              << millionRounds << " on the million tree, without find and tree; "
              << std::min(options.Rounds, kColdRounds) << " from the device); " << CoreCount()
              << " cores\n";
    std::cout << "at the start: " << MachineLoad::Text() << "\n\n";

    ResultTable table;
    bool ok = true;
    std::cout << "checks:\n";
    if (Runs(options, "scan")) {
        ok = RaceScans(nested, options.Rounds, true, options.ExtraWorkers, table) && ok;
        ok = RaceScans(wide, options.Rounds, true, options.ExtraWorkers, table) && ok;
        ok = RaceScans(million, millionRounds, false, options.ExtraWorkers, table) && ok;
    }
    if (Runs(options, "counting"))
        ok = RaceCounting(nested, options.Rounds, table) && ok;
    if (Runs(options, "cold")) {
        const int coldRounds = std::min(options.Rounds, kColdRounds);
        // Not the million tree: from the device one run there takes minutes on one thread.
        ok = RaceColdScans(nested, coldRounds, table) && ok;
        ok = RaceColdScans(wide, coldRounds, table) && ok;
    }

    if (Runs(options, "walk")) {
        std::vector<WalkOutcome> walks;
        for (const BenchTree& flat : flats) {
            walks.push_back(RaceWalks(flat, options.Rounds, false, table));
            ok = walks.back().Ok && ok;
        }
        ok = RaceWalks(million, millionRounds, true, table).Ok && ok;
        ReportWalkGrowth(flats, walks);
    }

    if (haveTarn && Runs(options, "cli")) {
        RaceCommandLine(nested, options.Rounds, options.TarnProgram, table);
        RaceCommandLine(wide, options.Rounds, options.TarnProgram, table);
        ok = CliOutputRace::Run(nested.Label, nested.Path, options.Rounds, options.TarnProgram,
                                table) &&
             ok;
        ok = CliOutputRace::Run(million.Label, million.Path, millionRounds, options.TarnProgram,
                                table) &&
             ok;
    }

    if (Runs(options, "memory")) {
        Progress("memory");
        std::cout << "\nmemory of one BuildTree, measured in a fresh process (TDirEntry is "
                  << sizeof(TDirEntry) << " bytes):\n";
        for (const BenchTree* tree : {&nested, &wide, &million})
            ok = ReportMemory(*tree, 1) && ok;
        ok = ReportMemory(million, 0) && ok;
    }

    std::cout << "\nat the end: " << MachineLoad::Text() << "\n\n";
    table.Print(std::cout);
    const std::vector<std::string> missed = table.MissedTargets();
    std::cout << "\ntargets missed: " << (missed.empty() ? "none" : "") << "\n";
    for (const std::string& row : missed)
        std::cout << "  " << row << "\n";

    if (options.Keep) {
        std::cout << "\nkept " << options.Root << " for the next run\n";
    } else if (const auto error = trees.Remove()) {
        std::cout << "\nnote: " << *error << "\n";
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const auto parsed = ParseBenchOptions(argc, argv);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "tarn_bench_scan: " << *error << "\n" << BenchUsage();
        return 2;
    }
    const BenchOptions& options = std::get<BenchOptions>(parsed);
    if (!options.MemoryProbePath.empty())
        return ScanMemoryProbe::RunProbe(options.MemoryProbePath, options.ProbeThreads);
    if (!options.FloorWalkPath.empty())
        return RunFloorProgram(options);
    if (options.Help) {
        std::cout << BenchUsage();
        return 0;
    }
    return RunBenchmark(options);
}
