#include "FoldedWalk.h"

#include "SaturatingAdd.h"

#include <algorithm>

FoldedWalk::FoldedWalk(const TDirEntry& root, bool withRoot, const FoldRules& rules)
    : FoldedWalk(root, withRoot, rules, std::make_shared<const SubtreeTotals>(root)) {}

FoldedWalk::FoldedWalk(const TDirEntry& root, bool withRoot, const FoldRules& rules,
                       std::shared_ptr<const SubtreeTotals> totals)
    : Rules_(rules), TotalsHeld_(std::move(totals)), Totals_(*TotalsHeld_), Root_(root) {
    // Without its line the root still gets one when it has no subdirectory entries, one level
    // above the top printed level, as the unfolded listing does.
    if (withRoot || !root.HasSubDirs()) {
        RootPending_ = true;
        RootLevel_ = withRoot ? 1 : 0;
    } else {
        PushChildren(root, 0, 1);
    }
}

void FoldedWalk::PushChildren(const TDirEntry& entry, std::size_t index, int level) {
    Group group;
    group.Level = level;
    const std::vector<std::size_t> indexes = Totals_.ChildIndexes(entry, index);
    group.Children.reserve(indexes.size());
    for (std::size_t i = 0; i < indexes.size(); ++i)
        group.Children.push_back({(*entry.SubDirs)[i].get(), indexes[i]});
    if (Rules_.SiblingOrder == FoldRules::Order::BySize) {
        // Largest subtree first; the lists are in name order, so a stable sort keeps equal sizes
        // in name order.
        std::stable_sort(group.Children.begin(), group.Children.end(),
                         [this](const Child& a, const Child& b) {
                             return Totals_.Of(a.Index).Bytes > Totals_.Of(b.Index).Bytes;
                         });
    }
    Groups_.push_back(std::move(group));
}

FoldedItem FoldedWalk::LineOf(const Child& child, int level) const {
    const SubtreeTotals::Totals& sums = Totals_.Of(child.Index);
    FoldedItem item;
    item.Entry = child.Entry;
    item.Level = level;
    item.ShowsTotalsOfHidden =
        Rules_.MaxLevels > 0 && level >= Rules_.MaxLevels && child.Entry->HasSubDirs();
    item.Files = sums.Files;
    item.Bytes = sums.Bytes;
    item.Dirs = sums.Entries - 1;
    return item;
}

bool FoldedWalk::Next(FoldedItem& item) {
    if (RootPending_) {
        RootPending_ = false;
        item = LineOf({&Root_, 0}, RootLevel_);
        if (Root_.HasSubDirs() && WithinLevels(RootLevel_ + 1))
            PushChildren(Root_, 0, RootLevel_ + 1);
        return true;
    }
    while (!Groups_.empty()) {
        Group& group = Groups_.back();
        if (group.Next < group.Children.size()) {
            const Child child = group.Children[group.Next++];
            const SubtreeTotals::Totals& sums = Totals_.Of(child.Index);
            if (sums.Bytes < Rules_.MinSize) {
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
        Groups_.pop_back();
    }
    return false;
}
