#pragma once

#include "TDirEntry.h"

#include <utility>
#include <vector>

// Calls visit(entry, depth) for every entry of `root`'s subtree in pre-order, siblings in list
// order, `root` at depth 1: the order of the listing and of SubtreeTotals' numbers. An explicit
// stack instead of recursion, as a tree may be deeper than the thread's stack, and the depth is
// carried along instead of being counted up the parents for every entry. With `maxDepth` above 0,
// entries deeper than it are neither visited nor walked.
template <class Visit> void ForEachInPreorder(const TDirEntry& root, Visit visit, int maxDepth) {
    std::vector<std::pair<const TDirEntry*, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        const auto [entry, depth] = pending.back();
        pending.pop_back();
        visit(*entry, depth);
        if (!entry->SubDirs || depth == maxDepth)
            continue;
        for (auto child = entry->SubDirs->rbegin(); child != entry->SubDirs->rend(); ++child)
            pending.emplace_back(child->get(), depth + 1);
    }
}
