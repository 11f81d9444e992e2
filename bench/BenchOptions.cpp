/*
 * Turns the benchmark's command line into a checked BenchOptions, or into the text of the first
 * thing wrong with it, and builds the usage text from the same defaults. ParseBenchOptions walks
 * the arguments once and consumes the value after each option that takes one. It then fills what
 * depends on what was or was not given: the sections, the quick round count, the root folder and
 * the tarn program. The list and number helpers are shared by several options, and Runs answers
 * whether a section is in the parsed set.
 */
#include "BenchOptions.h"

#include <charconv>
#include <filesystem>
#include <string_view>

namespace {

// Used under --quick only when --rounds was not given, as the end of ParseBenchOptions checks.
constexpr int kQuickRounds = 1;

// Every name --only accepts; any other name fails the whole option. kDefaultSections is the same
// set without cold, used when --only named nothing.
const std::set<std::string> kSections = {"scan", "counting", "walk", "cli", "memory", "cold"};
const std::set<std::string> kDefaultSections = {"scan", "counting", "walk", "cli", "memory"};

std::string DefaultRoot(bool quick) {
    // The quick trees get a folder of their own, so a smoke run never clears the full trees.
    const char* name = quick ? "tarn-bench-scan-quick" : "tarn-bench-scan";
    // This overload reports failure through `error` instead of throwing, so the fallback still
    // gives a default root.
    std::error_code error;
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error)
        temp = "/tmp";
    return (temp / name).string();
}

// from_chars must consume the whole text, so "4x" or an empty text fails, and so does a leading
// '+' or space; a value too large for int gives result_out_of_range. Zero and negatives are
// refused as well, though `value` may already hold them when false is returned.
bool ParsePositiveInt(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && next == end && value > 0;
}

// Unlike ParsePositiveInt this accepts zero; parsing straight into unsigned rejects a minus sign.
bool ParseThreads(std::string_view text, unsigned& value) {
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && next == end;
}

// Comma-separated items, each passed to `take`; false when one is refused or the list is empty.
template <class Take> bool ParseList(std::string_view text, Take take) {
    // Checked first because find on an empty text would hand one empty item to take. A trailing
    // comma, as in "4,", still ends with an empty item that take has to refuse. For "scan,walk":
    // take gets "scan", five characters are removed, find then gives npos and take gets "walk".
    if (text.empty())
        return false;
    for (;;) {
        const std::size_t comma = text.find(',');
        if (!take(text.substr(0, comma)))
            return false;
        if (comma == std::string_view::npos)
            return true;
        text.remove_prefix(comma + 1);
    }
}

// TARN_DEFAULT_PROGRAM comes from the build when it is defined; otherwise empty, which makes the
// command-line rows skip.
std::string DefaultTarnProgram() {
#ifdef TARN_DEFAULT_PROGRAM
    return TARN_DEFAULT_PROGRAM;
#else
    return {};
#endif
}

} // namespace

