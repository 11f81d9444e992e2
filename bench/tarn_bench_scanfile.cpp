// Scan files against their peers, in the same run: reading an export of the nested and million
// trees into a tree (ncdu's and tarn's own) beside `ncdu -f FILE -o /dev/null`, ncdu's own
// streaming read-back; writing tarn's export after a scan beside the scan alone; the memory both
// take beyond the tree; and the two JSON parsers the reader could use, on the same export.
#include "AlternatingRace.h"
#include "DirTree.h"
#include "ExternalCommand.h"
#include "JsonEventCount.h"
#include "ResultTable.h"
#include "ScanFileReader.h"
#include "ScanFileWriter.h"
#include "SyntheticTree.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace {

// Applies to all three tarn read rows, and only when ncdu's read-back can run; without ncdu those
// rows carry no target at all.
constexpr double ReadTarget = 1.0;    // at most as slow as ncdu's own read-back
// Applies to both export rows, the plain one and the .zst one; the scan-only row carries no
// target.
constexpr double WriteTarget = 1.2;   // the export adds at most 0.2x to the scan
// Compared in bytes after multiplying by 1 << 20, so 64 means 67,108,864 bytes; the printed limit
// is truncated to an int.
constexpr double MemoryTargetMb = 64; // beyond the tree, reading or writing
// main checks argv[1] against this before parsing any option, so the child that Probe starts
// through /proc/PID/exe runs RunProbe instead of the benchmark.
constexpr const char* ProbeOption = "--memory-probe";

// Arguments are handled in order, so --quick sets Rounds to 1 but a later --rounds still overrides
// it.
struct Options {
    int Rounds = 5;
    bool Quick = false;
    bool Keep = false;
    std::string Root;
    // Names from --only are not checked; an unknown name just matches no section.
    std::set<std::string> Sections = {"read", "parse", "export", "memory"};
};

// Progress goes to stderr and is flushed by std::endl, so it shows up at once and stays out of
// stdout, which carries the results.
void Progress(const std::string& text) {
    std::cerr << "tarn_bench_scanfile: " << text << std::endl;
}

// VmHWM or VmRSS of this process in bytes.
std::int64_t StatusBytes(const char* field) {
    // Each line reads "Field:   N kB"; the value is parsed after the field and one more character,
    // and std::stoll skips the spaces and stops at " kB". For example, "VmHWM:   20480 kB" gives
    // 20,971,520. A field that is never found gives 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0)
            return std::stoll(line.substr(length + 1)) * 1024;
    }
    return 0;
}

// On Linux, writing 5 to clear_refs resets VmHWM to the current RSS, so a later peak covers only
// the work that follows.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Binary megabytes with one decimal, so 3,145,728 bytes prints as "3.0 MB".
std::string Mb(std::int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / (1 << 20));
    return text;
}

// In a fresh process: the peak resident memory beyond the tree, of reading FILE ("read FILE") or
// of scanning DIR and then writing FILE ("write DIR FILE"). One line "BYTES" on stdout.
int RunProbe(int argc, char** argv) {
    const std::string mode = argv[2];
    DirTree tree;
    std::int64_t beyond = 0;
    if (mode == "read" && argc == 4) {
        ResetPeak();
        const auto result = ScanFileReader::Read(argv[3], tree);
        if (!result.Ok())
            return 1;
        // The tree is still held by `tree` here, so the peak minus the current RSS is the
        // transient memory of reading. For example, a 300 MB peak with 240 MB still resident gives
        // 60 MB.
        beyond = StatusBytes("VmHWM:") - StatusBytes("VmRSS:");
    } else if (mode == "write" && argc == 5) {
        tree.BuildTree(argv[3]);
        // The scan runs before the reset, so its own peak is excluded; the baseline RSS already
        // includes the built tree, and only the growth during Write counts.
        ResetPeak();
        const std::int64_t before = StatusBytes("VmRSS:");
        if (!ScanFileWriter::Write(argv[4], *tree.Root(), {}).empty())
            return 1;
        beyond = StatusBytes("VmHWM:") - before;
    } else {
        // The exit status is 1 for a failed read or write and 2 for bad arguments; Probe treats
        // any nonzero status as a failure.
        return 2;
    }
    std::cout << beyond << "\n";
    return 0;
}

std::optional<std::int64_t> Probe(const std::vector<std::string>& args) {
    // Running this same executable again gives each measurement a fresh process, so the peak never
    // includes the benchmark's earlier trees. Each argument is single-quoted so that paths with
    // spaces reach the child as one word.
    std::string command = "'/proc/" + std::to_string(getpid()) + "/exe' " + ProbeOption;
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    char line[64] = {};
    // Only the first line is read, up to 63 characters; pclose waits for the child, and either a
    // nonzero status or no output yields nullopt.
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    if (pclose(pipe) != 0 || !got)
        return std::nullopt;
    return std::stoll(line);
}

