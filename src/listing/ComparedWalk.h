#pragma once

#include "FoldRules.h"
#include "FoldedWalk.h"
#include "TreeComparison.h"

#include <cstddef>
#include <vector>

// One line of a comparison's listing: the folded item that the listing stage makes a line of
// (the entry shown, its level and totals, or a "(K more)" line), with the comparison's node and
// the change of the subtree (for "(K more)" the summed change of the hidden siblings).
struct ComparedItem {
    static constexpr std::size_t NoNode = static_cast<std::size_t>(-1);

    FoldedItem Item;
    std::size_t Index = NoNode; // the node; NoNode for a "(K more)" line
    TreeComparison::Change Change;
};

// The lines of a comparison in print order: every node in pre-order, each with its new figures or
// a gone one's old figures. The rules fold as in a plain listing: the level limit, and instead of
// the size threshold the change threshold (siblings whose subtree bytes changed by less than
// MinChange either way are summed up in one line), siblings in name, size or change order.
//
// contract: the comparison outlives the walk.
class ComparedWalk {
public:
    ComparedWalk(const TreeComparison& comparison, bool withRoot, const FoldRules& rules);

    // Fills `item` with the next line and answers true, or answers false at the end.
    bool Next(ComparedItem& item);

private:
    struct Group {
        std::vector<std::size_t> Children;
        std::size_t Next = 0;
        int Level = 0;
        ComparedItem Hidden; // what the threshold hid so far in this group
    };

    void PushChildren(std::size_t index, int level);
    bool WithinLevels(int level) const {
        return Rules_.MaxLevels == 0 || level <= Rules_.MaxLevels;
    }
    bool HasChildren(std::size_t index) const { return Comparison_.At(index).Nodes > 1; }
    bool Hides(std::size_t index) const;
    ComparedItem LineOf(std::size_t index, int level) const;
    void AddHidden(ComparedItem& hidden, std::size_t index) const;

    const TreeComparison& Comparison_;
    FoldRules Rules_;
    std::vector<Group> Groups_;
    bool RootPending_ = false;
    int RootLevel_ = 0;
};
