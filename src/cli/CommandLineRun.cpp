#include "CommandLineRun.h"

#include "ChangeReportRun.h"
#include "CommandLine.h"
#include "CountingNote.h"
#include "DirTree.h"
#include "FixedListingOptions.h"
#include "ListingLines.h"
#include "ListingTextWriter.h"
#include "PageOutputs.h"
#include "RunTexts.h"
#include "ScanControl.h"
#include "ScanFileReader.h"
#include "ScanFileWriter.h"
#include "SizeStr.h"
#include "TFormReport.h"
#include "TreeCsvWriter.h"
#include "TreeJsonWriter.h"

#include <QGuiApplication>
#include <QLocale>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <iostream>
#include <optional>

namespace {

using Output = CommandLineOptions::Output;

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// How often the progress line is redrawn; a scan shorter than this shows none.
constexpr auto ProgressInterval = std::chrono::milliseconds(200);
// Every run lays the pages out at the same resolution, whatever screen the machine has or lacks.
constexpr int LayoutDpi = 96;

void PrintError(const QString& message) {
    std::cerr << "tarn: " << message.toLocal8Bit().toStdString() << '\n';
}

// Everything written to standard output must have reached it, or the run failed.
int FinishStandardOutput() {
    std::cout.flush();
    if (std::cout)
        return ExitOk;
    PrintError(QStringLiteral("cannot write to standard output"));
    return ExitFailure;
}

int PrintText(const QString& text) {
    std::cout << text.toLocal8Bit().toStdString();
    return FinishStandardOutput();
}

std::string DecimalSeparator() {
    return QLocale::system().decimalPoint().toStdString();
}

void ScanTheFileSystem(DirTree& tree, const std::string& dir, ScanControl& control) {
    tree.BuildTree(dir, 0, &control);
}

// The scan's counts on a terminal, redrawn in place on one line and wiped when the scan is over.
class TerminalProgressLine {
public:
    TerminalProgressLine() : Separator_(DecimalSeparator()) {}
    TerminalProgressLine(const TerminalProgressLine&) = delete;
    TerminalProgressLine& operator=(const TerminalProgressLine&) = delete;
    ~TerminalProgressLine() {
        if (Shown_)
            std::cerr << "\r\033[K" << std::flush;
    }

