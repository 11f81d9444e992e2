#pragma once

#include "TDirEntry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The subtree totals of every entry of a tree, from one post-order pass: the listing's own table,
// so that a folded listing never walks a subtree once per line while the entries themselves stay
// free of cached totals.
//
// Entries are numbered in pre-order over the lists as they stand (the root 0); an entry's subtree
// holds the numbers [i, i + Entries). The numbers of an entry's subdirectory entries follow from
// its own (ChildIndexes), so no map from entry to number is needed.
class SubtreeTotals {
public:
    struct Totals {
        std::int64_t Files = 0;   // files in the subtree, the entry's own included
        std::int64_t Bytes = 0;   // their bytes
        std::int64_t Entries = 0; // entries in the subtree, the entry itself included
    };

    explicit SubtreeTotals(const TDirEntry& root);

    const Totals& Of(std::size_t index) const { return Totals_[index]; }
    std::size_t Size() const { return Totals_.size(); }

    // The pre-order numbers of the entries of `entry`'s SubDirs, in list order, given `entry`'s.
    std::vector<std::size_t> ChildIndexes(const TDirEntry& entry, std::size_t index) const;

private:
    std::vector<Totals> Totals_;
};
