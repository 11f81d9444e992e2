#pragma once

#include <QDate>

#include <string>
#include <string_view>

class TDirEntry;

// The texts around the listing's lines that stay fixed for a whole run, in UTF-8: the date line
// under the caption and the two summary lines. The report's labels and the plain text listing
// both take them from here.
class ListingTexts {
public:
    ListingTexts() = delete;

    // "printed on " and `day` in the user's short date format.
    static std::string DateLine(const QDate& day);

    // "overall: " and the size of the whole tree with at most 3 decimals.
    static std::string SizeSummary(const TDirEntry& root, std::string_view decimalSeparator);

    // The files and the subdirectories of the whole tree, both words in the plural for any
    // count: "1 files, 0 subdirs".
    static std::string CountSummary(const TDirEntry& root);
};
