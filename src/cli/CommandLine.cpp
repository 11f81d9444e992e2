/*
 * Turns the argument bytes into an Action and a CommandLineOptions, answering the first problem
 * found as an Error with its message. The Options table drives all of it. Split looks names up
 * there and files each value in the Arguments slot of its row. The readers and checks walk the
 * table in order, so messages name options in that order, and --help is printed from the same
 * rows. Parse runs its stages in a fixed order: help and version, --load, the output choice and
 * its file, the printer, the tree source, --export, the report options, the counting options, and
 * last the cross-checks.
 */
#include "CommandLine.h"

#include "ExcludeMatcher.h"
#include "Outcome.h"
#include "TarnVersion.h"

#include <QFile>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

namespace {

using Output = CommandLineOptions::Output;

// The largest point size a font option accepts; the error message names it too.
constexpr double MaxFontPoints = 1000;
// Six digits keep RangedNumber's sum at most 999999, far inside int, and match MaxLevels.
constexpr int MaxNumberDigits = 6;
constexpr std::size_t HelpColumn = 27; // where the help texts of --help begin

// What an option does when it is given.
enum class Effect : std::uint8_t {
    Help,            // answer with the help text
    Version,         // answer with the version
    Output,          // chooses the output (and, with a value, its file)
    Load,            // takes the pages from a page file
    Printer,         // names the printer of --print
    Caption,         // sets the caption
    Number,          // sets a whole number within a range
    Font,            // sets a font, "FAMILY,POINTS"
    Switch,          // sets a flag
    Levels,          // sets the folding's levels, a whole number within a range
    Threshold,       // sets the folding's size threshold
    Order,           // sets the order of siblings
    Export,          // also writes the tree to a scan file
    Import,          // takes the tree from a scan file
    Counting,        // sets a counting flag
    Exclude,         // adds an exclude pattern (repeatable)
    ExcludeFrom,     // adds the patterns of a file
    HardLinks,       // each|once
    Compare,         // names the old scan file of a change report
    ChangeThreshold, // sets the change report's change threshold
};

// The group decides which section of --help lists an option and whether the option counts as a
// report option.
enum class Group : std::uint8_t { Output, ScanFiles, Report, Fold, Change, Counting, Other };

// One option of the command line: what parsing accepts, what --help says, and what it sets.
struct OptionSpec {
    std::string_view Name;      // after "--"
    char Short = 0;             // after "-", or none
    std::string_view ValueName; // empty for an option without a value
    Group InGroup = Group::Other;
    Effect Does = Effect::Switch;
    std::string_view Help;
    Output Mode = Output::Text;                                         // Effect::Output
    int CommandLineOptions::*Number = nullptr;                          // Effect::Number
    int Low = 0;                                                        // Effect::Number
    int High = 0;                                                       // Effect::Number
    CommandLineOptions::FontChoice CommandLineOptions::*Font = nullptr; // Effect::Font
    bool CommandLineOptions::*Flag = nullptr;                           // Effect::Switch
    bool CountingOptions::*CountingFlag = nullptr;                      // Effect::Counting
    bool FlagValue = false;                                             // Effect::Switch
    bool ShapesTree = false; // applies to --csv and --json too

