// Races tarn's report pass against Qt's own floor on generated trees of 20,000 and 200,000
// directories (one detail line each): the report form's callbacks, its labels and the band
// placement into page drawings, and on into a PDF written page by page, beside the least Qt
// needs to measure and record the same text runs, and beside Qt's PDF writer drawing the same
// runs; how soon the first page is handed over; and what the built pages hold in memory per
// line, there and for a report of a million directories. The report is set up as the command line
// sets it up, with its defaults. Then the folded report of a generated million-directory tree (3
// levels; a 1mb threshold) against the scan of that tree in the same run: BuildTree over the
// generated tree, which reads it in memory through the scan engine, so the scan is the engine's
// own work without the disk's. Prints one table of medians and ratios. Exit status: 0 when every
// pass completed with its pages, 1 when one did not, 2 for a bad command line.

#include "AlternatingRace.h"
#include "CommandLineOptions.h"
#include "DirTree.h"
#include "FirstPageClock.h"
#include "FixedListingOptions.h"
#include "FoldedWalk.h"
#include "GeneratedTreeEnumerator.h"
#include "MachineLoad.h"
#include "PdfPageSink.h"
#include "QtPdfFloor.h"
#include "QtTextFloor.h"
#include "ResultTable.h"
#include "RunTexts.h"
#include "TDirEntry.h"
#include "TFormReport.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

namespace {

constexpr double kPassTarget = 2.0;         // times the floor
constexpr double kPdfTarget = 0.6;          // times Qt's PDF writer drawing the same runs
constexpr double kFirstPageTargetMs = 50;   // a preview shows page 1 this soon
constexpr double kBytesPerLineTarget = 120; // page memory per detail line beyond its name
constexpr int kLayoutDpi = 96;              // as the command line lays out
constexpr double kFoldedTarget = 1.0;       // times the scan of the same tree
constexpr std::int64_t kFoldedTreeDirs = 1'000'000;

struct ReportBenchOptions {
    int Rounds = 5;
    bool Quick = false;
    bool FoldedOnly = false;
};

const char* const kUsage = "usage: tarn_bench_report [--rounds N] [--quick] [--folded]\n"
                           "  --rounds N  timed rounds of each contender on each size (default 5)\n"
                           "  --quick     trees of 200 and 2,000 lines and 1 round, a smoke run\n"
                           "  --folded    the folded report against the scan alone\n";

bool Parse(int argc, char** argv, ReportBenchOptions& options) {
    bool roundsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--quick") {
            options.Quick = true;
        } else if (arg == "--folded") {
            options.FoldedOnly = true;
        } else if (arg == "--rounds" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), options.Rounds);
            if (error != std::errc() || end != value.data() + value.size() || options.Rounds < 1)
                return false;
            roundsGiven = true;
        } else {
            return false;
        }
    }
    if (options.Quick && !roundsGiven)
        options.Rounds = 1;
    return true;
}

std::string SizeLabel(std::int64_t lines) {
    return lines % 1000 == 0 ? std::to_string(lines / 1000) + "k lines"
                             : std::to_string(lines) + " lines";
}

// The report of one run, set up as the command line sets it up for --pdf with its defaults.
class BenchReport {
public:
    explicit BenchReport(const DirTree& tree)
        : Listing_(Options_, tree.DirList.get()), Report_(Listing_, ".") {
        Report_.QR.SetLayoutDpi(kLayoutDpi);
        SetRunTexts(Report_, *tree.Root(),
                    {Options_.Columns, Listing_.FontDialogNormal(), Options_.Caption, Options_.Date,
                     Options_.Summary});
    }

    TFormReport& Form() { return Report_; }

