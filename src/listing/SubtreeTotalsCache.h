#pragma once

#include "SubtreeTotals.h"

#include <memory>

// The subtree totals of one tree, kept by a caller that walks it again and again (each pass of a
// preview) and made anew when the walks move to another tree.
class SubtreeTotalsCache {
public:
    std::shared_ptr<const SubtreeTotals> For(const TDirEntry& root) {
        if (!Totals_ || Root_ != &root) {
            Totals_ = std::make_shared<const SubtreeTotals>(root);
            Root_ = &root;
        }
        return Totals_;
    }

    // A new run's tree may sit where the old one was: it needs its totals made anew.
    void Forget() {
        Totals_.reset();
        Root_ = nullptr;
    }

private:
    std::shared_ptr<const SubtreeTotals> Totals_;
    const TDirEntry* Root_ = nullptr; // not owned: identifies the tree Totals_ belong to
};