    // A row with an empty ValueName is parsed as a switch, so every row that takes a value must
    // name one.
    bool TakesValue() const { return !ValueName.empty(); }
    // Report, folding and change options shape the report. --load and --export alone refuse them,
    // and --csv and --json take only those that also shape the tree.
    bool ShapesReport() const {
        return InGroup == Group::Report || InGroup == Group::Fold || InGroup == Group::Change;
    }
};

using O = CommandLineOptions;

// The kinds of option, each with what it needs.
constexpr OptionSpec OutputOption(std::string_view name, std::string_view valueName, Output mode,
                                  std::string_view help) {
    // Output rows carry the mode they select. A value name means that the output writes to that
    // file.
    OptionSpec option;
    option.Name = name;
    option.ValueName = valueName;
    option.InGroup = Group::Output;
    option.Does = Effect::Output;
    option.Mode = mode;
    option.Help = help;
    return option;
}

// The base that every other builder starts from. Rows built here directly have no short name.
constexpr OptionSpec ValueOption(std::string_view name, std::string_view valueName, Group group,
                                 Effect effect, std::string_view help) {
    OptionSpec option;
    option.Name = name;
    option.ValueName = valueName;
    option.InGroup = group;
    option.Does = effect;
    option.Help = help;
    return option;
}

constexpr OptionSpec NumberOption(std::string_view name, int O::*number, int low, int high,
                                  std::string_view help) {
    // Every number option takes N and belongs to the report group. Low and High bound RangedNumber
    // and appear in --help.
    OptionSpec option = ValueOption(name, "N", Group::Report, Effect::Number, help);
    option.Number = number;
    option.Low = low;
    option.High = high;
    return option;
}

constexpr OptionSpec FontOption(std::string_view name, O::FontChoice O::*font,
                                std::string_view help) {
    OptionSpec option = ValueOption(name, "\"FAMILY,POINTS\"", Group::Report, Effect::Font, help);
    option.Font = font;
    return option;
}

// A report switch: `flag` becomes `value`.
constexpr OptionSpec SwitchOption(std::string_view name, bool O::*flag, bool value,
                                  std::string_view help) {
    // The empty value name makes the switch take no value, so "--no-root=x" is refused.
    OptionSpec option = ValueOption(name, {}, Group::Report, Effect::Switch, help);
    option.Flag = flag;
    option.FlagValue = value;
    return option;
}

// A folding rule; `shapesTree`: --csv and --json take it too.
constexpr OptionSpec FoldOption(std::string_view name, std::string_view valueName, Effect effect,
                                bool shapesTree, std::string_view help) {
    // The fold group puts the option in the folding section of --help and makes it a report
    // option.
    OptionSpec option = ValueOption(name, valueName, Group::Fold, effect, help);
    option.ShapesTree = shapesTree;
    return option;
}

// An option of change reports; `shapesTree`: --csv and --json take it too.
constexpr OptionSpec ChangeOption(std::string_view name, std::string_view valueName, Effect effect,
                                  bool shapesTree, std::string_view help) {
    // The change group keeps these options among the report options, so they too are refused with
    // --load and with --export alone.
    OptionSpec option = ValueOption(name, valueName, Group::Change, effect, help);
    option.ShapesTree = shapesTree;
    return option;
}

constexpr int MaxLevels = 999999;

// An option of how the scan counts; every output takes it.
constexpr OptionSpec CountingOption(std::string_view name, char shortName,
                                    std::string_view valueName, Effect effect,
                                    std::string_view help) {
    // Counting rows lie outside the report groups, so the report checks pass them by and the tree
    // formats take them as well.
    OptionSpec option = ValueOption(name, valueName, Group::Counting, effect, help);
    option.Short = shortName;
    return option;
}

constexpr OptionSpec CountingSwitch(std::string_view name, char shortName,
                                    bool CountingOptions::*flag, std::string_view help) {
    OptionSpec option = CountingOption(name, shortName, {}, Effect::Counting, help);
    option.CountingFlag = flag;
    return option;
}

constexpr OptionSpec AnswerOption(std::string_view name, char shortName, Effect effect,
                                  std::string_view help) {
    // Group Other gives the row a short-name column in --help.
    OptionSpec option = ValueOption(name, {}, Group::Other, effect, help);
    option.Short = shortName;
    return option;
}

// Every option, in the order of --help. The output options come in the order in which a command
// line with several of them names them in its message; the report options in the order in
// which the first one given is named when they do not apply.
constexpr OptionSpec Options[] = {
    OutputOption("pdf", "FILE", Output::Pdf, "the report as a PDF file of A4 pages"),
    OutputOption("text", {}, Output::Text, "the listing as plain text on standard output"),
    OutputOption("csv", {}, Output::Csv, "the scanned tree as CSV on standard output"),
    OutputOption("json", {}, Output::Json, "the scanned tree as JSON on standard output"),
    OutputOption("save", "FILE", Output::Save, "the report's pages as a page file"),
    OutputOption("print", {}, Output::Print,
                 "the report on the default printer (A4, job \"tarn\")"),
    ValueOption("printer", "NAME", Group::Output, Effect::Printer,
                "with --print: the printer NAME instead of the default"),
    ValueOption("load", "FILE", Group::Output, Effect::Load,
                "take the pages from a saved page file (with --pdf or --print)"),

    ValueOption("export", "FILE", Group::ScanFiles, Effect::Export,
                "also write the whole tree to a scan file (FILE.zst: compressed)"),
    ValueOption("import", "FILE", Group::ScanFiles, Effect::Import,
                "take the tree from a scan file (tarn's, ncdu's or gdu's), no DIR"),

    ValueOption("caption", "TEXT", Group::Report, Effect::Caption, "the report's caption"),
    NumberOption("columns", &O::Columns, 1, 5, "columns per page"),
    NumberOption("tab", &O::Tab, 6, 16, "indentation per level in layout pixels"),
    NumberOption("font-depth", &O::FontDepth, 0, 16, "levels printed in the special font"),
    FontOption("font", &O::NormalFont, "the normal font"),
    FontOption("special-font", &O::SpecialFont, "the font of the top levels"),
    SwitchOption("landscape", &O::Landscape, true, "landscape pages instead of portrait"),
    SwitchOption("no-root", &O::Root, false, "no line for DIR itself"),
    SwitchOption("no-date", &O::Date, false, "no date under the caption"),
    SwitchOption("no-summary", &O::Summary, false, "no overall summary"),
    SwitchOption("no-file-count", &O::FileCount, false, "no file count of each directory"),
    SwitchOption("no-size", &O::Size, false, "no size of each directory"),
    SwitchOption("no-total-files", &O::TotalFiles, false, "no file count of each subtree"),
    SwitchOption("no-total-size", &O::TotalSize, false, "no size of each subtree"),
    SwitchOption("no-subdir-count", &O::SubdirCount, false,
                 "no subdirectory count inside the subtree size"),

    FoldOption("max-depth", "N", Effect::Levels, true,
               "print N levels, the last with the totals below"),
    FoldOption("min-size", "S", Effect::Threshold, false,
               "sum up subdirs under S (bytes, 64k, 100m, 2g, 1t)"),
    FoldOption("sort", "name|size|change", Effect::Order, false,
               "siblings by name, largest subtree or (with --compare) largest change first"),

    // Change reports.
    ChangeOption("compare", "OLD", Effect::Compare, true,
                 "list the changes since the scan file OLD"),
    ChangeOption("min-change", "S", Effect::ChangeThreshold, false,
                 "with --compare: sum up subdirs that changed by less than S"),

    CountingSwitch("one-file-system", 'x', &CountingOptions::OneFileSystem,
                   "skip directories on other file systems than DIR's"),
    CountingOption("exclude", 0, "PATTERN", Effect::Exclude,
                   "leave out what matches the shell PATTERN (repeatable)"),
    CountingOption("exclude-from", 0, "FILE", Effect::ExcludeFrom,
                   "leave out what matches a pattern of FILE, one a line"),
    CountingOption("hard-links", 0, "each|once", Effect::HardLinks,
                   "count a file with several names at each, or once (each)"),
    CountingSwitch("disk-usage", 0, &CountingOptions::DiskUsage,
                   "count allocated blocks instead of apparent sizes"),

    AnswerOption("help", 'h', Effect::Help, "show this help and exit"),
    AnswerOption("version", 0, Effect::Version, "show the version and exit"),
};

// Sizes the arrays of Arguments, one slot per table row.
constexpr std::size_t OptionCount = std::size(Options);

// An argument as a text for messages and for the texts it sets: decoded, with a replacement
// character for each byte that is not part of the encoding.
QString Display(std::string_view bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QString Dashed(const OptionSpec& option) {
    return QStringLiteral("--") + Display(option.Name);
}

// The arguments sorted out: the last value of each option given, and the positional arguments.
struct Arguments {
    std::optional<std::string> Values[OptionCount]; // "" for an option without a value
    std::vector<std::string> Repeated[OptionCount]; // every value given, in order
    std::vector<std::string> Positional;

    // The slot is the row's position in Options, found by pointer difference, so `option` must be
    // an element of that table.
    bool IsSet(const OptionSpec& option) const { return Values[&option - Options].has_value(); }
    // Dereferences without a check. Each caller asks only after IsSet, or for an option that it
    // knows was given.
    const std::string& Value(const OptionSpec& option) const { return *Values[&option - Options]; }
    const std::vector<std::string>& AllValues(const OptionSpec& option) const {
        return Repeated[&option - Options];
    }
};

// Names must match whole, with no abbreviation, so "--col" is an unknown option.
const OptionSpec* FindLong(std::string_view name) {
    for (const OptionSpec& option : Options) {
        if (option.Name == name)
            return &option;
    }
    return nullptr;
}

// Rows with no short name are skipped, so a NUL byte in an argument matches none of them.
const OptionSpec* FindShort(char name) {
    for (const OptionSpec& option : Options) {
        if (option.Short != 0 && option.Short == name)
            return &option;
    }
    return nullptr;
}

QString UnknownOption(std::string_view name) {
    return QStringLiteral("Unknown option '%1'").arg(Display(name));
}

QString MissingValue(std::string_view dashedName) {
    return QStringLiteral("Missing value after '%1'").arg(Display(dashedName));
}

// Sorts the arguments into options and positional arguments, every one as the bytes given.
// Long options take their value as "--name=value" or as the next argument, whatever it holds;
// "-h" style short options may be run together; "--" ends the options; "-" is positional.
// Answers the first problem, or done.
Outcome Split(const std::vector<std::string>& arguments, Arguments& split) {
    // After "--" every argument is positional, even one that starts with a dash.
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // An empty argument, a lone "-" and anything without a leading dash are positional.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            split.Positional.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Takes the next argument whatever it holds, so "--caption --text" sets the caption to
        // "--text" rather than choosing an output.
        const auto takeNext = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        if (argument.starts_with("--")) {
            const std::string_view body = argument.substr(2);
            // Without '=', find answers npos and substr keeps the whole body as the name.
            const std::size_t equals = body.find('=');
            const std::string_view name = body.substr(0, equals);
            const OptionSpec* option = FindLong(name);
            if (option == nullptr)
                return Outcome::Failed(UnknownOption(name));
            // Each occurrence overwrites the slot, so the last value of an option wins; Repeated
            // keeps every value.
            std::optional<std::string>& value = split.Values[option - Options];
            if (!option->TakesValue()) {
                // A switch given a value, as in "--text=x", is an error rather than being ignored.
                if (equals != std::string_view::npos)
                    return Outcome::Failed(
                        QStringLiteral("Unexpected value after '--%1'").arg(Display(name)));
                // The empty string marks a switch as given, which IsSet then sees.
                value = std::string();
            } else if (equals != std::string_view::npos) {
                value = std::string(body.substr(equals + 1));
            } else if (!(value = takeNext())) {
                return Outcome::Failed(MissingValue(argument));
            }
            split.Repeated[option - Options].push_back(*value);
            continue;
        }
        // A cluster of short options is read letter by letter, so "-xh" sets both -x and -h.
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const OptionSpec* option = FindShort(argument[at]);
            if (option == nullptr)
                return Outcome::Failed(UnknownOption(argument.substr(at, 1)));
            std::optional<std::string>& value = split.Values[option - Options];
            if (!option->TakesValue()) {
                value = std::string();
            } else if (at + 1 < argument.size()) {
                value = std::string(argument.substr(at + 1));
                split.Repeated[option - Options].push_back(*value);
                // The break skips the push below, which would otherwise record this value a second
                // time.
                break;
            } else if (!(value = takeNext())) {
                // The message names only the letter that lacks its value, with its dash, not the
                // whole cluster.
                return Outcome::Failed(MissingValue(std::string{'-', argument[at]}));
            }
            split.Repeated[option - Options].push_back(*value);
        }
    }
    return Outcome::Done();
}

