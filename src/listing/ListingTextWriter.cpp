#include "ListingTextWriter.h"

#include "ListingLines.h"
#include "ListingTexts.h"

#include <QDate>

void ListingTextWriter::Write(const ListingLines& lines, const TDirEntry& root, const Texts& texts,
                              std::ostream& out) {
    out << texts.Caption << '\n';
    if (texts.Date)
        out << ListingTexts::DateLine(QDate::currentDate()) << '\n';
    out << '\n';

    int topDepth = 0;
    for (const TDirEntry* entry = lines.First(); entry != nullptr; entry = lines.Next(*entry)) {
        const DetailLine line = lines.Line(*entry);
        if (topDepth == 0)
            topDepth = line.Depth;
        out << std::string(2 * static_cast<std::size_t>(line.Depth - topDepth), ' ') << line.Name;
        if (!line.Figures.empty())
            out << "  " << line.Figures;
        out << '\n';
    }

    out << '\n';
    if (texts.Summary) {
        out << ListingTexts::SizeSummary(root, lines.DecimalSeparator()) << '\n';
        out << ListingTexts::CountSummary(root) << '\n';
    }
}