// Returns nullopt on success and error text otherwise. The tree is destroyed on return, so every
// timed round also pays for tearing it down.
std::optional<std::string> ReadInto(const std::string& file) {
    DirTree tree;
    const auto result = ScanFileReader::Read(file, tree);
    if (!result.Ok())
        return result.Error;
    if (tree.Root() == nullptr || TotalSubdirCount(*tree.Root()) < 0)
        return "no tree";
    return std::nullopt;
}

// An empty file name means scan only; the export race uses this as its baseline row.
std::optional<std::string> ScanAndWrite(const std::string& dir, const std::string& file) {
    DirTree tree;
    tree.BuildTree(dir);
    if (tree.Root() == nullptr)
        return "cannot scan " + dir;
    if (file.empty())
        return std::nullopt;
    const std::string error = ScanFileWriter::Write(file, *tree.Root(), {});
    return error.empty() ? std::nullopt : std::optional<std::string>(error);
}

void AddResults(ResultTable& table, const std::string& group, const AlternatingRace& race,
                const std::vector<ResultTable::RowOptions>& options) {
    // The options are indexed in parallel with the race results, so callers must pass one
    // RowOptions per Add, in the same order. A failed entry is printed to stdout and left out of
    // the table, but it still uses up its options slot.
    for (std::size_t i = 0; i < race.Results().size(); ++i) {
        const auto& result = race.Results()[i];
        if (!result.Error.empty()) {
            std::cout << group << ", " << result.Name << ": " << result.Error << "\n";
            continue;
        }
        table.Add(group, result.Name, result.Samples, options[i]);
    }
}

