/*
 * Builds the short texts of a change report from a TreeComparison: the bracket that ends a line,
 * the date line, the overall change line and the line naming differing counting options. Sizes are
 * given to SizeStr as magnitudes with their sign written in front, and counts are written in full
 * with a plural "s".
 */
#include "ChangeTexts.h"

#include "SizeStr.h"

#include <QLocale>

namespace {

// How a scan counted, as the report names it: "plain count" when every option is off.
std::string CountingText(const CountingOptions& counting) {
    // Parts come in a fixed order, patterns in their given order: OneFileSystem and DiskUsage
    // together give "one file system, disk usage".
    std::string text;
    const auto add = [&text](const std::string& part) {
        // The first part gets no separator.
        text += text.empty() ? "" : ", ";
        text += part;
    };
    if (counting.OneFileSystem)
        add("one file system");
    for (const std::string& pattern : counting.ExcludePatterns)
        add("excluding " + pattern);
    if (counting.HardLinksOnce)
        add("hard links once");
    if (counting.DiskUsage)
        add("disk usage");
    return text.empty() ? "plain count" : text;
}

// Line brackets show sizes to two decimals, the change line after the summary to three.
constexpr std::uint8_t LineDecimals = 2;
constexpr std::uint8_t SummaryDecimals = 3;

std::string Sign(std::int64_t value) {
    // Zero gets "+".
    return value < 0 ? "-" : "+";
}

std::uint64_t Magnitude(std::int64_t value) {
    // Negating in unsigned arithmetic gives INT64_MIN its magnitude 2^63, which no int64 can hold.
    return value < 0 ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
}

std::string SignedSize(std::int64_t bytes, std::uint8_t decimals, std::string_view separator) {
    const std::uint64_t magnitude = Magnitude(bytes);
    // SizeStr takes an int64, so the magnitude 2^63 of INT64_MIN is passed as INT64_MAX.
    const auto shown = static_cast<std::int64_t>(std::min<std::uint64_t>(magnitude, INT64_MAX));
    return Sign(bytes) + SizeStr(shown, decimals, separator);
}

// "+1 file", "-35 files", "+2 subdirs".
std::string SignedCount(std::int64_t n, const char* noun) {
    std::string text = Sign(n) + std::to_string(Magnitude(n)) + ' ' + noun;
    // Only a magnitude of exactly 1 stays singular: "+0 files", "+1 file", "-2 files".
    if (Magnitude(n) != 1)
        text += 's';
    return text;
}

void AppendSeparated(std::string& text, const std::string& part) {
    if (!text.empty())
        text += ", ";
    text += part;
}

} // namespace

std::string ChangeTexts::ChangeBracket(const TreeComparison::Change& change,
                                       std::string_view decimalSeparator) {
    std::string parts;
    if (change.Bytes != 0)
        AppendSeparated(parts, SignedSize(change.Bytes, LineDecimals, decimalSeparator));
    if (change.Files != 0)
        AppendSeparated(parts, SignedCount(change.Files, "file"));
    if (change.Subdirs != 0)
        AppendSeparated(parts, SignedCount(change.Subdirs, "subdir"));
    // Only a nonempty list of parts is wrapped in brackets.
    return parts.empty() ? parts : '[' + parts + ']';
}

std::string ChangeTexts::NodeBracket(const TreeComparison& comparison, std::size_t index,
                                     std::string_view decimalSeparator) {
    switch (comparison.At(index).State) {
    case TreeComparison::Status::New:
        return "[new]";
    case TreeComparison::Status::Gone:
        return "[gone]";
    case TreeComparison::Status::Unreadable:
        return "[unreadable]";
    case TreeComparison::Status::Changed:
        return ChangeBracket(comparison.ChangeOf(index), decimalSeparator);
    case TreeComparison::Status::Same:
        break;
    }
    // Same, and any value outside the listed states, ends the line with nothing.
    return {};
}

std::string ChangeTexts::DateLine(const QDate& day, const QDate& oldDay) {
    const QLocale locale = QLocale::system();
    return "printed on " + locale.toString(day, QLocale::ShortFormat).toStdString() +
           ", changes since " + locale.toString(oldDay, QLocale::ShortFormat).toStdString();
}

std::string ChangeTexts::ChangeLine(const TreeComparison& comparison,
                                    std::string_view decimalSeparator) {
    const TreeComparison::Counts& counts = comparison.StatusCounts();
    std::string line;
    // Unreadable nodes alone do not count as a change: such a tree reads "no changes, 2
    // unreadable".
    if (counts.New == 0 && counts.Gone == 0 && counts.Changed == 0) {
        line = "no changes";
    } else {
        // The size and file change shown are node 0's, the root's, so they cover the whole tree;
        // an empty comparison shows zero.
        const TreeComparison::Change change =
            comparison.Size() > 0 ? comparison.ChangeOf(0) : TreeComparison::Change{};
        line = SignedSize(change.Bytes, SummaryDecimals, decimalSeparator) + ", " +
               SignedCount(change.Files, "file") + ", " + std::to_string(counts.New) + " new, " +
               std::to_string(counts.Gone) + " gone, " + std::to_string(counts.Changed) +
               " changed directories";
    }
    if (counts.Unreadable > 0)
        line += ", " + std::to_string(counts.Unreadable) + " unreadable";
    return line;
}

std::string ChangeTexts::AcrossCountingLine(const CountingOptions& then,
                                            const CountingOptions& now) {
    // Options that compare equal give an empty text, which the report leaves out.
    if (then == now)
        return {};
    return "compared across counting options: " + CountingText(then) + " then, " +
           CountingText(now) + " now";
}
