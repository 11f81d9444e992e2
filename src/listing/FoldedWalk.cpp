#include "FoldedWalk.h"

#include "SaturatingAdd.h"

#include <algorithm>

FoldedWalk::FoldedWalk(const TDirEntry& root, bool withRoot, const FoldRules& rules)
    : FoldedWalk(root, withRoot, rules, std::make_shared<const SubtreeTotals>(root)) {}

FoldedWalk::FoldedWalk(const TDirEntry& root, bool withRoot, const FoldRules& rules,
                       std::shared_ptr<const SubtreeTotals> totals)
    : rules_(rules), totalsHeld_(std::move(totals)), totals_(*totalsHeld_), root_(root) {
    // Without its line the root still gets one when it has no subdirectory entries, one level
    // above the top printed level, as the unfolded listing does.
    if (withRoot || !root.HasSubDirs()) {
        rootPending_ = true;
        rootLevel_ = withRoot ? 1 : 0;
    } else {
        PushChildren(root, 0, 1);
    }
}

void FoldedWalk::PushChildren(const TDirEntry& entry, std::size_t index, int level) {
    Group group;
    group.Level = level;
    const std::vector<std::size_t> indexes = totals_.ChildIndexes(entry, index);
    group.Children.reserve(indexes.size());
    for (std::size_t i = 0; i < indexes.size(); ++i)
        group.Children.push_back({(*entry.SubDirs)[i].get(), indexes[i]});
    if (rules_.SiblingOrder == FoldRules::Order::BySize) {
        // Largest subtree first; the lists are in name order, so a stable sort keeps equal sizes
        // in name order.
        std::stable_sort(group.Children.begin(), group.Children.end(),
                         [this](const Child& a, const Child& b) {
                             return totals_.Of(a.Index).Bytes > totals_.Of(b.Index).Bytes;
                         });
    }
    groups_.push_back(std::move(group));
}

FoldedItem FoldedWalk::LineOf(const Child& child, int level) const {
    const SubtreeTotals::Totals& sums = totals_.Of(child.Index);
    FoldedItem item;
    item.Entry = child.Entry;
    item.Level = level;
    item.ShowsTotalsOfHidden = rules_.MaxLevels > 0 && level >= rules_.MaxLevels &&
                               child.Entry->HasSubDirs();
    item.Files = sums.Files;
    item.Bytes = sums.Bytes;
    item.Dirs = sums.Entries - 1;
    return item;
}

bool FoldedWalk::Next(FoldedItem& item) {
    if (rootPending_) {
        rootPending_ = false;
        item = LineOf({&root_, 0}, rootLevel_);
        if (root_.HasSubDirs() && WithinLevels(rootLevel_ + 1))
            PushChildren(root_, 0, rootLevel_ + 1);
        return true;
    }
    while (!groups_.empty()) {
        Group& group = groups_.back();
        if (group.Next < group.Children.size()) {
            const Child child = group.Children[group.Next++];
            const SubtreeTotals::Totals& sums = totals_.Of(child.Index);
            if (sums.Bytes < rules_.MinSize) {
                FoldedItem& hidden = group.Hidden;
                hidden.Hidden += 1;
                hidden.Files = SaturatingAdd(hidden.Files, sums.Files);
                hidden.Bytes = SaturatingAdd(hidden.Bytes, sums.Bytes);
                hidden.Dirs += sums.Entries; // the sibling and every directory below it
                continue;
            }
            const int level = group.Level;
            item = LineOf(child, level);
            if (child.Entry->HasSubDirs() && WithinLevels(level + 1))
                PushChildren(*child.Entry, child.Index, level + 1); // `group` is stale from here
            return true;
        }
        if (group.Hidden.Hidden > 0) {
            item = group.Hidden;
            item.Level = group.Level;
            group.Hidden.Hidden = 0; // given once; the group ends at the next call
            return true;
        }
        groups_.pop_back();
    }
    return false;
}
