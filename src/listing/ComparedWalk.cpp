/*
 * Walks a TreeComparison's nodes in print order, pre-order from node 0, without recursion: a stack
 * of groups, each holding one node's children in display order and the position of the next one to
 * give. Next gives the pending root line, or the next shown child of the top group, pushing that
 * child's group when it has children within the level limit. Once a group's children are used up
 * it gives one line summing its hidden children, then pops. A child whose byte change is below
 * MinChange is hidden, and its subtree is neither walked nor shown.
 */
#include "ComparedWalk.h"

#include "SaturatingAdd.h"

#include <algorithm>

namespace {

std::int64_t Magnitude(std::int64_t value) {
    // INT64_MIN has no positive counterpart, so it maps to INT64_MAX instead of overflowing.
    return value == INT64_MIN ? INT64_MAX : (value < 0 ? -value : value);
}

// The totals a node's line shows: the new side's, or the old side's for a gone directory.
TreeComparison::Sums ShownSums(const TreeComparison::Node& node) {
    return node.New != nullptr ? node.NewSums() : node.OldSums();
}

} // namespace

ComparedWalk::ComparedWalk(const TreeComparison& comparison, bool withRoot, const FoldRules& rules)
    : Comparison_(comparison), Rules_(rules) {
    // An empty comparison gives no items: Next finds neither a pending root nor a group.
    if (comparison.Size() == 0)
        return;
    // Without its line the root still gets one when it has no children, as in a plain listing.
    if (withRoot || !HasChildren(0)) {
        // With its line the root sits at level 1 and its children at 2; a childless root without
        // one gets level 0.
        RootPending_ = true;
        RootLevel_ = withRoot ? 1 : 0;
    } else {
        PushChildren(0, 1);
    }
}

void ComparedWalk::PushChildren(std::size_t index, int level) {
    Group group;
    group.Level = level;
    group.Children = Comparison_.Children(index);
    // The children are in name order, so a stable sort keeps ties in name order.
    if (Rules_.SiblingOrder == FoldRules::Order::ByChange) {
        std::stable_sort(group.Children.begin(), group.Children.end(),
                         [this](std::size_t a, std::size_t b) {
                             return Magnitude(Comparison_.ChangeOf(a).Bytes) >
                                    Magnitude(Comparison_.ChangeOf(b).Bytes);
                         });
    } else if (Rules_.SiblingOrder == FoldRules::Order::BySize) {
        std::stable_sort(
            group.Children.begin(), group.Children.end(), [this](std::size_t a, std::size_t b) {
                return ShownSums(Comparison_.At(a)).Bytes > ShownSums(Comparison_.At(b)).Bytes;
            });
    }
    Groups_.push_back(std::move(group));
}

bool ComparedWalk::Hides(std::size_t index) const {
    // MinChange 0 hides nothing; with MinChange 1048576 a child that shrank by 524288 bytes is
    // hidden.
    return Rules_.MinChange > 0 && Magnitude(Comparison_.ChangeOf(index).Bytes) < Rules_.MinChange;
}

ComparedItem ComparedWalk::LineOf(std::size_t index, int level) const {
    const TreeComparison::Node& node = Comparison_.At(index);
    const TreeComparison::Sums sums = ShownSums(node);
    ComparedItem line;
    line.Index = index;
    line.Change = Comparison_.ChangeOf(index);
    FoldedItem& item = line.Item;
    item.Entry = &node.Shown();
    item.Level = level;
    // Set at MaxLevels or deeper for an entry with subdirectories; a MaxLevels of 0 sets it never.
    item.ShowsTotalsOfHidden =
        Rules_.MaxLevels > 0 && level >= Rules_.MaxLevels && item.Entry->HasSubDirs();
    item.Files = sums.Files;
    item.Bytes = sums.Bytes;
    item.Dirs = sums.Subdirs;
    return line;
}

void ComparedWalk::AddHidden(ComparedItem& hidden, std::size_t index) const {
    const TreeComparison::Node& node = Comparison_.At(index);
    const TreeComparison::Change change = Comparison_.ChangeOf(index);
    hidden.Item.Hidden += 1;
    // A gone child adds only to the count and the change, as the figures show the new tree; any
    // other adds its files, bytes, and itself with its subdirectories.
    if (node.New != nullptr) {
        hidden.Item.Files = SaturatingAdd(hidden.Item.Files, node.NewFiles);
        hidden.Item.Bytes = SaturatingAdd(hidden.Item.Bytes, node.NewBytes);
        hidden.Item.Dirs += node.NewSubdirs + 1;
    }
    hidden.Change.Files = SaturatingAdd(hidden.Change.Files, change.Files);
    hidden.Change.Bytes = SaturatingAdd(hidden.Change.Bytes, change.Bytes);
    // The child itself counts too: +1 when only new, -1 when only gone, 0 when on both sides; a
    // gone child whose change shows -2 subdirs adds -3.
    hidden.Change.Subdirs += change.Subdirs + (node.New != nullptr) - (node.Old != nullptr);
}

bool ComparedWalk::Next(ComparedItem& item) {
    if (RootPending_) {
        RootPending_ = false;
        item = LineOf(0, RootLevel_);
        // The root's children are pushed after its line is taken, so they follow it.
        if (HasChildren(0) && WithinLevels(RootLevel_ + 1))
            PushChildren(0, RootLevel_ + 1);
        return true;
    }
    while (!Groups_.empty()) {
        Group& group = Groups_.back();
        if (group.Next < group.Children.size()) {
            const std::size_t child = group.Children[group.Next++];
            if (Hides(child)) {
                AddHidden(group.Hidden, child);
                // A hidden child gives no line, so the loop moves on to the next one.
                continue;
            }
            const int level = group.Level;
            item = LineOf(child, level);
            if (HasChildren(child) && WithinLevels(level + 1))
                PushChildren(child, level + 1); // `group` is stale from here
            return true;
        }
        if (group.Hidden.Item.Hidden > 0) {
            item = group.Hidden;
            // The sum line takes the group's level, as a sibling of the lines it stands for.
            item.Item.Level = group.Level;
            group.Hidden.Item.Hidden = 0; // given once; the group ends at the next call
            return true;
        }
        // Popping resumes the parent's group at its next child.
        Groups_.pop_back();
    }
    return false;
}
