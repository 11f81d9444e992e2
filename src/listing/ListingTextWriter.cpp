/*
 * Writes the plain text listing: the header texts, then every line the chosen walk gives, indented
 * against the first printed line, then the summary and the notes.
 */
#include "ListingTextWriter.h"

#include "ListingLines.h"
#include "ListingTexts.h"
#include "ListingWalk.h"

#include <QDate>

namespace {

// Writes each line with two spaces per level below the first line's.
class IndentedLines {
public:
    explicit IndentedLines(std::ostream& out) : Out_(out) {}

    // The first line written fixes the top level: with a first line at depth 2, a later line at
    // depth 4 gets four spaces before its name.
    void Write(const DetailLine& line) {
        if (TopDepth_ == 0)
            TopDepth_ = line.Depth;
        Out_ << std::string(2 * static_cast<std::size_t>(line.Depth - TopDepth_), ' ') << line.Name;
        if (!line.Figures.empty())
            Out_ << "  " << line.Figures;
        Out_ << '\n';
    }

private:
    std::ostream& Out_;
    int TopDepth_ = 0;
};

} // namespace

void ListingTextWriter::Write(const ListingLines& lines, const TDirEntry& root, const Texts& texts,
                              std::ostream& out, const FoldRules& rules) {
    out << texts.Caption << '\n';
    if (texts.Date)
        out << ListingTexts::DateLine(QDate::currentDate(), texts.Scanned) << '\n';
    out << '\n';

    IndentedLines indented(out);
    ListingWalk walk(lines, rules);
    for (DetailLine line; walk.Next(line);)
        indented.Write(line);

    out << '\n';
    if (texts.Summary) {
        out << ListingTexts::SizeSummary(root, lines.DecimalSeparator()) << '\n';
        out << ListingTexts::CountSummary(root) << '\n';
    }
    if (!texts.CountingNote.empty())
        out << texts.CountingNote << '\n';
    // The walk's note comes last and is written whether the summary is on or off, so a folded
    // listing always says what it left out.
    if (!walk.Note().empty())
        out << walk.Note() << '\n';
}
