#include "ListingTextWriter.h"

#include "FoldedListing.h"
#include "ListingLines.h"
#include "ListingTexts.h"

#include <QDate>

namespace {

// Writes each line with two spaces per level below the first line's.
class IndentedLines {
public:
    explicit IndentedLines(std::ostream& out) : out_(out) {}

    void Write(const DetailLine& line) {
        if (topDepth_ == 0)
            topDepth_ = line.Depth;
        out_ << std::string(2 * static_cast<std::size_t>(line.Depth - topDepth_), ' ') << line.Name;
        if (!line.Figures.empty())
            out_ << "  " << line.Figures;
        out_ << '\n';
    }

private:
    std::ostream& out_;
    int topDepth_ = 0;
};

} // namespace

void ListingTextWriter::Write(const ListingLines& lines, const TDirEntry& root, const Texts& texts,
                              std::ostream& out, const FoldRules& rules) {
    out << texts.Caption << '\n';
    if (texts.Date)
        out << ListingTexts::DateLine(QDate::currentDate()) << '\n';
    out << '\n';

    IndentedLines indented(out);
    if (rules.Folds()) {
        FoldedListing folded(lines, rules);
        for (DetailLine line; folded.Next(line);)
            indented.Write(line);
    } else {
        for (const TDirEntry* entry = lines.First(); entry != nullptr; entry = lines.Next(*entry))
            indented.Write(lines.Line(*entry));
    }

    out << '\n';
    if (texts.Summary) {
        out << ListingTexts::SizeSummary(root, lines.DecimalSeparator()) << '\n';
        out << ListingTexts::CountSummary(root) << '\n';
    }
    if (rules.Folds())
        out << FoldedNote(rules) << '\n';
}
