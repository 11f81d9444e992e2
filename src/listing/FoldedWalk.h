#pragma once

#include "FoldRules.h"
#include "SubtreeTotals.h"
#include "TDirEntry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One line of a folded listing: a directory's line, or the line that stands for the siblings
// that the size threshold hid.
struct FoldedItem {
    // The directory; nullptr for a "(K more)" line.
    const TDirEntry* Entry = nullptr;
    // The printed level: the entry's depth with the root line on, its depth - 1 with it off (the
    // root printed alone without its line is level 0). A "(K more)" line has its siblings' level.
    int Level = 0;
    // The line sits at the level limit and its entry has subdirectory entries: its totals part is
    // shown even with fewer than two, as the files and bytes below it are on the page here alone.
    bool ShowsTotalsOfHidden = false;
    // The entry's subtree totals (its own included); for a "(K more)" line the sums over the
    // hidden siblings' subtrees, Dirs counting the K siblings and every directory below them.
    std::int64_t Files = 0;
    std::int64_t Bytes = 0;
    std::int64_t Dirs = 0;
    std::int64_t Hidden = 0; // K, for a "(K more)" line
};

// The lines of a folded listing in print order: pre-order, siblings in the rules' order, each
// group of siblings that the threshold hid summed up in one line after the last printed sibling.
// Hidden subtrees and everything below the level limit are never walked: the totals come from one
// pass over the tree (SubtreeTotals), made when the walk is constructed or handed in by a caller
// that keeps it for several walks over the same tree (each pass of a preview).
//
// contract: the tree stays unchanged while the walk lives; handed-in totals are `root`'s.
class FoldedWalk {
public:
    FoldedWalk(const TDirEntry& root, bool withRoot, const FoldRules& rules);
    FoldedWalk(const TDirEntry& root, bool withRoot, const FoldRules& rules,
               std::shared_ptr<const SubtreeTotals> totals);

    // contract: fills `item` with the next line and answers true, or answers false at the end.
    bool Next(FoldedItem& item);

private:
    struct Child {
        const TDirEntry* Entry;
        std::size_t Index;
    };
    // One group of siblings being printed.
    struct Group {
        std::vector<Child> Children;
        std::size_t Next = 0;
        int Level = 0;
        FoldedItem Hidden; // what the threshold hid so far in this group
    };

    void PushChildren(const TDirEntry& entry, std::size_t index, int level);
    bool WithinLevels(int level) const {
        return Rules_.MaxLevels == 0 || level <= Rules_.MaxLevels;
    }
    FoldedItem LineOf(const Child& child, int level) const;

    FoldRules Rules_;
    std::shared_ptr<const SubtreeTotals> TotalsHeld_;
    const SubtreeTotals& Totals_;
    std::vector<Group> Groups_;
    bool RootPending_ = false;
    int RootLevel_ = 0;
    const TDirEntry& Root_;
};