    void Show(const ScanControl::Counts& counts) {
        std::cerr << '\r' << counts.Dirs << " directories, " << counts.Files << " files, "
                  << SizeStr(counts.Bytes, 2, Separator_) << "\033[K" << std::flush;
        Shown_ = true;
    }

private:
    std::string Separator_;
    bool Shown_ = false;
};

// The one scan of every output. With standard error on a terminal it runs on a thread of its own
// while this one draws the progress line; otherwise this thread waits in it. The scan is the
// same either way.
void Scan(const CommandLineRun::Scanner& scan, DirTree& tree, const std::string& dir,
          ScanControl& control) {
    if (isatty(STDERR_FILENO) != 1) {
        scan(tree, dir, control);
        return;
    }
    TerminalProgressLine line;
    std::future<void> scanning = std::async(std::launch::async, [&] { scan(tree, dir, control); });
    while (scanning.wait_for(ProgressInterval) != std::future_status::ready)
        line.Show(control.CountsSoFar());
    scanning.get(); // passes on what the scan threw
}

// A directory left out of the tree, and why when that is known.
struct UnreadableDirectory {
    std::string Path;
    std::string Reason; // empty when the scan file does not record it
};

// Names the directories that could not be read, each once, in byte order of their paths: the
// first ScanControl::KeptUnreadable of them, then how many more there were out of `count`.
void ReportUnreadable(std::vector<UnreadableDirectory> directories, std::int64_t count) {
    std::sort(directories.begin(), directories.end(),
              [](const auto& a, const auto& b) { return a.Path < b.Path; });
    const std::size_t named = std::min(directories.size(), ScanControl::KeptUnreadable);
    for (std::size_t i = 0; i < named; ++i) {
        std::cerr << "tarn: cannot read directory \"" << directories[i].Path << '"';
        if (!directories[i].Reason.empty())
            std::cerr << ": " << directories[i].Reason;
        std::cerr << '\n';
    }
    const std::int64_t more = count - static_cast<std::int64_t>(named);
    if (more > 0)
        std::cerr << "tarn: ... and " << more << " more directories could not be read\n";
}

void ReportUnreadable(const ScanControl& control) {
    std::vector<UnreadableDirectory> directories;
    for (ScanControl::Unreadable& directory : control.UnreadableSample())
        directories.push_back({std::move(directory.Path), std::strerror(directory.Error)});
    ReportUnreadable(std::move(directories), control.UnreadableCount());
}

void ReportUnreadable(const ScanMetadata& metadata) {
    std::vector<UnreadableDirectory> directories;
    for (const std::string& path : metadata.Unreadable)
        directories.push_back({path, {}});
    ReportUnreadable(std::move(directories), static_cast<std::int64_t>(metadata.Unreadable.size()));
}

// The counting options of this run, which the scan records and an export's reading applies.
CountingOptions CountingOf(const CommandLineOptions& options) {
    return options.Counting;
}

std::chrono::sys_seconds Now() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

// The tree of a run and what is known of the scan that made it.
struct RunTree {
    DirTree Tree;
    ScanMetadata Metadata;
    bool Imported = false;
    std::string CountingNote; // "counted: ..." after the summary lines; empty: counted plainly
};

// Qt's own notes (no runtime directory, a font fallback) are no concern of a batch run's user and
// would only clutter the mail of a cron job; its critical and fatal messages still get through.
void KeepCriticalMessages(QtMsgType type, const QMessageLogContext& /*context*/,
                          const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        PrintError(message);
}

// The modes that lay out pages need the font system: a GUI application, on the offscreen
// platform whatever the environment names, since they show nothing and must run without a
// display.
int WithGuiApplication(const std::function<int()>& work) {
    if (QCoreApplication::instance() != nullptr) // made already, for a print's early check
        return work();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(KeepCriticalMessages);
    char name[] = "tarn";
    int argc = 1;
    char* argv[] = {name, nullptr}; // our own arguments are parsed already
    QGuiApplication app(argc, argv);
    return work();
}

// The outcome of a page output: its one-line failure on standard error.
int ExitStatus(const Outcome& outcome) {
    if (outcome.Ok())
        return ExitOk;
    PrintError(outcome.Error);
    return ExitFailure;
}

// The date line's note of where an imported tree was scanned, when its file says when.
std::optional<ListingTexts::ScannedOn> ScannedOnOf(const RunTree& run) {
    if (!run.Imported || !run.Metadata.ScanStarted)
        return std::nullopt;
    return ListingTexts::ScannedOn{*run.Metadata.ScanStarted, run.Metadata.Host};
}

// `change`: the change report's part, or none for the plain report.
int WritePagesOfReport(const CommandLineOptions& options, const RunTree& run,
                       const ChangeReportRun::Pages* change = nullptr) {
    const DirTree& tree = run.Tree;
    const TDirEntry& root = *tree.Root();
    FixedListingOptions listing(options, tree.DirList.get());
    TFormReport report(listing, DecimalSeparator());
    report.QR.SetLayoutDpi(LayoutDpi);
    report.SetFoldRules(options.Fold);
    report.SetCountingNote(run.CountingNote);
    SetRunTexts(report, root,
                {options.Columns, listing.FontDialogNormal(), options.Caption, options.Date,
                 options.Summary, ScannedOnOf(run)});
    if (change != nullptr) {
        report.SetComparison(&change->Comparison, change->Lines);
        if (options.Date && !change->DateLine.empty())
            report.QRLabelDate.SetCaption(QString::fromStdString(change->DateLine));
    }
    report.QR.SetOrientation(options.Landscape ? PageOrientation::Landscape
                                               : PageOrientation::Portrait);
    return ExitStatus(PageOutputs::FromReport(report.QR, options));
}

// The listing as text, straight from the listing stage: no GUI application, no fonts.
int WriteText(const CommandLineOptions& options, const RunTree& run) {
    const DirTree& tree = run.Tree;
    const FixedListingOptions listing(options, tree.DirList.get());
    const ListingLines lines(listing, DecimalSeparator());
    ListingTextWriter::Write(lines, *tree.Root(),
                             {options.Caption.toStdString(), options.Date, options.Summary,
                              ScannedOnOf(run), run.CountingNote},
                             std::cout, options.Fold);
    return FinishStandardOutput();
}

int WriteListing(const CommandLineOptions& options, const RunTree& run) {
    const DirTree& tree = run.Tree;
    switch (options.Mode) {
    case Output::Csv:
        TreeCsvWriter::Write(*tree.Root(), std::cout, options.Fold.MaxLevels);
        return FinishStandardOutput();
    case Output::Json:
        TreeJsonWriter::Write(*tree.Root(), std::cout, options.Fold.MaxLevels);
        return FinishStandardOutput();
    case Output::Text:
        return WriteText(options, run);
    case Output::ExportOnly:
        return ExitOk;
    case Output::Pdf:
    case Output::Save:
    case Output::Print:
        break;
    }
    return WithGuiApplication([&] { return WritePagesOfReport(options, run); });
}

// Scans DIR into `run`; false (the message given) when DIR itself cannot be read.
bool ScanInto(const CommandLineOptions& options, const CommandLineRun::Scanner& scan,
              RunTree& run) {
    // A scan file records every directory that could not be read, and a change report marks
    // each [unreadable]; standard error names 20.
    const bool recordsAll = !options.ExportPath.empty() || !options.ComparePath.empty();
    ScanControl control(recordsAll ? ScanControl::UnreadablePaths::All
                                   : ScanControl::UnreadablePaths::FirstOnly);
    run.Metadata.ScanStarted = Now();
    run.Tree.Counting = CountingOf(options);
    Scan(scan, run.Tree, options.Dir, control);
    run.Metadata.ScanEnded = Now();
    if (run.Tree.Root() == nullptr) {
        std::cerr << "tarn: Error accessing \"" << options.Dir << "\"\n";
        return false;
    }
    ReportUnreadable(control);
    run.Metadata.Host = ThisHostName();
    run.Metadata.Counting = CountingOf(options);
    run.CountingNote = CountingNote(run.Metadata.Counting, control.MountPointsLeft());
    RecordUnreadable(run.Metadata, control);
    return true;
}

// How a tarn scan file was counted, against what the command line asks: the two ways named, or
// nothing when they agree. Only what can be asked beside --import is compared (hard links and
// disk usage); what is not asked is taken from the file.
std::string CountingConflict(const CountingOptions& asked, const CountingOptions& made) {
    const auto links = [](bool once) { return once ? "hard links once" : "hard links each"; };
    const auto sizes = [](bool blocks) { return blocks ? "disk usage" : "apparent sizes"; };
    if (asked.HardLinksOnce && !made.HardLinksOnce)
        return std::string("it was counted with ") + links(false) + ", not " + links(true);
    if (asked.DiskUsage && !made.DiskUsage)
        return std::string("it was counted with ") + sizes(false) + ", not " + sizes(true);
    return {};
}

// Reads the scan file of --import into `run`: ExitOk, or the exit status with the message given
// (the file cannot be read, its root was unreadable, or it was counted otherwise than asked).
int ImportInto(const CommandLineOptions& options, RunTree& run) {
    const CountingOptions counting = CountingOf(options);
    const ScanFileReader::Result read = ScanFileReader::Read(
        options.ImportPath, run.Tree, {counting.HardLinksOnce, counting.DiskUsage});
    if (!read.Ok()) {
        std::cerr << "tarn: " << read.Error << '\n';
        return ExitFailure;
    }
    if (read.Metadata.Kind == ScanFileKind::Tarn) {
        if (const std::string conflict = CountingConflict(counting, read.Metadata.Counting);
            !conflict.empty()) {
            std::cerr << "tarn: " << options.ImportPath << ": " << conflict << '\n';
            return ExitUsage;
        }
    }
    run.Metadata = read.Metadata;
    run.Imported = true;
    // Counted as the file was made (a tarn scan file) or as asked while reading (an export); the
    // file does not say how many mount points its scan left.
    run.CountingNote = CountingNote(run.Metadata.Counting, UnknownMountPointsLeft);
    if (run.Tree.Root() == nullptr) {
        std::cerr << "tarn: Error accessing \"" << run.Metadata.RootName << "\"\n";
        return ExitFailure;
    }
    ReportUnreadable(run.Metadata);
    return ExitOk;
}

// The scan file of --export, written on its own: its failure leaves the listing be.
int WriteExport(const CommandLineOptions& options, const RunTree& run) {
    if (options.ExportPath.empty())
        return ExitOk;
    const std::string error =
        ScanFileWriter::Write(options.ExportPath, *run.Tree.Root(), run.Metadata);
    if (error.empty())
        return ExitOk;
    std::cerr << "tarn: " << error << '\n';
    return ExitFailure;
}

// The change report of the run's tree (scanned, or the scan file NEW) against the old scan.
int WriteChangeReport(const CommandLineOptions& options, const ChangeReportRun& change,
                      const RunTree& run) {
    const std::optional<int> pages = change.Write(
        options, run.Tree, run.Metadata.Unreadable, run.Metadata.Counting, run.CountingNote,
        DecimalSeparator(), std::cout, std::cerr, [&](const ChangeReportRun::Pages& part) {
            return WithGuiApplication([&] { return WritePagesOfReport(options, run, &part); });
        });
    return pages ? *pages : FinishStandardOutput();
}

int ScanAndList(const CommandLineOptions& options, const CommandLineRun::Scanner& scan) {
    // The old scan is read first: a file that is missing or no scan fails before anything is
    // scanned or written.
    ChangeReportRun change;
    if (!options.ComparePath.empty()) {
        if (const Outcome old = change.ReadOld(options.ComparePath); !old.Ok())
            return ExitStatus(old);
    }
    RunTree run;
    if (options.ImportPath.empty()) {
        if (!ScanInto(options, scan, run))
            return ExitFailure;
    } else if (const int imported = ImportInto(options, run); imported != ExitOk) {
        return imported;
    }
    const int exported = WriteExport(options, run);
    const int listed = options.ComparePath.empty() ? WriteListing(options, run)
                                                   : WriteChangeReport(options, change, run);
    return std::max(exported, listed);
}

int ConvertPageFile(const CommandLineOptions& options) {
    return WithGuiApplication([&] { return ExitStatus(PageOutputs::FromPageFile(options)); });
}

// A print checks its printer before anything is scanned or loaded: a missing or unknown printer
// is told at once, however big the tree.
int PrintListing(const CommandLineOptions& options, const CommandLineRun::Scanner& scan) {
    return WithGuiApplication([&] {
        if (const Outcome reachable = PageOutputs::CheckPrinter(options); !reachable.Ok())
            return ExitStatus(reachable);
        return options.LoadPath.empty() ? ScanAndList(options, scan) : ConvertPageFile(options);
    });
}

} // namespace

int CommandLineRun::Main(const std::vector<std::string>& arguments) {
    return Main(arguments, ScanTheFileSystem);
}

int CommandLineRun::Main(const std::vector<std::string>& arguments, const Scanner& scan) {
    const CommandLine::Parsed parsed = CommandLine::Parse(arguments);
    switch (parsed.Do) {
    case CommandLine::Action::Help:
        return PrintText(CommandLine::HelpText());
    case CommandLine::Action::Version:
        return PrintText(CommandLine::VersionText() + QLatin1Char('\n'));
    case CommandLine::Action::Error:
        PrintError(parsed.Error);
        return ExitUsage;
    case CommandLine::Action::Run:
        break;
    }
    if (parsed.Options.Mode == Output::Print)
        return PrintListing(parsed.Options, scan);
    if (!parsed.Options.LoadPath.empty())
        return ConvertPageFile(parsed.Options);
    return ScanAndList(parsed.Options, scan);
}