// A whole number within [low, high], written as plain digits.
std::optional<int> RangedNumber(std::string_view text, int low, int high) {
    // Only plain digits are taken. A sign, spaces or more than six digits are refused, so
    // "0000001" fails although its value is 1.
    if (text.empty() || text.size() > MaxNumberDigits)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // For --columns the range is 1 to 5: "7" parses to 7 and fails here.
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// "FAMILY,POINTS": the last comma separates the size, so a family may itself hold commas.
std::optional<CommandLineOptions::FontChoice> FontFromText(const QString& text) {
    // For "Serif, Bold,12" the family is "Serif, Bold" and the size is 12.
    const qsizetype comma = text.lastIndexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    const QString family = text.left(comma).trimmed();
    bool ok = false;
    const double points = text.mid(comma + 1).trimmed().toDouble(&ok);
    // Besides an empty family or an unreadable size, non-finite, zero, negative and oversize
    // values are refused: "Serif,0" and "Serif,1001" both fail.
    if (family.isEmpty() || !ok || !std::isfinite(points) || points <= 0 || points > MaxFontPoints)
        return std::nullopt;
    return CommandLineOptions::FontChoice{family, points};
}

// An error answer carries no options, only the message.
CommandLine::Parsed Failure(const QString& message) {
    return {CommandLine::Action::Error, {}, message};
}

// Sets what one report option given says; answers the problem with its value, or done.
Outcome ApplyReportOption(const OptionSpec& option, const std::string& value,
                          CommandLineOptions& options) {
    // Each report effect that has a value is checked and stored here. Every message names the
    // option and quotes the value as decoded.
    switch (option.Does) {
    case Effect::Caption:
        options.Caption = Display(value);
        break;
    case Effect::Number:
        if (const std::optional<int> number = RangedNumber(value, option.Low, option.High)) {
            // The row's member pointer selects the field, so this one case serves every number
            // option.
            options.*option.Number = *number;
            break;
        }
        // The range comes from the row, as in "--columns takes a whole number from 1 to 5, not
        // ...".
        return Outcome::Failed(QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\"")
                                   .arg(Dashed(option))
                                   .arg(option.Low)
                                   .arg(option.High)
                                   .arg(Display(value)));
    case Effect::Font:
        if (const auto font = FontFromText(Display(value))) {
            options.*option.Font = *font;
            break;
        }
        return Outcome::Failed(
            QStringLiteral("%1 takes \"FAMILY,POINTS\" with more than 0 and at most %2 "
                           "points, not \"%3\"")
                .arg(Dashed(option))
                .arg(MaxFontPoints)
                .arg(Display(value)));
    case Effect::Switch:
        // A switch needs no value: it stores its row's FlagValue, so --no-root sets Root to false.
        options.*option.Flag = option.FlagValue;
        break;
    case Effect::Levels:
        if (const std::optional<int> levels = RangedNumber(value, 1, MaxLevels)) {
            // Levels share RangedNumber's six-digit cap, so the highest level accepted is
            // MaxLevels.
            options.Fold.MaxLevels = *levels;
            break;
        }
        return Outcome::Failed(QStringLiteral("%1 takes a whole number from 1 to %2, not \"%3\"")
                                   .arg(Dashed(option))
                                   .arg(MaxLevels)
                                   .arg(Display(value)));
    case Effect::Threshold:
    case Effect::ChangeThreshold:
        // Both thresholds use the same size parser; the effect alone picks which folding field
        // receives the bytes.
        if (const std::optional<std::int64_t> bytes = ParseSizeThreshold(value)) {
            (option.Does == Effect::Threshold ? options.Fold.MinSize : options.Fold.MinChange) =
                *bytes;
            break;
        }
        return Outcome::Failed(
            QStringLiteral("%1 takes a size in bytes, or a number with the suffix k, m, g or "
                           "t (100m), not \"%2\"")
                .arg(Dashed(option), Display(value)));
    case Effect::Order:
        // Only the exact words are taken, so "Size" is refused.
        if (value == "name" || value == "size" || value == "change") {
            options.Fold.SiblingOrder = value == "size"     ? FoldRules::Order::BySize
                                        : value == "change" ? FoldRules::Order::ByChange
                                                            : FoldRules::Order::ByName;
            break;
        }
        return Outcome::Failed(
            QStringLiteral("%1 takes \"name\", \"size\" or \"change\", not \"%2\"")
                .arg(Dashed(option), Display(value)));
    case Effect::Compare:
        // An empty OLD, as from "--compare=", is refused here; the file itself is not opened here.
        if (value.empty())
            return Outcome::Failed(QStringLiteral("--compare needs a scan file"));
        options.ComparePath = value;
        break;
    // These effects are read elsewhere or need no value. Listing them keeps every enumerator named
    // in the switch.
    case Effect::Help:
    case Effect::Version:
    case Effect::Output:
    case Effect::Load:
    case Effect::Printer:
    case Effect::Export:
    case Effect::Import:
    case Effect::Counting:
    case Effect::Exclude:
    case Effect::ExcludeFrom:
    case Effect::HardLinks:
        break;
    }
    return Outcome::Done();
}