// Every option that takes a value checks hasValue before reading argv[i + 1] and then steps i past
// it. A repeated --root or --tarn replaces the earlier value, while --only and --workers add to
// what came before.
std::variant<BenchOptions, std::string> ParseBenchOptions(int argc, char** argv) {
    BenchOptions options;
    // These record what the command line gave, so the defaults after the loop fill only what was
    // left out.
    bool roundsGiven = false;
    bool tarnGiven = false;
    bool cold = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--rounds") {
            if (!hasValue || !ParsePositiveInt(argv[i + 1], options.Rounds))
                return std::string("--rounds needs a whole number of at least 1");
            roundsGiven = true;
            ++i;
        } else if (arg == "--root") {
            if (!hasValue || std::string_view(argv[i + 1]).empty())
                return std::string("--root needs a folder");
            options.Root = argv[++i];
        } else if (arg == "--tarn") {
            if (!hasValue)
                return std::string("--tarn needs the path of the tarn program");
            options.TarnProgram = argv[++i];
            tarnGiven = true;
        } else if (arg == "--keep") {
            options.Keep = true;
        } else if (arg == "--quick") {
            options.Quick = true;
        } else if (arg == "--cold") {
            cold = true;
        } else if (arg == "--only") {
            // Each name is inserted as soon as it is accepted; a list refused midway still returns
            // an error, so the partial set is never used.
            const auto section = [&options](std::string_view name) {
                if (kSections.count(std::string(name)) == 0)
                    return false;
                options.Sections.insert(std::string(name));
                return true;
            };
            if (!hasValue || !ParseList(argv[i + 1], section))
                return std::string("--only needs sections from scan,counting,cold,walk,cli,memory");
            ++i;
        } else if (arg == "--workers") {
            const auto count = [&options](std::string_view text) {
                int workers = 0;
                if (!ParsePositiveInt(text, workers))
                    return false;
                options.ExtraWorkers.push_back(unsigned(workers));
                return true;
            };
            if (!hasValue || !ParseList(argv[i + 1], count))
                return std::string("--workers needs whole numbers of at least 1, as 4,8,16");
            ++i;
        } else if (arg == kMemoryProbeOption) {
            if (!hasValue)
                return std::string(kMemoryProbeOption) + " needs a folder";
            options.MemoryProbePath = argv[++i];
        } else if (arg == kFloorWalkOption) {
            if (!hasValue)
                return std::string(kFloorWalkOption) + " needs a folder";
            options.FloorWalkPath = argv[++i];
        } else if (arg == kProbeThreadsOption || arg == kFloorThreadsOption) {
            // One branch serves both thread options: the reference picks the field the parse
            // writes into.
            unsigned& threads =
                arg == kProbeThreadsOption ? options.ProbeThreads : options.FloorThreads;
            if (!hasValue || !ParseThreads(argv[i + 1], threads))
                return std::string(arg) + " needs a number of threads";
            ++i;
        } else if (arg == "--help" || arg == "-h") {
            options.Help = true;
        } else {
            return "unknown argument: " + std::string(arg);
        }
    }
    // --only always leaves Sections non-empty, so the defaults apply only without it; --cold then
    // adds to either, so --only scan --cold runs scan and cold.
    if (options.Sections.empty())
        options.Sections = kDefaultSections;
    if (cold)
        options.Sections.insert("cold");
    if (options.Quick && !roundsGiven)
        options.Rounds = kQuickRounds;
    // Filled after the loop because the default depends on Quick, whichever order --quick and the
    // other options came in.
    if (options.Root.empty())
        options.Root = DefaultRoot(options.Quick);
    if (!tarnGiven)
        options.TarnProgram = DefaultTarnProgram();
    return options;
}

bool Runs(const BenchOptions& options, const std::string& section) {
    return options.Sections.count(section) > 0;
}

// The default root and tarn program shown are computed by the same functions the parser uses.
std::string BenchUsage() {
    const std::string tarn = DefaultTarnProgram();
    return "usage: tarn_bench_scan [--rounds N] [--root DIR] [--keep] [--quick] [--tarn PROGRAM]\n"
           "                       [--cold] [--only SECTIONS] [--workers N,N...]\n"
           "  --rounds N  timed rounds of each contender on each tree (default 7; at most 5 on\n"
           "              the million tree, 3 from the device)\n"
           "  --root DIR  folder for the synthetic trees (default " +
           DefaultRoot(false) +
           ");\n"
           "              built once, reused while its marker says it is complete\n"
           "  --keep      leave the trees in place for the next run (default: remove them)\n"
           "  --quick     tiny trees and 1 round, a smoke run (default root " +
           DefaultRoot(true) +
           ")\n"
           "  --tarn PROGRAM  the tarn program whose command line is timed end to end\n"
           "              (default " +
           (tarn.empty() ? std::string("none: the command-line rows are skipped") : tarn) +
           ")\n"
           "  --cold      also scan from the device: caches dropped before every run (root)\n"
           "  --only SECTIONS  run only these, comma-separated: scan (warm scans), counting, cold,\n"
           "              walk, cli, memory (default: all but cold)\n"
           "  --workers N,N...  more warm scan rows: tarn with each of these worker counts\n";
}