    // The two texts of every detail line, as the callbacks produce them.
    std::vector<QtTextFloor::Line> CollectLines() {
        std::vector<QtTextFloor::Line> lines;
        bool printReport = true;
        Report_.QRBeforePrint(printReport);
        for (;;) {
            bool moreData = false;
            Report_.QRNeedData(moreData);
            if (!moreData)
                break;
            lines.push_back({Report_.QRLabelDir.Caption(), Report_.QRLabelSize.Caption()});
        }
        return lines;
    }

private:
    CommandLineOptions Options_;
    FixedListingOptions Listing_;
    TFormReport Report_;
};

// What the pages of a pass hold in memory, per detail line, beyond the UTF-8 bytes of the line's
// name: the figure the preview and every other holder of pages pays.
struct PageMemory {
    double BytesPerLine = 0;
    std::size_t Pages = 0;
    std::size_t TotalBytes = 0;
};

PageMemory MeasurePages(const std::vector<std::shared_ptr<const ReportPage>>& pages,
                        const std::vector<QtTextFloor::Line>& lines) {
    PageMemory memory;
    memory.Pages = pages.size();
    for (const auto& page : pages)
        memory.TotalBytes += page->MemoryBytes();
    std::size_t nameBytes = 0;
    for (const QtTextFloor::Line& line : lines)
        nameBytes += static_cast<std::size_t>(line.Name.toUtf8().size());
    memory.BytesPerLine =
        lines.empty() ? 0 : double(memory.TotalBytes - nameBytes) / double(lines.size());
    return memory;
}

std::string MemoryLine(const std::string& group, std::int64_t lines, const PageMemory& memory) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "%-10s %lld lines on %zu pages: %.1f MiB of pages, %.1f B per line beyond its "
                  "name's bytes: target <=%.0f %s",
                  group.c_str(), static_cast<long long>(lines), memory.Pages,
                  double(memory.TotalBytes) / (1 << 20), memory.BytesPerLine, kBytesPerLineTarget,
                  memory.BytesPerLine <= kBytesPerLineTarget ? "met" : "MISSED");
    return text;
}

std::optional<std::string> CheckPass(BandedReport::PassResult result, const FirstPageClock& clock) {
    if (result != BandedReport::PassResult::Completed)
        return std::string("the report pass did not complete");
    if (clock.Pages().empty())
        return std::string("the report pass made no page");
    return std::nullopt;
}