int Run(const Options& options) {
    SyntheticTree trees(options.Root, options.Quick ? TreeShape::Quick() : TreeShape::Full());
    Progress("preparing the trees in " + options.Root);
    const PrepareResult prepared = trees.Prepare();
    if (!prepared.Ok) {
        std::cerr << "tarn_bench_scanfile: " << prepared.Error << "\n";
        return 2;
    }
    // The exports directory is a sibling of the root, "<root>-exports", so it needs its own
    // removal at the end.
    const std::string exports = options.Root + "-exports";
    std::filesystem::create_directories(exports);
    // Without ncdu no ncdu export is written; rows that read it then fail and are printed as
    // errors by AddResults.
    const ExternalCommand ncduCheck({"ncdu", "--version"});
    ResultTable table;
    std::vector<std::string> memoryLines;
    bool memoryMissed = false;

    for (const auto& [label, dir] :
         {std::pair<std::string, std::string>{"nested", trees.NestedPath()},
          {"million", trees.MillionPath()}}) {
        const std::string ncduFile = exports + "/" + label + ".ncdu.json";
        const std::string tarnFile = exports + "/" + label + ".tarnscan.json";
        const std::string tarnZst = tarnFile + ".zst";
        Progress("exporting " + label);
        if (ncduCheck.Available())
            ExternalCommand({"ncdu", "-0", "-o", ncduFile, dir}).Run();
        // The second export runs only if the first succeeded, because of the short-circuit ||;
        // each file comes from its own scan.
        if (auto error = ScanAndWrite(dir, tarnFile);
            error || (error = ScanAndWrite(dir, tarnZst))) {
            std::cerr << "tarn_bench_scanfile: " << *error << "\n";
            return 1;
        }
        const auto sizeOf = [](const std::string& file) {
            std::error_code error;
            const auto size = std::filesystem::file_size(file, error);
            return error ? std::string("missing") : Mb(static_cast<std::int64_t>(size));
        };
        std::cout << label << ": ncdu export " << sizeOf(ncduFile) << ", tarn's "
                  << sizeOf(tarnFile) << ", .zst " << sizeOf(tarnZst) << "\n";

        if (options.Sections.count("read") != 0) {
            Progress("reading the exports of " + label + ", " + std::to_string(options.Rounds) +
                     " rounds");
            AlternatingRace reads;
            const ExternalCommand ncduRead({"ncdu", "-f", ncduFile, "-o", "/dev/null"});
            std::vector<ResultTable::RowOptions> readOptions;
            if (ncduRead.Available()) {
                // The ncdu row and its empty options are added first, so readOptions stays aligned
                // with the race entries whether or not ncdu is present.
                reads.Add("ncdu -f FILE -o /dev/null", [&] { return ncduRead.Run(); });
                readOptions.push_back({});
            }
            const auto againstNcdu = ncduRead.Available()
                                         ? ResultTable::RowOptions::Ratio(ReadTarget)
                                         : ResultTable::RowOptions{};
            reads.Add("tarn reads ncdu's export", [&] { return ReadInto(ncduFile); });
            readOptions.push_back(againstNcdu);
            reads.Add("tarn reads its own export", [&] { return ReadInto(tarnFile); });
            readOptions.push_back(againstNcdu);
            reads.Add("tarn reads its own .zst", [&] { return ReadInto(tarnZst); });
            readOptions.push_back(againstNcdu);
            reads.Race(options.Rounds);
            AddResults(table, "read " + label, reads, readOptions);
        }

        if (options.Sections.count("parse") != 0) {
            Progress("parsers on the ncdu export of " + label);
            AlternatingRace parsers;
            // Both parsers only count events on the ncdu export; if that file was never written,
            // both rows report "parse failed".
            parsers.Add("RapidJSON SAX, events only", [&]() -> std::optional<std::string> {
                if (!JsonEventCount::RapidJsonSax(ncduFile))
                    return "parse failed";
                return std::nullopt;
            });
            parsers.Add("Boost.JSON basic_parser, events only",
                        [&]() -> std::optional<std::string> {
                            if (!JsonEventCount::BoostJsonBasicParser(ncduFile))
                                return "parse failed";
                            return std::nullopt;
                        });
            parsers.Race(options.Rounds);
            // Two empty RowOptions, one for each parser that was added.
            AddResults(table, "parse " + label, parsers, {{}, {}});
        }

        if (options.Sections.count("export") != 0) {
            Progress("scans with and without the export of " + label);
            AlternatingRace writes;
            // Every round rescans dir, so the two export rows differ from this one only by the
            // write.
            writes.Add("scan", [&] { return ScanAndWrite(dir, ""); });
            writes.Add("scan, then tarn's export", [&] { return ScanAndWrite(dir, tarnFile); });
            writes.Add("scan, then tarn's export .zst", [&] { return ScanAndWrite(dir, tarnZst); });
            writes.Race(options.Rounds);
            AddResults(table, "export " + label, writes,
                       {{},
                        ResultTable::RowOptions::Ratio(WriteTarget),
                        ResultTable::RowOptions::Ratio(WriteTarget)});
        }

        for (const auto& [what, args] : {std::pair<std::string, std::vector<std::string>>{
                                             "reading ncdu's export", {"read", ncduFile}},
                                         {"reading tarn's .zst", {"read", tarnZst}},
                                         {"scan, writing tarn's export", {"write", dir, tarnFile}},
                                         {"scan, writing tarn's .zst", {"write", dir, tarnZst}}}) {
            // The section test sits inside the loop, so with memory off the loop leaves at its
            // first entry and runs no probe.
            if (options.Sections.count("memory") == 0)
                break;
            // Each probe is a separate child process; the write probes scan dir again inside that
            // child.
            const std::optional<std::int64_t> beyond = Probe(args);
            if (!beyond) {
                memoryLines.push_back(label + ", " + what + ": the probe failed");
                continue;
            }
            // For example, 70 MB beyond the tree is 73,400,320 bytes, which exceeds 67,108,864 and
            // counts as MISSED.
            const bool missed = double(*beyond) > MemoryTargetMb * (1 << 20);
            memoryMissed = memoryMissed || missed;
            memoryLines.push_back(label + ", " + what + ": " + Mb(*beyond) +
                                  " beyond the tree (<=" + std::to_string(int(MemoryTargetMb)) +
                                  " MB " + (missed ? "MISSED" : "met") + ")");
        }
    }

    std::cout << "\n";
    table.Print(std::cout);
    std::cout << "\npeak memory:\n";
    for (const std::string& line : memoryLines)
        std::cout << "  " << line << "\n";
    // With --keep both the trees and the exports stay on disk for inspection or a later run.
    if (!options.Keep) {
        std::filesystem::remove_all(exports);
        trees.Remove();
    }
    const bool missed = !table.MissedTargets().empty() || memoryMissed;
    std::cout << (missed ? "\nsome targets MISSED\n" : "\nevery target met\n");
    // The status is 0 even when a target is missed; the outcome appears only in the printed line.
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], ProbeOption) == 0)
        return RunProbe(argc, argv);
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            options.Quick = true;
            options.Rounds = 1;
        } else if (arg == "--keep") {
            options.Keep = true;
        } else if (arg == "--rounds" && i + 1 < argc) {
            // A non-numeric value makes atoi return 0, which is raised to 1.
            options.Rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--only" && i + 1 < argc) {
            // --only replaces the default sections instead of adding to them; for example, "--only
            // read,memory" leaves exactly those two.
            options.Sections.clear();
            std::stringstream names(argv[++i]);
            for (std::string name; std::getline(names, name, ',');)
                options.Sections.insert(name);
        } else if (arg == "--root" && i + 1 < argc) {
            options.Root = argv[++i];
        } else {
            std::cerr
                << "usage: tarn_bench_scanfile [--quick] [--rounds N] [--root DIR] [--keep]\n"
                   "                           [--only read,parse,export,memory]\n"
                   "  Reads and writes scan files of the benchmark's nested and million trees\n"
                   "  against ncdu's own read-back; the trees are kept in DIR with --keep.\n";
            // --help exits with 0; any unknown option, or a known one missing its value, exits
            // with 2.
            return arg == "--help" ? 0 : 2;
        }
    }
    if (options.Root.empty())
        options.Root = (std::filesystem::temp_directory_path() /
                        (options.Quick ? "tarn-bench-scanfile-quick" : "tarn-bench-scanfile"))
                           .string();
    return Run(options);
}
