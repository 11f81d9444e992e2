#pragma once

#include <QDate>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class TDirEntry;

// The texts around the listing's lines that stay fixed for a whole run, in UTF-8: the date line
// under the caption and the two summary lines. The report's labels and the plain text listing
// both take them from here.
class ListingTexts {
public:
    ListingTexts() = delete;

    // Where a tree read from a scan file was scanned: when its scan started and, when the file
    // records it, the host (bytes as recorded).
    struct ScannedOn {
        std::chrono::sys_seconds Started;
        std::string Host;
    };

    // "printed on " and `day` in the user's short date format; for a tree from a scan file,
    // then ", scanned on " and the scan's local day in the same format, and " on HOST" when
    // known.
    static std::string DateLine(const QDate& day,
                                const std::optional<ScannedOn>& scanned = std::nullopt);

    // "overall: " and the size of the whole tree with at most 3 decimals.
    static std::string SizeSummary(const TDirEntry& root, std::string_view decimalSeparator);

    // The files and the subdirectories of the whole tree, both words in the plural for any
    // count: "1 files, 0 subdirs".
    static std::string CountSummary(const TDirEntry& root);
};