// The patterns of an exclude file; a file that cannot be read is a bad command line.
Outcome ReadExcludeFile(const std::string& path, std::vector<std::string>& patterns) {
    // The file is read in binary, so the bytes reach ParseFile as they are stored.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (file)
        text << file.rdbuf();
    // A file that cannot be opened fails the first test, and a read error fails the second. An
    // empty file is not a failure.
    if (!file || file.bad())
        return Outcome::Failed(
            QStringLiteral("--exclude-from cannot read \"%1\"").arg(Display(path)));
    for (std::string& pattern : ExcludeMatcher::ParseFile(text.str()))
        patterns.push_back(std::move(pattern));
    return Outcome::Done();
}

// Reads the counting options given, in the table's order; answers the first problem, or done.
Outcome ReadCountingOptions(const Arguments& given, CountingOptions& counting) {
    // Table order, not command-line order, so the --exclude patterns come before those of every
    // --exclude-from file.
    for (const OptionSpec& option : Options) {
        if (option.InGroup != Group::Counting || !given.IsSet(option))
            continue;
        switch (option.Does) {
        case Effect::Counting:
            counting.*option.CountingFlag = true;
            break;
        case Effect::Exclude:
            for (const std::string& pattern : given.AllValues(option)) {
                // An empty pattern, as from "--exclude=", is refused rather than added.
                if (pattern.empty())
                    return Outcome::Failed(QStringLiteral("--exclude needs a pattern"));
                counting.ExcludePatterns.push_back(pattern);
            }
            break;
        case Effect::ExcludeFrom:
            // Each file is read in the order given, and the first that cannot be read ends the
            // parse.
            for (const std::string& path : given.AllValues(option)) {
                if (const Outcome read = ReadExcludeFile(path, counting.ExcludePatterns);
                    !read.Ok())
                    return read;
            }
            break;
        case Effect::HardLinks:
            // Only the last --hard-links value counts, and any word but these two is refused.
            if (given.Value(option) != "each" && given.Value(option) != "once")
                return Outcome::Failed(QStringLiteral("--hard-links takes \"each\" or "
                                                      "\"once\", not \"%1\"")
                                           .arg(Display(given.Value(option))));
            // "each" leaves HardLinksOnce false.
            counting.HardLinksOnce = given.Value(option) == "once";
            break;
        default:
            break;
        }
    }
    return Outcome::Done();
}

