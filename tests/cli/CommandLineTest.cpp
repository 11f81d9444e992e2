#include "CommandLine.h"

#include <QTest>

#include <string>
#include <vector>

Q_DECLARE_METATYPE(CommandLineOptions)
Q_DECLARE_METATYPE(CommandLine::Action)

namespace {

std::vector<std::string> Arguments(const QByteArrayList& arguments) {
    std::vector<std::string> raw;
    for (const QByteArray& argument : arguments)
        raw.push_back(argument.toStdString());
    return raw;
}

QString Hex(const std::string& bytes) {
    return QString::fromLatin1(QByteArray::fromStdString(bytes).toHex());
}

QString Describe(const CommandLineOptions& o) {
    const auto font = [](const CommandLineOptions::FontChoice& f) {
        return QStringLiteral("%1,%2").arg(f.Family).arg(f.Points);
    };
    return QStringLiteral("export [%1] import [%2] ").arg(Hex(o.ExportPath), Hex(o.ImportPath)) +
           QStringLiteral("mode %1 dir [%2] out [%3] load [%4] caption [%5] columns %6 tab %7 "
                          "depth %8 font [%9] special [%10] landscape %11 switches %12 fold %13")
               .arg(int(o.Mode))
               .arg(Hex(o.Dir), Hex(o.OutputPath), Hex(o.LoadPath), o.Caption)
               .arg(o.Columns)
               .arg(o.Tab)
               .arg(o.FontDepth)
               .arg(font(o.NormalFont), font(o.SpecialFont))
               .arg(o.Landscape)
               .arg(QStringLiteral("%1%2%3%4%5%6%7%8")
                        .arg(o.Root)
                        .arg(o.Date)
                        .arg(o.Summary)
                        .arg(o.FileCount)
                        .arg(o.Size)
                        .arg(o.TotalFiles)
                        .arg(o.TotalSize)
                        .arg(o.SubdirCount))
               .arg(QStringLiteral("%1/%2/%3")
                        .arg(o.Fold.MaxLevels)
                        .arg(o.Fold.MinSize)
                        .arg(int(o.Fold.SiblingOrder)));
}

CommandLineOptions Listing(CommandLineOptions::Output mode, const char* dir) {
    CommandLineOptions options;
    options.Mode = mode;
    options.Dir = dir;
    return options;
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void acceptsGoodArguments_data();
    void acceptsGoodArguments();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void answersHelpAndVersion_data();
    void answersHelpAndVersion();
    void startsFromTheListingDefaults();
};

void CommandLineTest::acceptsGoodArguments_data() {
    using Output = CommandLineOptions::Output;
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<CommandLineOptions>("expected");

    QTest::newRow("text at the defaults")
        << QByteArrayList{"data", "--text"} << Listing(Output::Text, "data");
    QTest::newRow("options before DIR")
        << QByteArrayList{"--csv", "data"} << Listing(Output::Csv, "data");
    QTest::newRow("json") << QByteArrayList{"data", "--json"} << Listing(Output::Json, "data");

    CommandLineOptions pdf = Listing(Output::Pdf, "data");
    pdf.OutputPath = "out dir/r.pdf";
    QTest::newRow("pdf") << QByteArrayList{"data", "--pdf", "out dir/r.pdf"} << pdf;

    CommandLineOptions save = Listing(Output::Save, "/");
    save.OutputPath = "r.tarnpages";
    QTest::newRow("save, option=value form") << QByteArrayList{"--save=r.tarnpages", "/"} << save;

    // After "--" everything is DIR, also what looks like an option.
    QTest::newRow("DIR after --") << QByteArrayList{"--json", "--", "--text"}
                                  << Listing(Output::Json, "--text");
    QTest::newRow("DIR not valid UTF-8 keeps its bytes")
        << QByteArrayList{"d\xff\xfe", "--csv"} << Listing(Output::Csv, "d\xff\xfe");
    // Both decode to U+FFFD: each argument is taken as its own bytes, never looked up by its text.
    CommandLineOptions alike = Listing(Output::Text, "\xfe");
    alike.Caption = QString(QChar::ReplacementCharacter);
    QTest::newRow("two arguments that decode alike")
        << QByteArrayList{"--caption", "\xff", "\xfe", "--text"} << alike;
    QTest::newRow("a lone dash is DIR")
        << QByteArrayList{"-", "--json"} << Listing(Output::Json, "-");
    QTest::newRow("an output file that looks like an option")
        << QByteArrayList{"data", "--save", "--text"} << [] {
               CommandLineOptions o = Listing(Output::Save, "data");
               o.OutputPath = "--text";
               return o;
           }();
    QTest::newRow("empty DIR, the current directory as in the window")
        << QByteArrayList{"", "--csv"} << Listing(Output::Csv, "");

    CommandLineOptions every = Listing(Output::Text, "data");
    every.Caption = QString();
    every.Columns = 5;
    every.Tab = 6;
    every.FontDepth = 16;
    every.NormalFont = {QStringLiteral("DejaVu Sans"), 12.5};
    every.SpecialFont = {QStringLiteral("Liberation Serif"), 9};
    every.Landscape = true;
    every.Root = every.Date = every.Summary = every.FileCount = every.Size = every.TotalFiles =
        every.TotalSize = every.SubdirCount = false;
    QTest::newRow("every option") << QByteArrayList{"data",
                                                    "--text",
                                                    "--caption",
                                                    "",
                                                    "--columns",
                                                    "5",
                                                    "--tab",
                                                    "6",
                                                    "--font-depth",
                                                    "16",
                                                    "--font",
                                                    "DejaVu Sans,12.5",
                                                    "--special-font",
                                                    "Liberation Serif, 9",
                                                    "--landscape",
                                                    "--no-root",
                                                    "--no-date",
                                                    "--no-summary",
                                                    "--no-file-count",
                                                    "--no-size",
                                                    "--no-total-files",
                                                    "--no-total-size",
                                                    "--no-subdir-count"}
                                  << every;

    CommandLineOptions low = Listing(Output::Pdf, "data");
    low.OutputPath = "r.pdf";
    low.Columns = 1;
    low.Tab = 16;
    low.FontDepth = 0;
    QTest::newRow("range ends") << QByteArrayList{"data", "--pdf", "r.pdf", "--columns",
                                                  "1",    "--tab", "16",    "--font-depth",
                                                  "0"}
                                << low;

    CommandLineOptions last = Listing(Output::Text, "data");
    last.Columns = 4;
    QTest::newRow("a repeated option: the last one counts")
        << QByteArrayList{"data", "--text", "--columns", "3", "--columns", "4"} << last;

    CommandLineOptions comma = Listing(Output::Text, "data");
    comma.NormalFont = {QStringLiteral("Odd, Family"), 10};
    QTest::newRow("a family with a comma: the last comma separates the size")
        << QByteArrayList{"data", "--text", "--font", "Odd, Family,10"} << comma;

    CommandLineOptions folded = Listing(Output::Text, "data");
    folded.Fold = {3, std::int64_t{100} << 20, FoldRules::Order::BySize};
    QTest::newRow("folding: levels, a threshold with an upper-case suffix, size order")
        << QByteArrayList{"data",       "--text", "--max-depth", "3",
                          "--min-size", "100M",   "--sort",      "size"}
        << folded;
    CommandLineOptions byName = Listing(Output::Pdf, "data");
    byName.OutputPath = "r.pdf";
    byName.Fold = {999999, 1500, FoldRules::Order::ByName};
    QTest::newRow("folding: range end, plain bytes, name order")
        << QByteArrayList{"data",       "--pdf", "r.pdf",  "--max-depth=999999",
                          "--min-size", "1500",  "--sort", "name"}
        << byName;
    CommandLineOptions csvDepth = Listing(Output::Csv, "data");
    csvDepth.Fold.MaxLevels = 2;
    QTest::newRow("csv takes --max-depth")
        << QByteArrayList{"data", "--csv", "--max-depth", "2"} << csvDepth;
    CommandLineOptions jsonDepth = Listing(Output::Json, "data");
    jsonDepth.Fold.MaxLevels = 1;
    QTest::newRow("json takes --max-depth")
        << QByteArrayList{"data", "--max-depth", "1", "--json"} << jsonDepth;

    CommandLineOptions load;
    load.Mode = Output::Pdf;
    load.LoadPath = "kept.tarnpages";
    load.OutputPath = "kept.pdf";
    QTest::newRow("load") << QByteArrayList{"--load", "kept.tarnpages", "--pdf", "kept.pdf"}
                          << load;

    CommandLineOptions print = Listing(Output::Print, "data");
    print.Landscape = true;
    QTest::newRow("print on the default printer")
        << QByteArrayList{"data", "--print", "--landscape"} << print;
    CommandLineOptions printer = Listing(Output::Print, "data");
    printer.PrinterName = QStringLiteral("office 2");
    QTest::newRow("print on a named printer")
        << QByteArrayList{"--printer", "office 2", "data", "--print"} << printer;
    CommandLineOptions loadPrint;
    loadPrint.Mode = Output::Print;
    loadPrint.LoadPath = "kept.tarnpages";
    loadPrint.PrinterName = QStringLiteral("q");
    QTest::newRow("load and print")
        << QByteArrayList{"--load", "kept.tarnpages", "--print", "--printer=q"} << loadPrint;

    CommandLineOptions exportOnly = Listing(Output::ExportOnly, "data");
    exportOnly.ExportPath = "s\xff.json";
    QTest::newRow("export alone, any bytes")
        << QByteArrayList{"data", "--export", "s\xff.json"} << exportOnly;
    CommandLineOptions exportBeside = Listing(Output::Pdf, "data");
    exportBeside.OutputPath = "r.pdf";
    exportBeside.ExportPath = "s.json.zst";
    exportBeside.Fold.MaxLevels = 2;
    QTest::newRow("export beside a folded pdf")
        << QByteArrayList{"--export=s.json.zst", "data", "--pdf", "r.pdf", "--max-depth", "2"}
        << exportBeside;
    CommandLineOptions imported = Listing(Output::Csv, "");
    imported.ImportPath = "s.ncdu";
    QTest::newRow("import") << QByteArrayList{"--import", "s.ncdu", "--csv"} << imported;
    CommandLineOptions reExport = Listing(Output::ExportOnly, "");
    reExport.ImportPath = "s.ncdu";
    reExport.ExportPath = "s.json";
    QTest::newRow("import to export")
        << QByteArrayList{"--import", "s.ncdu", "--export", "s.json"} << reExport;
    // Every output counts as asked, --csv and --json too; --exclude repeats, in order.
    CountingOptions all;
    all.OneFileSystem = true;
    all.ExcludePatterns = {"*.log", "node_modules", "a/b"};
    all.HardLinksOnce = true;
    all.DiskUsage = true;
    const auto counted = [](Output mode, const CountingOptions& counting) {
        CommandLineOptions o = Listing(mode, "data");
        o.Counting = counting;
        return o;
    };
    QTest::newRow("every counting option")
        << QByteArrayList{"-x",        "--exclude",   "*.log", "--exclude=node_modules",
                          "--exclude", "a/b",         "data",  "--hard-links=once",
                          "--csv",     "--disk-usage"}
        << counted(Output::Csv, all);
    CountingOptions each;
    CommandLineOptions exportCounted = counted(Output::ExportOnly, all);
    exportCounted.ExportPath = "s.json";
    QTest::newRow("export alone counts as asked")
        << QByteArrayList{"data",         "--export",  "s.json",       "-x",        "--exclude",
                          "*.log",        "--exclude", "node_modules", "--exclude", "a/b",
                          "--hard-links", "once",      "--disk-usage"}
        << exportCounted;
    QTest::newRow("hard links each is the plain count")
        << QByteArrayList{"data", "--json", "--hard-links", "each"} << counted(Output::Json, each);
    CountingOptions oneFs;
    oneFs.OneFileSystem = true;
    QTest::newRow("-x among short options")
        << QByteArrayList{"-x", "--one-file-system", "data", "--text"}
        << counted(Output::Text, oneFs);
}

void CommandLineTest::acceptsGoodArguments() {
    QFETCH(QByteArrayList, arguments);
    QFETCH(CommandLineOptions, expected);
    const CommandLine::Parsed parsed = CommandLine::Parse(Arguments(arguments));
    QCOMPARE(parsed.Error, QString());
    QCOMPARE(parsed.Do, CommandLine::Action::Run);
    QCOMPARE(Describe(parsed.Options), Describe(expected));
    QVERIFY(parsed.Options == expected);
}

void CommandLineTest::refusesBadArguments_data() {
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QString>("message");

    const QString chooseOne = QStringLiteral("choose one output");
    QTest::newRow("nothing") << QByteArrayList{} << chooseOne;
    QTest::newRow("DIR without output") << QByteArrayList{"data"} << chooseOne;
    QTest::newRow("two outputs") << QByteArrayList{"data", "--text", "--csv"} << chooseOne;
    QTest::newRow("pdf and save") << QByteArrayList{"data", "--pdf", "a", "--save", "b"}
                                  << chooseOne;
    QTest::newRow("no DIR") << QByteArrayList{"--text"} << QStringLiteral("missing DIR");
    QTest::newRow("two DIRs") << QByteArrayList{"a", "b", "--json"}
                              << QStringLiteral("only one DIR can be listed, but \"b\" follows");
    QTest::newRow("pdf without file")
        << QByteArrayList{"data", "--pdf"} << QStringLiteral("Missing value after '--pdf'");
    QTest::newRow("pdf with an empty file name")
        << QByteArrayList{"data", "--pdf", ""} << QStringLiteral("--pdf needs a file name");
    QTest::newRow("save with an empty file name")
        << QByteArrayList{"data", "--save="} << QStringLiteral("--save needs a file name");
    QTest::newRow("unknown option") << QByteArrayList{"data", "--text", "--colour"}
                                    << QStringLiteral("Unknown option 'colour'");
    QTest::newRow("unknown short option")
        << QByteArrayList{"-q", "data", "--text"} << QStringLiteral("Unknown option 'q'");
    QTest::newRow("unknown option with a value") << QByteArrayList{"data", "--text", "--colour=red"}
                                                 << QStringLiteral("Unknown option 'colour'");
    QTest::newRow("unknown short option after -h")
        << QByteArrayList{"-hq", "data", "--text"} << QStringLiteral("Unknown option 'q'");
    // Qt's file classes take texts: a name that does not come back as its bytes would name
    // another file.
    QTest::newRow("pdf file not in UTF-8") << QByteArrayList{"data", "--pdf", "r\xff.pdf"}
                                           << QStringLiteral("--pdf needs a file name in UTF-8");
    QTest::newRow("load file not in UTF-8") << QByteArrayList{"--load", "k\xff", "--pdf", "o"}
                                            << QStringLiteral("--load needs a file name in UTF-8");
    QTest::newRow("value for a switch") << QByteArrayList{"data", "--text=yes"}
                                        << QStringLiteral("Unexpected value after '--text'");

    const QString columns = QStringLiteral("--columns takes a whole number from 1 to 5, not ");
    QTest::newRow("columns 0") << QByteArrayList{"d", "--text", "--columns", "0"}
                               << columns + QStringLiteral("\"0\"");
    QTest::newRow("columns 6") << QByteArrayList{"d", "--text", "--columns", "6"}
                               << columns + QStringLiteral("\"6\"");
    QTest::newRow("columns -1") << QByteArrayList{"d", "--text", "--columns", "-1"}
                                << columns + QStringLiteral("\"-1\"");
    QTest::newRow("columns 2.5") << QByteArrayList{"d", "--text", "--columns", "2.5"}
                                 << columns + QStringLiteral("\"2.5\"");
    QTest::newRow("columns +2") << QByteArrayList{"d", "--text", "--columns", "+2"}
                                << columns + QStringLiteral("\"+2\"");
    QTest::newRow("columns huge") << QByteArrayList{"d", "--text", "--columns", "99999999999"}
                                  << columns + QStringLiteral("\"99999999999\"");
    QTest::newRow("tab 5") << QByteArrayList{"d", "--text", "--tab", "5"}
                           << QStringLiteral("--tab takes a whole number from 6 to 16");
    QTest::newRow("tab 17") << QByteArrayList{"d", "--text", "--tab", "17"}
                            << QStringLiteral("--tab takes a whole number from 6 to 16");
    QTest::newRow("font depth 17")
        << QByteArrayList{"d", "--text", "--font-depth", "17"}
        << QStringLiteral("--font-depth takes a whole number from 0 to 16");

    const QString font = QStringLiteral("--font takes \"FAMILY,POINTS\"");
    QTest::newRow("font without size") << QByteArrayList{"d", "--text", "--font", "Arial"} << font;
    QTest::newRow("font without family") << QByteArrayList{"d", "--text", "--font", " ,8"} << font;
    QTest::newRow("font size 0") << QByteArrayList{"d", "--text", "--font", "Arial,0"} << font;
    QTest::newRow("font size too big")
        << QByteArrayList{"d", "--text", "--font", "Arial,1001"} << font;
    QTest::newRow("font size not a number")
        << QByteArrayList{"d", "--text", "--font", "Arial,big"} << font;
    QTest::newRow("font size nan") << QByteArrayList{"d", "--text", "--font", "Arial,nan"} << font;
    QTest::newRow("special font") << QByteArrayList{"d", "--pdf", "r.pdf", "--special-font",
                                                    "Arial"}
                                  << QStringLiteral("--special-font takes \"FAMILY,POINTS\"");

    QTest::newRow("report option with csv") << QByteArrayList{"d", "--csv", "--caption", "x"}
                                            << QStringLiteral("--caption does not apply to --csv");
    QTest::newRow("report switch with json")
        << QByteArrayList{"d", "--json", "--no-root"}
        << QStringLiteral("--no-root does not apply to --json");

    const QString levels = QStringLiteral("--max-depth takes a whole number from 1 to 999999");
    QTest::newRow("max depth 0") << QByteArrayList{"d", "--text", "--max-depth", "0"} << levels;
    QTest::newRow("max depth x") << QByteArrayList{"d", "--text", "--max-depth", "x"} << levels;
    QTest::newRow("max depth beyond the range")
        << QByteArrayList{"d", "--csv", "--max-depth", "1000000"} << levels;
    const QString size = QStringLiteral("--min-size takes a size in bytes");
    QTest::newRow("min size 12q") << QByteArrayList{"d", "--text", "--min-size", "12q"} << size;
    QTest::newRow("min size negative") << QByteArrayList{"d", "--text", "--min-size=-1"} << size;
    QTest::newRow("min size empty") << QByteArrayList{"d", "--text", "--min-size", ""} << size;
    QTest::newRow("sort colour") << QByteArrayList{"d", "--text", "--sort", "colour"}
                                 << QStringLiteral("--sort takes \"name\", \"size\" or "
                                                   "\"change\", not \"colour\"");
    QTest::newRow("sort is case-sensitive")
        << QByteArrayList{"d", "--text", "--sort", "Size"} << QStringLiteral("--sort takes");
    QTest::newRow("min size with csv") << QByteArrayList{"d", "--csv", "--min-size", "1m"}
                                       << QStringLiteral("--min-size does not apply to --csv");
    QTest::newRow("sort with json, after max depth")
        << QByteArrayList{"d", "--json", "--max-depth", "2", "--sort", "size"}
        << QStringLiteral("--sort does not apply to --json");
    QTest::newRow("min change without compare")
        << QByteArrayList{"d", "--text", "--min-change", "1k"}
        << QStringLiteral("--min-change S needs --compare OLD");
    QTest::newRow("sort by change without compare")
        << QByteArrayList{"d", "--text", "--sort", "change"}
        << QStringLiteral("--sort change needs --compare OLD");
    QTest::newRow("min size with compare")
        << QByteArrayList{"--compare", "old.json", "d", "--text", "--min-size", "1k"}
        << QStringLiteral("--min-size does not apply to --compare");
    QTest::newRow("max depth with load")
        << QByteArrayList{"--load", "k", "--pdf", "o", "--max-depth", "2"}
        << QStringLiteral("--max-depth cannot be used with --load");

    QTest::newRow("load without pdf")
        << QByteArrayList{"--load", "k"} << QStringLiteral("--load FILE needs --pdf FILE");
    QTest::newRow("load with text") << QByteArrayList{"--load", "k", "--text"}
                                    << QStringLiteral("--load FILE needs --pdf FILE");
    QTest::newRow("load with DIR") << QByteArrayList{"--load", "k", "--pdf", "o", "data"}
                                   << QStringLiteral("--load FILE takes no DIR");
    QTest::newRow("load with a report option")
        << QByteArrayList{"--load", "k", "--pdf", "o", "--landscape"}
        << QStringLiteral("--landscape cannot be used with --load");

    QTest::newRow("print and pdf") << QByteArrayList{"data", "--print", "--pdf", "a"} << chooseOne;
    QTest::newRow("print with a value") << QByteArrayList{"data", "--print=x"}
                                        << QStringLiteral("Unexpected value after '--print'");
    const QString needsPrint = QStringLiteral("--printer NAME needs --print");
    QTest::newRow("printer with pdf")
        << QByteArrayList{"data", "--pdf", "r.pdf", "--printer", "q"} << needsPrint;
    QTest::newRow("printer with load and pdf")
        << QByteArrayList{"--load", "k", "--pdf", "o", "--printer", "q"} << needsPrint;
    QTest::newRow("printer with an empty name") << QByteArrayList{"data", "--print", "--printer="}
                                                << QStringLiteral("--printer needs a printer name");
    QTest::newRow("load with print and pdf")
        << QByteArrayList{"--load", "k", "--print", "--pdf", "o"}
        << QStringLiteral("--load FILE needs --pdf FILE or --print");

    QTest::newRow("two outputs beside export")
        << QByteArrayList{"data", "--text", "--csv", "--export", "s"} << chooseOne;
    QTest::newRow("import with DIR") << QByteArrayList{"--import", "s", "data", "--text"}
                                     << QStringLiteral("--import FILE takes no DIR");
    QTest::newRow("import without output") << QByteArrayList{"--import", "s"} << chooseOne;
    QTest::newRow("export with load")
        << QByteArrayList{"--load", "k", "--pdf", "o", "--export", "s"}
        << QStringLiteral("--export cannot be used with --load");
    QTest::newRow("import with load")
        << QByteArrayList{"--load", "k", "--pdf", "o", "--import", "s"}
        << QStringLiteral("--import cannot be used with --load");
    QTest::newRow("export with an empty name")
        << QByteArrayList{"data", "--export", ""} << QStringLiteral("--export needs a file name");
    QTest::newRow("report option with export alone")
        << QByteArrayList{"data", "--export", "s", "--max-depth", "2"}
        << QStringLiteral("--max-depth does not apply to --export alone");
    QTest::newRow("export over the pdf") << QByteArrayList{"data", "--pdf", "x", "--export", "x"}
                                         << QStringLiteral("--export and --pdf name the same file");
    QTest::newRow("hard links neither each nor once")
        << QByteArrayList{"data", "--text", "--hard-links", "twice"}
        << QStringLiteral("--hard-links takes \"each\" or \"once\", not \"twice\"");
    QTest::newRow("an empty exclude pattern") << QByteArrayList{"data", "--csv", "--exclude="}
                                              << QStringLiteral("--exclude needs a pattern");
    QTest::newRow("an exclude file that cannot be read")
        << QByteArrayList{"data", "--csv", "--exclude-from", "/nonexistent/patterns"}
        << QStringLiteral("--exclude-from cannot read \"/nonexistent/patterns\"");
    QTest::newRow("counting with load")
        << QByteArrayList{"--load", "k", "--pdf", "o", "-x"}
        << QStringLiteral("--one-file-system cannot be used with --load");
    QTest::newRow("one file system with import")
        << QByteArrayList{"--import", "s", "--csv", "-x"}
        << QStringLiteral("--one-file-system cannot be used with --import");
    QTest::newRow("exclude with import")
        << QByteArrayList{"--import", "s", "--text", "--exclude", "*.o"}
        << QStringLiteral("--exclude cannot be used with --import");
    QTest::newRow("disk usage as a value")
        << QByteArrayList{"data", "--text", "--disk-usage=1"}
        << QStringLiteral("Unexpected value after '--disk-usage'");
}

void CommandLineTest::refusesBadArguments() {
    QFETCH(QByteArrayList, arguments);
    QFETCH(QString, message);
    const CommandLine::Parsed parsed = CommandLine::Parse(Arguments(arguments));
    QCOMPARE(parsed.Do, CommandLine::Action::Error);
    QVERIFY2(parsed.Error.contains(message), qPrintable(parsed.Error));
    QVERIFY2(!parsed.Error.contains(QLatin1Char('\n')), "the message is one line");
}

void CommandLineTest::answersHelpAndVersion_data() {
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::newRow("--help") << QByteArrayList{"--help"} << CommandLine::Action::Help;
    QTest::newRow("-h among other options")
        << QByteArrayList{"data", "--text", "-h"} << CommandLine::Action::Help;
    QTest::newRow("--help before a bad value")
        << QByteArrayList{"--help", "--columns", "9"} << CommandLine::Action::Help;
    QTest::newRow("--version") << QByteArrayList{"--version"} << CommandLine::Action::Version;
}

void CommandLineTest::answersHelpAndVersion() {
    QFETCH(QByteArrayList, arguments);
    QFETCH(CommandLine::Action, action);
    QCOMPARE(CommandLine::Parse(Arguments(arguments)).Do, action);
    QCOMPARE(CommandLine::VersionText(), QStringLiteral("tarn 0.1"));
}

// A command line without report options lists at the listing defaults, the window's, and its help
// names them.
void CommandLineTest::startsFromTheListingDefaults() {
    const ListingSettings defaults;
    for (const char* output : {"--text", "--pdf=r.pdf", "--save=r.tarnpages", "--print"}) {
        const CommandLine::Parsed parsed = CommandLine::Parse(Arguments({"data", output}));
        QCOMPARE(parsed.Do, CommandLine::Action::Run);
        QVERIFY2(static_cast<const ListingSettings&>(parsed.Options) == defaults, output);
    }
    const QString help = CommandLine::HelpText();
    QVERIFY(help.contains(QStringLiteral("(\"%1\")").arg(defaults.Caption)));
    QVERIFY(help.contains(QStringLiteral("1 to 5 (%1)").arg(defaults.Columns)));
    QVERIFY(help.contains(QStringLiteral("6 to 16 (%1)").arg(defaults.Tab)));
    QVERIFY(help.contains(QStringLiteral("0 to 16 (%1)").arg(defaults.FontDepth)));
    QVERIFY(help.contains(QStringLiteral("(\"%1,%2\")")
                              .arg(defaults.NormalFont.Family)
                              .arg(defaults.NormalFont.Points)));
}

QTEST_APPLESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