// Every contender on one size; false when a pass failed.
bool RaceSize(std::int64_t lines, int rounds, const QString& folder, ResultTable& table,
              std::vector<std::string>& memoryLines) {
    std::cerr << "tarn_bench_report: " << SizeLabel(lines) << ", " << rounds << " rounds"
              << std::endl;
    DirTree tree;
    GeneratedTreeEnumerator generated(lines);
    tree.BuildTree("generated", generated);
    BenchReport report(tree);
    std::vector<QtTextFloor::Line> texts = report.CollectLines();
    QtTextFloor floor(report.Form().QRLabelDir.Font(), report.Form().QRLabelSize.Font(), kLayoutDpi,
                      texts);
    BandedReport& qr = report.Form().QR;
    const QString pdfPath = folder + "/tarn.pdf";
    const QString floorPdfPath = folder + "/floor.pdf";

    FirstPageClock clock;
    TimingSamples firstPage;
    bool warmedUp = false;
    std::vector<std::shared_ptr<const ReportPage>> pages; // for the PDF floor

    AlternatingRace race;
    race.Add("Qt floor", [&floor]() -> std::optional<std::string> {
        floor.Run();
        return std::nullopt;
    });
    race.Add("tarn pass, drawings", [&]() -> std::optional<std::string> {
        clock.Start();
        const auto result = qr.Run(clock);
        // The warm-up's page time is left out like its pass time.
        if (warmedUp)
            firstPage.Add(clock.FirstPageMs());
        warmedUp = true;
        if (pages.empty())
            pages = clock.Pages();
        return CheckPass(result, clock);
    });
    // Streamed, as the command line writes it: each page goes into the file as it is finished.
    race.Add("tarn pass, PDF", [&]() -> std::optional<std::string> {
        PdfPageSink sink(pdfPath, "tarn");
        if (qr.Run(sink) != BandedReport::PassResult::Completed)
            return std::string("the report pass did not complete");
        const Outcome written = sink.Finish();
        if (!written.Ok())
            return written.Error.toStdString();
        return std::nullopt;
    });
    race.Add("Qt PDF floor", [&]() -> std::optional<std::string> {
        if (!QtPdfFloor::Write(floorPdfPath, pages))
            return std::string("the PDF floor could not write its file");
        return std::nullopt;
    });
    race.Race(rounds);

    const std::string group = SizeLabel(lines);
    bool ok = true;
    for (const AlternatingRace::Result& result : race.Results()) {
        if (!result.Error.empty()) {
            std::cout << group << ": FAILED: " << result.Name << ": " << result.Error << "\n";
            ok = false;
            continue;
        }
        auto options = ResultTable::RowOptions::PerSecond(lines);
        if (result.Name != "Qt floor" && result.Name != "Qt PDF floor")
            options.TargetRatio = kPassTarget;
        table.Add(group, result.Name, result.Samples, options);
        if (result.Name == "tarn pass, PDF") {
            auto againstQtPdf = ResultTable::RowOptions::PerSecond(lines, "Qt PDF floor");
            againstQtPdf.TargetRatio = kPdfTarget;
            table.Add(group, "tarn pass, PDF (Qt PDF)", result.Samples, againstQtPdf);
        }
    }
    if (!firstPage.Empty())
        table.Add(group, "page 1 handed over", firstPage,
                  ResultTable::RowOptions::WithinMs(kFirstPageTargetMs));
    std::cout << group << ": " << pages.size() << " pages\n";
    memoryLines.push_back(MemoryLine(group, lines, MeasurePages(pages, texts)));
    tree.ReleaseTree();
    return ok;
}

// The pages of a report of a million directories held in memory, as a preview holds them: one
// pass into page drawings, measured, not timed.
std::string MillionLineMemory(std::int64_t lines) {
    std::cerr << "tarn_bench_report: " << SizeLabel(lines) << ", memory of the pages" << std::endl;
    DirTree tree;
    GeneratedTreeEnumerator generated(lines);
    tree.BuildTree("generated", generated);
    std::vector<QtTextFloor::Line> texts;
    PageMemory memory;
    {
        BenchReport report(tree);
        texts = report.CollectLines();
        FirstPageClock clock;
        clock.Start();
        if (report.Form().QR.Run(clock) != BandedReport::PassResult::Completed)
            return SizeLabel(lines) + ": FAILED: the report pass did not complete";
        memory = MeasurePages(clock.Pages(), texts);
    }
    tree.ReleaseTree();
    return MemoryLine(SizeLabel(lines), lines, memory);
}