// A scan file was counted when it was made: which mount points and patterns it left out cannot
// change afterwards. (Hard links once and disk usage can still apply to an export's files.)
Outcome CheckCountingOfImport(const CommandLineOptions& options) {
    // The check applies only when the tree comes from a scan file.
    if (options.ImportPath.empty())
        return Outcome::Done();
    if (options.Counting.OneFileSystem)
        return Outcome::Failed(QStringLiteral(
            "--one-file-system cannot be used with --import: a scan file keeps the mount points "
            "its scan entered"));
    if (!options.Counting.ExcludePatterns.empty())
        return Outcome::Failed(QStringLiteral(
            "--exclude cannot be used with --import: a scan file keeps what its scan left out"));
    return Outcome::Done();
}

// Table order, so the message names the table's first counting row that was given, not the first
// argument.
const OptionSpec* FirstCountingOption(const Arguments& given) {
    for (const OptionSpec& option : Options) {
        if (option.InGroup == Group::Counting && given.IsSet(option))
            return &option;
    }
    return nullptr;
}

// Reads every report option given, in the table's order (for --csv and --json only those that
// shape the tree too); answers the first problem, or done.
Outcome ReadReportOptions(const Arguments& given, CommandLineOptions& options,
                          bool treeOnly = false) {
    for (const OptionSpec& option : Options) {
        // With treeOnly, rows that do not shape the tree are skipped. Parse has already refused
        // them for --csv and --json before this runs.
        if (!option.ShapesReport() || !given.IsSet(option) || (treeOnly && !option.ShapesTree))
            continue;
        if (const Outcome problem = ApplyReportOption(option, given.Value(option), options);
            !problem.Ok())
            return problem;
    }
    return Outcome::Done();
}

// The first report option given, in the table's order, or nullptr; with `butTree`, the first of
// those that do not shape --csv and --json.
const OptionSpec* FirstReportOption(const Arguments& given, bool butTree = false) {
    // With butTree, rows that also shape the tree are passed over, so --max-depth and --compare
    // never trip the --csv and --json check.
    for (const OptionSpec& option : Options) {
        if (option.ShapesReport() && given.IsSet(option) && !(butTree && option.ShapesTree))
            return &option;
    }
    return nullptr;
}

// The output options given, in the table's order.
std::vector<const OptionSpec*> OutputsGiven(const Arguments& given) {
    // When two outputs are given, the table's first comes first. Parse refuses more than one, and
    // ParseLoad uses the front.
    std::vector<const OptionSpec*> outputs;
    for (const OptionSpec& option : Options) {
        if (option.Does == Effect::Output && given.IsSet(option))
            outputs.push_back(&option);
    }
    return outputs;
}

// The first row with `effect`. Each effect that callers ask for here has exactly one row, so
// callers pass only such effects.
const OptionSpec& OptionDoing(Effect effect) {
    for (const OptionSpec& option : Options) {
        if (option.Does == effect)
            return option;
    }
    Q_UNREACHABLE();
}

