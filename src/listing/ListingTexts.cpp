/*
 * Builds the fixed texts around the listing from the whole tree's totals and the system locale.
 */
#include "ListingTexts.h"

#include "SizeStr.h"
#include "TDirEntry.h"

#include <QLocale>

namespace {

// The overall size line shows at most this many decimals.
constexpr std::uint8_t SummaryDecimals = 3;

} // namespace

std::string ListingTexts::DateLine(const QDate& day) {
    return "printed on " + QLocale::system().toString(day, QLocale::ShortFormat).toStdString();
}

std::string ListingTexts::SizeSummary(const TDirEntry& root, std::string_view decimalSeparator) {
    return "overall: " + SizeStr(TotalSize(root), SummaryDecimals, decimalSeparator);
}

std::string ListingTexts::CountSummary(const TDirEntry& root) {
    const SubtreeSums sums = SubtreeTotalsOf(root);
    // The words stay plural for every count, one included.
    return std::to_string(sums.Files) + " files, " + std::to_string(sums.Subdirs) + " subdirs";
}
