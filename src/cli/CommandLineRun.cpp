#include "CommandLineRun.h"

#include "ChangeReportRun.h"
#include "CommandLine.h"
#include "DirTree.h"
#include "FixedListingOptions.h"
#include "ListingLines.h"
#include "ListingTextWriter.h"
#include "PageOutputs.h"
#include "RunTexts.h"
#include "ScanControl.h"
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

// Names the directories the scan could not read, each once, in byte order of their paths: the
// first ScanControl::kKeptUnreadable of them, then how many more there were.
void ReportUnreadable(const ScanControl& control) {
    std::vector<ScanControl::Unreadable> sample = control.UnreadableSample();
    std::sort(sample.begin(), sample.end(),
              [](const auto& a, const auto& b) { return a.Path < b.Path; });
    for (const ScanControl::Unreadable& directory : sample) {
        std::cerr << "tarn: cannot read directory \"" << directory.Path
                  << "\": " << std::strerror(directory.Error) << '\n';
    }
    const std::int64_t more = control.UnreadableCount() - static_cast<std::int64_t>(sample.size());
    if (more > 0)
        std::cerr << "tarn: ... and " << more << " more directories could not be read\n";
}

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

// `change`: the change report's part, or none for the plain report.
int WritePagesOfReport(const CommandLineOptions& options, const DirTree& tree,
                       const ChangeReportRun::Pages* change = nullptr) {
    const TDirEntry& root = *tree.Root();
    FixedListingOptions listing(options, tree.DirList.get());
    TFormReport report(listing, DecimalSeparator());
    report.QR.SetLayoutDpi(LayoutDpi);
    report.SetFoldRules(options.Fold);
    SetRunTexts(report, root,
                {options.Columns, listing.FontDialogNormal(), options.Caption, options.Date,
                 options.Summary});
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
int WriteText(const CommandLineOptions& options, const DirTree& tree) {
    const FixedListingOptions listing(options, tree.DirList.get());
    const ListingLines lines(listing, DecimalSeparator());
    ListingTextWriter::Write(lines, *tree.Root(),
                             {options.Caption.toStdString(), options.Date, options.Summary},
                             std::cout, options.Fold);
    return FinishStandardOutput();
}

int WriteListing(const CommandLineOptions& options, const DirTree& tree) {
    switch (options.Mode) {
    case Output::Csv:
        TreeCsvWriter::Write(*tree.Root(), std::cout, options.Fold.MaxLevels);
        return FinishStandardOutput();
    case Output::Json:
        TreeJsonWriter::Write(*tree.Root(), std::cout, options.Fold.MaxLevels);
        return FinishStandardOutput();
    case Output::Text:
        return WriteText(options, tree);
    case Output::Pdf:
    case Output::Save:
    case Output::Print:
        break;
    }
    return WithGuiApplication([&] { return WritePagesOfReport(options, tree); });
}

// The paths of the directories that the scan could not read, as far as it kept them.
std::vector<std::string> UnreadablePaths(const ScanControl& control) {
    std::vector<std::string> paths;
    for (const ScanControl::Unreadable& directory : control.UnreadableSample())
        paths.push_back(directory.Path);
    return paths;
}

int ScanAndList(const CommandLineOptions& options, const CommandLineRun::Scanner& scan) {
    ChangeReportRun change;
    if (!options.ComparePath.empty()) {
        if (const Outcome old = change.ReadOld(options.ComparePath); !old.Ok())
            return ExitStatus(old);
    }
    if (!options.ImportPath.empty()) {
        if (const Outcome imported = change.ReadNew(options.ImportPath); !imported.Ok())
            return ExitStatus(imported);
        const std::optional<int> pages =
            change.WriteOfNew(options, DecimalSeparator(), std::cout, std::cerr,
                              [&](const ChangeReportRun::Pages& part) {
                                  return WithGuiApplication([&] {
                                      return WritePagesOfReport(options, change.NewTree(), &part);
                                  });
                              });
        return pages ? *pages : FinishStandardOutput();
    }
    DirTree tree;
    ScanControl control;
    Scan(scan, tree, options.Dir, control);
    if (tree.Root() == nullptr) {
        std::cerr << "tarn: Error accessing \"" << options.Dir << "\"\n";
        return ExitFailure;
    }
    ReportUnreadable(control);
    if (!options.ComparePath.empty()) {
        const std::optional<int> pages = change.Write(
            options, tree, UnreadablePaths(control), CountingOptions{}, DecimalSeparator(),
            std::cout, std::cerr, [&](const ChangeReportRun::Pages& part) {
                return WithGuiApplication([&] { return WritePagesOfReport(options, tree, &part); });
            });
        return pages ? *pages : FinishStandardOutput();
    }
    return WriteListing(options, tree);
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
