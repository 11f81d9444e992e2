#pragma once

#include "SubtreeTotals.h"

#include <cstdint>
#include <functional>
#include <string_view>

class TDirEntry;

// One directory as the tree formats (CSV, JSON) write it.
struct TreeRow {
    const TDirEntry& Entry;
    int Depth;             // the root's is 1
    std::string_view Path; // the starting directory as given, "/"-joined with the names below
    const SubtreeTotals::Totals& Totals; // the entry's subtree, its own files and bytes included

    std::int64_t Subdirs() const { return Totals.Entries - 1; } // every directory below
};

// The rows of the tree formats: every directory of `root`'s tree in pre-order, siblings in list
// order, each with its path and its subtree totals. With `maxDepth` above 0, entries deeper than
// it are left out, like du --max-depth; the totals of the rows written still count everything
// below them. The totals come from one pass over the tree, made before the first row; the path is
// kept in one buffer, so memory stays linear in the depth of the tree.
//
// contract: a row and its path are valid during the call to `visit` only.
void ForEachTreeRow(const TDirEntry& root, int maxDepth,
                    const std::function<void(const TreeRow& row)>& visit);
