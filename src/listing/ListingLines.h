#pragma once

#include "DetailLine.h"
#include "TDirEntry.h"

#include <cstdint>

#include <string>

class ListingLineOptions;
struct FoldedItem;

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

    // The root of the options' tree, whether or not it gets a line; nullptr without a tree.
    TDirEntry* Root() const;

    // contract: `entry` belongs to the options' tree.
    DetailLine Line(const TDirEntry& entry) const;

    // The entry whose line follows `entry`'s, or nullptr after the last line.
    TDirEntry* Next(const TDirEntry& entry) const;

    // The line of one item of a folded walk: an entry's line at its printed level, with its
    // totals taken from the walk and shown at the level limit even below two subdirectory
    // entries; or the line that stands for hidden siblings, named "(K more)" in the normal font,
    // with the totals part of their sums as its figures.
    DetailLine Line(const FoldedItem& item) const;

    // The figures of `entry`'s line: own file count and size, then "total: " with the file
    // count, size and subdirectory count of its subtree where the entry has two or more
    // subdirectory entries and the subtree adds something.
    std::string FiguresText(const TDirEntry& entry) const;

    const std::string& DecimalSeparator() const { return DecimalSeparator_; }
    // Whether the root gets a line, as the options say now.
    bool WithRootLine() const;

private:
    // The figures that CBtfc, CBthd and CBsdc switch on: "total: " with the subtree's file count
    // and size (and subdirectory count inside it), each only where it exceeds the directory's
    // own, so a line whose subtree adds nothing gets none. Empty when nothing is added.
    std::string TotalsText(std::int64_t ownFiles, std::int64_t ownBytes, std::int64_t files,
                           std::int64_t bytes, std::int64_t subdirs) const;

    std::string SizeText(std::int64_t bytes) const;
    std::string OwnFiguresText(const TDirEntry& entry) const;
    DetailLine::FontClass FontOf(int depth) const;

    const ListingLineOptions& Options_;
    std::string DecimalSeparator_;
};