// The folded report of one generated tree beside its scan: each round scans the tree anew (timed:
// BuildTree alone, the release not) and runs a folded pass into page drawings under each rule.
// False when a pass failed.
bool RaceFolded(std::int64_t dirs, int rounds, ResultTable& table) {
    std::cerr << "tarn_bench_report: folded report of " << dirs << " directories, " << rounds
              << " rounds" << std::endl;
    struct Rule {
        std::string Name;
        FoldRules Rules;
        TimingSamples Pass;
        TimingSamples FirstPage;
        std::size_t Pages = 0;
        std::int64_t Lines = 0;
    };
    std::vector<Rule> rules{
        {"folded pass, 3 levels", {3, 0}, {}, {}, 0},
        {"folded pass, under 1mb hidden", {0, std::int64_t{1} << 20}, {}, {}, 0}};
    TimingSamples scan;
    bool ok = true;
    using Clock = std::chrono::steady_clock;
    const auto msSince = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    for (int round = 0; round <= rounds; ++round) { // round 0 warms up
        DirTree tree;
        GeneratedTreeEnumerator generated(dirs);
        const Clock::time_point scanStart = Clock::now();
        tree.BuildTree("generated", generated);
        const double scanMs = msSince(scanStart);
        if (round > 0)
            scan.Add(scanMs);
        BenchReport report(tree);
        if (round == 0) {
            for (Rule& rule : rules) {
                FoldedWalk walk(*tree.Root(), true, rule.Rules);
                for (FoldedItem item; walk.Next(item);)
                    ++rule.Lines;
            }
        }
        for (Rule& rule : rules) {
            report.Form().SetFoldRules(rule.Rules);
            FirstPageClock clock;
            const Clock::time_point passStart = Clock::now();
            clock.Start();
            const auto result = report.Form().QR.Run(clock);
            const double passMs = msSince(passStart);
            if (const auto error = CheckPass(result, clock)) {
                std::cout << rule.Name << ": FAILED: " << *error << "\n";
                ok = false;
                continue;
            }
            rule.Pages = clock.Pages().size();
            if (round > 0) {
                rule.Pass.Add(passMs);
                rule.FirstPage.Add(clock.FirstPageMs());
            }
        }
        tree.ReleaseTree();
    }
    const std::string group = std::to_string(dirs / 1000) + "k dirs folded";
    table.Add(group, "scan (BuildTree, in memory)", scan, ResultTable::RowOptions::PerSecond(dirs));
    for (const Rule& rule : rules) {
        if (rule.Pass.Empty())
            continue;
        table.Add(group, rule.Name, rule.Pass, ResultTable::RowOptions::Ratio(kFoldedTarget));
        table.Add(group, rule.Name + ", page 1", rule.FirstPage,
                  ResultTable::RowOptions::WithinMs(kFirstPageTargetMs));
        std::cout << group << ": " << rule.Name << ": " << rule.Lines << " lines on " << rule.Pages
                  << " pages\n";
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    ReportBenchOptions options;
    if (!Parse(argc, argv, options)) {
        std::cerr << kUsage;
        return 2;
    }
    // Measured as the command line runs: offscreen, whatever display there is.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char name[] = "tarn_bench_report";
    char* qtArgv[] = {name, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::cerr << "tarn_bench_report: no temporary folder for the PDF files\n";
        return 2;
    }

    const std::vector<std::int64_t> sizes = options.Quick
                                                ? std::vector<std::int64_t>{200, 2'000}
                                                : std::vector<std::int64_t>{20'000, 200'000};
    std::cout << options.Rounds << " timed round(s) after one warm-up of each contender\n";
    std::cout << "at the start: " << MachineLoad::Text() << "\n";
    ResultTable table;
    bool ok = true;
    std::vector<std::string> memoryLines;
    for (const std::int64_t lines : options.FoldedOnly ? std::vector<std::int64_t>{} : sizes)
        ok = RaceSize(lines, options.Rounds, folder.path(), table, memoryLines) && ok;
    if (!options.Quick && !options.FoldedOnly)
        memoryLines.push_back(MillionLineMemory(1'000'000));
    ok = RaceFolded(options.Quick ? 20'000 : kFoldedTreeDirs, options.Rounds, table) && ok;

    std::cout << "at the end: " << MachineLoad::Text() << "\n\n";
    table.Print(std::cout);
    std::cout << "\nMemory of the built pages:\n";
    for (const std::string& line : memoryLines)
        std::cout << "    " << line << "\n";
    std::vector<std::string> missed = table.MissedTargets();
    for (const std::string& line : memoryLines) {
        if (line.find("MISSED") != std::string::npos || line.find("FAILED") != std::string::npos)
            missed.push_back(line.substr(0, line.find(':')));
    }
    std::cout << "\ntargets missed: " << (missed.empty() ? "none" : "") << "\n";
    for (const std::string& row : missed)
        std::cout << "  " << row << "\n";
    return ok ? 0 : 1;
}