// A file name for Qt's file classes, which take texts: only a name that comes back as the same
// bytes names the same file.
bool SurvivesDecoding(const std::string& path) {
    // Decoding turns bytes outside the encoding into replacement characters, which encode to
    // different bytes, so such a name fails the round trip.
    const QByteArray bytes = QByteArray::fromStdString(path);
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

// The file of --pdf, --save or --load, which must name something the file classes can open.
Outcome ReadFilePath(const OptionSpec& option, const Arguments& given, std::string& path) {
    path = given.Value(option);
    // An empty name, as from "--pdf=", is refused before the round trip.
    if (path.empty())
        return Outcome::Failed(Dashed(option) + QStringLiteral(" needs a file name"));
    if (!SurvivesDecoding(path))
        return Outcome::Failed(QStringLiteral("%1 needs a file name in UTF-8, not \"%2\"")
                                   .arg(Dashed(option), Display(path)));
    return Outcome::Done();
}

// Names the six outputs in the table's order.
QString ChooseOneText() {
    return QStringLiteral(
        "choose one output: --pdf FILE, --text, --csv, --json, --save FILE or --print");
}

// --printer, which only --print takes.
Outcome ReadPrinter(const Arguments& given, CommandLineOptions& options) {
    // Parse and ParseLoad both set Mode before this runs, since the check below reads it.
    const OptionSpec& printer = OptionDoing(Effect::Printer);
    if (!given.IsSet(printer))
        return Outcome::Done();
    // ParseLoad sets Mode to Pdf or Print, so --printer with --load and --pdf fails here as well.
    if (options.Mode != Output::Print)
        return Outcome::Failed(QStringLiteral("--printer NAME needs --print"));
    if (given.Value(printer).empty())
        return Outcome::Failed(QStringLiteral("--printer needs a printer name"));
    // The name is kept as decoded text, while the file paths keep their raw bytes.
    options.PrinterName = Display(given.Value(printer));
    return Outcome::Done();
}

CommandLine::Parsed ParseLoad(const Arguments& given,
                              const std::vector<const OptionSpec*>& outputs) {
    // Everything but --load, its one output and --printer is refused, each check in turn with its
    // own message.
    CommandLineOptions options;
    const OptionSpec& load = OptionDoing(Effect::Load);
    if (given.Value(load).empty())
        return Failure(QStringLiteral("--load needs a file name"));
    // Export is checked first, then import, so a command line with both names --export.
    for (const Effect scanFile : {Effect::Export, Effect::Import}) {
        if (given.IsSet(OptionDoing(scanFile)))
            return Failure(QStringLiteral("%1 cannot be used with --load: the saved pages hold no "
                                          "tree")
                               .arg(Dashed(OptionDoing(scanFile))));
    }
    // Exactly one output, and only --pdf or --print, which draw pages.
    const bool pagesOnly = outputs.size() == 1 && (outputs.front()->Mode == Output::Pdf ||
                                                   outputs.front()->Mode == Output::Print);
    if (!pagesOnly)
        return Failure(
            QStringLiteral("--load FILE needs --pdf FILE or --print, and no other output"));
    if (!given.Positional.empty())
        return Failure(QStringLiteral("--load FILE takes no DIR, but \"%1\" was given")
                           .arg(Display(given.Positional.front())));
    // Report options are checked before counting ones, and each lookup names the table's first.
    if (const OptionSpec* option = FirstReportOption(given))
        return Failure(QStringLiteral("%1 cannot be used with --load: the saved pages are final")
                           .arg(Dashed(*option)));
    if (const OptionSpec* option = FirstCountingOption(given))
        return Failure(QStringLiteral("%1 cannot be used with --load: the saved pages are final")
                           .arg(Dashed(*option)));
    options.Mode = outputs.front()->Mode;
    Outcome read = ReadFilePath(load, given, options.LoadPath);
    // A PDF also needs its own file name, which goes through the same check; --print has none.
    if (read.Ok() && options.Mode == Output::Pdf)
        read = ReadFilePath(*outputs.front(), given, options.OutputPath);
    if (read.Ok())
        read = ReadPrinter(given, options);
    if (!read.Ok())
        return Failure(read.Error);
    return {CommandLine::Action::Run, options, {}};
}

// The file of --export or --import: any bytes, since the scan file classes take them as given.
Outcome ReadScanFilePath(const OptionSpec& option, const Arguments& given, std::string& path) {
    // Unlike ReadFilePath there is no round trip here: any non-empty bytes are kept.
    path = given.Value(option);
    if (path.empty())
        return Outcome::Failed(Dashed(option) + QStringLiteral(" needs a file name"));
    return Outcome::Done();
}

// Where the tree comes from: DIR, scanned, or the scan file of --import, never both.
Outcome ReadTreeSource(const Arguments& given, CommandLineOptions& options) {
    const OptionSpec& importOption = OptionDoing(Effect::Import);
    // With --import, DIR must be absent, and the scan file's name becomes the tree source.
    if (given.IsSet(importOption)) {
        if (!given.Positional.empty())
            return Outcome::Failed(
                QStringLiteral("--import FILE takes no DIR, but \"%1\" was given")
                    .arg(Display(given.Positional.front())));
        return ReadScanFilePath(importOption, given, options.ImportPath);
    }
    if (given.Positional.empty())
        return Outcome::Failed(QStringLiteral("missing DIR, the directory to list"));
    // For the arguments "a b" the message quotes b as following a.
    if (given.Positional.size() > 1)
        return Outcome::Failed(
            QStringLiteral("only one DIR can be listed, but \"%1\" follows \"%2\"")
                .arg(Display(given.Positional.at(1)), Display(given.Positional.at(0))));
    // The bytes of DIR are kept as given, with no decoding.
    options.Dir = given.Positional.front();
    return Outcome::Done();
}

// --export FILE, which must not be the file that the other output writes.
Outcome ReadExport(const Arguments& given, const std::vector<const OptionSpec*>& outputs,
                   CommandLineOptions& options) {
    const OptionSpec& exportOption = OptionDoing(Effect::Export);
    if (!given.IsSet(exportOption))
        return Outcome::Done();
    if (const Outcome path = ReadScanFilePath(exportOption, given, options.ExportPath); !path.Ok())
        return path;
    // The two names are compared byte for byte, and only when the output has a file; with --text
    // or --csv OutputPath is empty.
    if (!options.OutputPath.empty() && options.OutputPath == options.ExportPath)
        return Outcome::Failed(
            QStringLiteral("--export and %1 name the same file").arg(Dashed(*outputs.front())));
    return Outcome::Done();
}

// Folding on change needs a change report, and a change report cannot fold on size: a gone
// directory has no new size.
Outcome CheckChangeFolding(const CommandLineOptions& options) {
    const bool compares = !options.ComparePath.empty();
    // Each rule tests the stored value, not whether the option was given, so a threshold that
    // parsed to zero passes.
    if (!compares && options.Fold.MinChange > 0)
        return Outcome::Failed(QStringLiteral("--min-change S needs --compare OLD"));
    if (!compares && options.Fold.SiblingOrder == FoldRules::Order::ByChange)
        return Outcome::Failed(QStringLiteral("--sort change needs --compare OLD"));
    if (compares && options.Fold.MinSize > 0)
        return Outcome::Failed(
            QStringLiteral("--min-size does not apply to --compare: fold on change with "
                           "--min-change"));
    return Outcome::Done();
}

// The defaults that --help names, from a command line's own defaults.
QString DefaultText(const OptionSpec& option) {
    // A default-built CommandLineOptions supplies the values, so --help follows any change to the
    // defaults.
    const CommandLineOptions defaults;
    switch (option.Does) {
    case Effect::Caption:
        return QStringLiteral(" (\"%1\")").arg(defaults.Caption);
    case Effect::Number:
        // Number rows show their range and default, as ", 1 to 5 (D)" for --columns with default
        // D.
        return QStringLiteral(", %1 to %2 (%3)")
            .arg(option.Low)
            .arg(option.High)
            .arg(defaults.*option.Number);
    case Effect::Font: {
        const CommandLineOptions::FontChoice& font = defaults.*option.Font;
        return QStringLiteral(" (\"%1,%2\")").arg(font.Family).arg(font.Points);
    }
    case Effect::Levels:
        // These texts are fixed rather than read from the defaults.
        return QStringLiteral(" (all)");
    case Effect::Threshold:
    case Effect::ChangeThreshold:
        return QStringLiteral(" (none)");
    case Effect::Order:
        return QStringLiteral(" (name)");
    case Effect::Help:
    case Effect::Version:
    case Effect::Output:
    case Effect::Load:
    case Effect::Printer:
    case Effect::Switch:
    case Effect::Export:
    case Effect::Import:
    case Effect::Counting:
    case Effect::Exclude:
    case Effect::ExcludeFrom:
    case Effect::HardLinks:
    case Effect::Compare:
        // Switches, outputs and the rest add nothing after their help text.
        break;
    }
    return {};
}

// One option's lines of --help: its names and value, then its help text from HelpColumn on, on
// a line of its own when the names reach that far.
QString HelpLines(const OptionSpec& option) {
    QString names = QStringLiteral("  ");
    // Only the Other and Counting groups get a short-name column. Its four spaces keep the long
    // names aligned when a row has no short name.
    if (option.InGroup == Group::Other || option.InGroup == Group::Counting)
        names += option.Short != 0 ? QStringLiteral("-%1, ").arg(QLatin1Char(option.Short))
                                   : QStringLiteral("    ");
    names += Dashed(option);
    if (option.TakesValue())
        names += QLatin1Char(' ') + Display(option.ValueName);
    const QString help = Display(option.Help) + DefaultText(option);
    // The names need one space before the help column. Names of 26 characters or fewer share the
    // line with the help text, and longer ones get a line of their own.
    if (static_cast<std::size_t>(names.size()) + 1 > HelpColumn)
        return names + QLatin1Char('\n') + QString(HelpColumn, QLatin1Char(' ')) + help +
               QLatin1Char('\n');
    return names.leftJustified(HelpColumn) + help + QLatin1Char('\n');
}

QString HelpGroup(Group group) {
    // Rows appear in table order within each group.
    QString lines;
    for (const OptionSpec& option : Options) {
        if (option.InGroup == group)
            lines += HelpLines(option);
    }
    return lines;
}

} // namespace

