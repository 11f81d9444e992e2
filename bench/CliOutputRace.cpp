/*
 * Times three command lines of the tarn program on one tree, each run as a separate process, and
 * reports their times and peak memory. Run wraps each command in a closure for AlternatingRace.
 * Every run, warm-up included, goes through RunMeasured, which spawns the process with its
 * standard streams on /dev/null and appends its peak resident memory to a list kept per name. The
 * times go into the ResultTable as ratios to the CSV run; the peaks are compared with the CSV's
 * after the race and printed with their target.
 */
#include "CliOutputRace.h"

#include "AlternatingRace.h"
#include "MachineLoad.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Handed to posix_spawn so the child gets the benchmark's own environment.
extern char** environ;

namespace {

const char* const kCsv = "tarn DIR --csv";
const char* const kPdf = "tarn DIR --pdf FILE";
const char* const kSave = "tarn DIR --save FILE";

// Runs `argv` with no input and its output on /dev/null; its peak resident memory in bytes goes
// into `peaks`. The reason, when it did not exit 0.
std::optional<std::string> RunMeasured(const std::vector<std::string>& argv,
                                       std::vector<long long>& peaks) {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // All three standard descriptors are opened on /dev/null in the child, so tarn neither prints
    // to the terminal nor waits for input.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                           fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    // The pointers point into the strings of `argv`, which outlive the spawn; the trailing null
    // ends the list as posix_spawn requires.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does no PATH search, so args[0] has to be the path of the program file.
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return "cannot start " + argv[0] + ": " + std::strerror(spawned);
    int status = 0;
    rusage usage{};
    // wait4 returns the child's resource use along with its status, and is retried when a signal
    // interrupts it.
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return std::string("wait4: ") + std::strerror(errno);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return argv[0] + " " + argv[1] + " " + argv[2] + " failed (status " +
               std::to_string(status) + ")";
    // ru_maxrss is in kilobytes on Linux, hence the factor of 1024; a failed run adds no peak.
    peaks.push_back(static_cast<long long>(usage.ru_maxrss) * 1024);
    return std::nullopt;
}

// A folder of its own for the files the outputs write, removed with this object.
class OutputFolder {
public:
    OutputFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarn-bench-cli-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable string;
        // on failure Path_ stays empty, which Run checks.
        if (::mkdtemp(pattern.data()) != nullptr)
            Path_ = pattern;
    }
    ~OutputFolder() {
        // The error-code overload of remove_all reports failure instead of throwing out of the
        // destructor.
        std::error_code ignored;
        if (!Path_.empty())
            std::filesystem::remove_all(Path_, ignored);
    }
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    const std::string& Path() const { return Path_; }

private:
    std::string Path_;
};

double Megabytes(long long bytes) {
    // 1 << 20 bytes per megabyte, so a target of 64 << 20 bytes prints as 64.
    return double(bytes) / double(1 << 20);
}

} // namespace

bool CliOutputRace::Run(const std::string& label, const std::string& path, int rounds,
                        const std::string& tarn, ResultTable& table) {
    // The folder lives until Run returns, so the files from --pdf and --save are removed only
    // after every round. Without it the run is a note, not a failure.
    const OutputFolder folder;
    if (folder.Path().empty()) {
        std::cout << label << ": note: no folder for the outputs; the output rows are left out\n";
        return true;
    }
    const std::vector<std::pair<std::string, std::vector<std::string>>> contenders = {
        {kCsv, {tarn, path, "--csv"}},
        {kPdf, {tarn, path, "--pdf", folder.Path() + "/report.pdf"}},
        {kSave, {tarn, path, "--save", folder.Path() + "/report.tarnpages"}},
    };
    // Peak memory is the same from run to run, warm-up included: the largest of each is shown.
    auto peaks = std::make_shared<std::map<std::string, std::vector<long long>>>();
    AlternatingRace race;
    for (const auto& [name, argv] : contenders) {
        // Each closure copies its argv and name and shares the map, so every run appends to the
        // list under its own contender's name.
        race.Add(name, [argv, peaks, name = name] { return RunMeasured(argv, (*peaks)[name]); });
    }
    // Load from before and after the race is printed so a busy machine can be seen next to the
    // times.
    const std::string loadBefore = MachineLoad::Text();
    race.Race(rounds);
    std::cout << "cli outputs " << label << ": before " << loadBefore << "; after "
              << MachineLoad::Text() << "\n";

    bool ok = true;
    for (const AlternatingRace::Result& result : race.Results()) {
        // A contender that failed in its warm-up has no samples and gets no row, but its failure
        // is still printed and counted below.
        if (!result.Samples.Empty())
            table.Add("cli outputs " + label, result.Name, result.Samples,
                      result.Name == kPdf ? ResultTable::RowOptions::Ratio(kPdfTimeTarget, kCsv)
                                          : ResultTable::RowOptions::Ratio(0, kCsv));
        if (!result.Error.empty()) {
            std::cout << label << ": FAILED: " << result.Error << "\n";
            ok = false;
        }
    }
    // operator[] adds an empty list for a name that never succeeded, which reads as a peak of 0.
    const auto peakOf = [&peaks](const std::string& name) -> long long {
        const std::vector<long long>& all = (*peaks)[name];
        return all.empty() ? 0 : *std::max_element(all.begin(), all.end());
    };
    const long long csv = peakOf(kCsv);
    for (const char* name : {kPdf, kSave}) {
        const long long peak = peakOf(name);
        // A zero peak means that output or the CSV never succeeded, so nothing is compared. For a
        // 100 MB peak against a CSV peak of 40 MB the line shows +60.0 MB, met against 64 MB.
        if (csv == 0 || peak == 0)
            continue;
        char line[256];
        std::snprintf(line, sizeof line,
                      "cli outputs %s: peak memory of %s %.1f MB, of %s %.1f MB: %+.1f MB "
                      "(target at most %+.0f MB): %s\n",
                      label.c_str(), name, Megabytes(peak), kCsv, Megabytes(csv),
                      Megabytes(peak - csv), Megabytes(kExtraMemoryTarget),
                      peak - csv <= kExtraMemoryTarget ? "met" : "MISSED");
        std::cout << line;
    }
    return ok;
}
