#pragma once

#include "DetailLine.h"
#include "TDirEntry.h"

#include <string>

class ListingLineOptions;

// The listing as a walk over the tree: the entry it starts with, the detail line of an entry,
// and the entry after it in print order (pre-order). Keeps no state: every option is read
// through `options` when a line or the start is made, so a caller that walks line by line sees
// each change from the next line on.
class ListingLines {
public:
    // `options` is not owned and outlives this object. `decimalSeparator`: the user's, for the
    // size texts.
    ListingLines(const ListingLineOptions& options, std::string decimalSeparator);

    // The root, or with the root's line switched off the root's first subdirectory entry (a root
    // without one keeps its line). nullptr without a tree.
    TDirEntry* First() const;

    // contract: `entry` belongs to the options' tree.
    DetailLine Line(const TDirEntry& entry) const;

    // The entry whose line follows `entry`'s, or nullptr after the last line.
    TDirEntry* Next(const TDirEntry& entry) const;

    // The figures of `entry`'s line: own file count and size, then "total: " with the file
    // count, size and subdirectory count of its subtree where the entry has two or more
    // subdirectory entries and the subtree adds something.
    std::string FiguresText(const TDirEntry& entry) const;

    const std::string& DecimalSeparator() const { return decimalSeparator_; }

private:
    std::string SizeText(std::int64_t bytes) const;

    const ListingLineOptions& options_;
    std::string decimalSeparator_;
};