CommandLine::Parsed CommandLine::Parse(const std::vector<std::string>& arguments) {
    // Split must succeed first, so a malformed argument is reported even beside --help.
    Arguments given;
    if (const Outcome split = Split(arguments, given); !split.Ok())
        return Failure(split.Error);
    // After that, --help outranks --version, and both outrank every other check.
    if (given.IsSet(OptionDoing(Effect::Help)))
        return {Action::Help, {}, {}};
    if (given.IsSet(OptionDoing(Effect::Version)))
        return {Action::Version, {}, {}};

    const std::vector<const OptionSpec*> outputs = OutputsGiven(given);
    // --load takes its own path and is checked before the output count.
    if (given.IsSet(OptionDoing(Effect::Load)))
        return ParseLoad(given, outputs);
    const bool exporting = given.IsSet(OptionDoing(Effect::Export));
    // Two outputs, or none without --export, ask the user to choose one.
    if (outputs.size() > 1 || (outputs.empty() && !exporting))
        return Failure(ChooseOneText());

    CommandLineOptions options;
    // --export alone selects the ExportOnly mode; otherwise the one output given sets the mode.
    options.Mode = outputs.empty() ? Output::ExportOnly : outputs.front()->Mode;
    // Only --pdf and --save take a file, which is read here before the printer, the tree source
    // and the export.
    if (!outputs.empty() && outputs.front()->TakesValue()) {
        if (const Outcome path = ReadFilePath(*outputs.front(), given, options.OutputPath);
            !path.Ok())
            return Failure(path.Error);
    }
    if (const Outcome printer = ReadPrinter(given, options); !printer.Ok())
        return Failure(printer.Error);
    if (const Outcome source = ReadTreeSource(given, options); !source.Ok())
        return Failure(source.Error);
    // Runs after the output path is read, since it compares the two files.
    if (const Outcome scanFile = ReadExport(given, outputs, options); !scanFile.Ok())
        return Failure(scanFile.Error);

    // --export alone writes the whole tree, so any report option, folding and change ones
    // included, is refused.
    if (options.Mode == Output::ExportOnly) {
        if (const OptionSpec* option = FirstReportOption(given))
            return Failure(
                QStringLiteral("%1 does not apply to --export alone: it writes the whole tree")
                    .arg(Dashed(*option)));
    }
    // ExportOnly counts as a tree format, so ReadReportOptions below reads only the tree-shaping
    // rows for it.
    const bool treeFormat = options.Mode == Output::Csv || options.Mode == Output::Json ||
                            options.Mode == Output::ExportOnly;
    if (treeFormat && options.Mode != Output::ExportOnly) {
        // --csv and --json refuse the first report option that does not shape the tree, naming the
        // output in the message.
        if (const OptionSpec* option = FirstReportOption(given, true))
            return Failure(QStringLiteral("%1 does not apply to %2: it writes the tree itself")
                               .arg(Dashed(*option), Dashed(*outputs.front())));
    }
    if (const Outcome read = ReadReportOptions(given, options, treeFormat); !read.Ok())
        return Failure(read.Error);
    // Counting options are read for every mode, after the report options.
    if (const Outcome read = ReadCountingOptions(given, options.Counting); !read.Ok())
        return Failure(read.Error);
    // The last two checks run on the finished options, so they see the values as read.
    if (const Outcome imported = CheckCountingOfImport(options); !imported.Ok())
        return Failure(imported.Error);
    if (const Outcome change = CheckChangeFolding(options); !change.Ok())
        return Failure(change.Error);
    return {Action::Run, options, {}};
}

