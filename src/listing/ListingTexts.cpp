#include "ListingTexts.h"

#include "SizeStr.h"
#include "TDirEntry.h"

#include <QDateTime>
#include <QLocale>

namespace {

constexpr std::uint8_t SummaryDecimals = 3;

std::string ShortDate(const QDate& day) {
    return QLocale::system().toString(day, QLocale::ShortFormat).toStdString();
}

} // namespace

std::string ListingTexts::DateLine(const QDate& day, const std::optional<ScannedOn>& scanned) {
    std::string line = "printed on " + ShortDate(day);
    if (scanned) {
        const qint64 seconds = scanned->Started.time_since_epoch().count();
        line += ", scanned on " + ShortDate(QDateTime::fromSecsSinceEpoch(seconds).date());
        if (!scanned->Host.empty())
            line += " on " + scanned->Host;
    }
    return line;
}

std::string ListingTexts::SizeSummary(const TDirEntry& root, std::string_view decimalSeparator) {
    return "overall: " + SizeStr(TotalSize(root), SummaryDecimals, decimalSeparator);
}

std::string ListingTexts::CountSummary(const TDirEntry& root) {
    const SubtreeSums sums = SubtreeTotalsOf(root);
    return std::to_string(sums.Files) + " files, " + std::to_string(sums.Subdirs) + " subdirs";
}