QString CommandLine::VersionText() {
    return QStringLiteral("tarn " TARN_VERSION);
}

// The usage lines and section headings are fixed. Each section's options come from HelpGroup, so a
// new table row appears in --help, in its group's section, without a change here.
QString CommandLine::HelpText() {
    return QStringLiteral("Usage: tarn [OPTIONS] DIR --pdf FILE\n"
                          "       tarn [OPTIONS] DIR --text\n"
                          "       tarn [--max-depth N] DIR --csv | --json\n"
                          "       tarn [OPTIONS] DIR --save FILE\n"
                          "       tarn [OPTIONS] DIR --print [--printer NAME]\n"
                          "       tarn --compare OLD [OPTIONS] DIR OUTPUT\n"
                          "       tarn --compare OLD --import NEW [OPTIONS] OUTPUT\n"
                          "       tarn --load FILE --pdf FILE | --print [--printer NAME]\n"
                          "       tarn DIR --export FILE [OUTPUT]\n"
                          "       tarn --import FILE [OPTIONS] OUTPUT | --export FILE\n"
                          "Lists the directory tree below DIR. Without arguments, tarn opens its "
                          "window.\n"
                          "\n"
                          "Output (exactly one, or none beside --export):\n") +
           HelpGroup(Group::Output) +
           QStringLiteral("\n"
                          "Scan files (one scan, printed anywhere later):\n") +
           HelpGroup(Group::ScanFiles) +
           QStringLiteral("\n"
                          "Report options, defaults as in the window:\n") +
           HelpGroup(Group::Report) +
           QStringLiteral(
               "\n"
               "Folding, for a whole disk on a few pages: the subdirectories under\n"
               "--min-size are summed up in one \"(K more)\" line after their siblings.\n"
               "The report and --text follow all three; --csv and --json take\n"
               "--max-depth alone (rows below it left out, every total intact), as the\n"
               "other two shape only the report.\n") +
           HelpGroup(Group::Fold) +
           QStringLiteral("\n"
                          "Counting, for totals as du counts them (every output; the report and\n"
                          "--text say how they were counted):\n") +
           HelpGroup(Group::Counting) +
           QStringLiteral(
               "\n"
               "Change reports: every directory of DIR's tree (or of --import NEW) and of\n"
               "the scan file OLD, each changed line ended by its subtree's change, [new]\n"
               "or [gone]:\n") +
           HelpGroup(Group::Change) + QStringLiteral("\n") + HelpGroup(Group::Other) +
           QStringLiteral(
               "\n"
               "Directories below DIR that cannot be read are left out of the listing and named\n"
               "on standard error. Exit status: 0 when the output is written (or the job is\n"
               "with the spooler), 1 when DIR cannot be read, a file cannot be loaded or\n"
               "written, or there is no such printer or it refuses the job, 2 for a bad\n"
               "command line.\n"
               "See tarn(1).\n");
}
