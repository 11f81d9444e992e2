#pragma once

#include "TDirEntry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Two trees of the same starting directory matched directory by directory: the roots with each
// other whatever their names, below them the entries of equal name bytes, two siblings of one
// name paired in list order. Every directory of either tree gets one node, numbered in pre-order
// (siblings in name order, the root 0); a node's subtree holds the numbers [i, i + Nodes).
//
// The table holds pointers into both trees and the subtree totals of each side, built without
// recursion, so a tree of any depth compares in the memory of the two trees and this table.
//
// contract: both trees outlive the comparison and stay unchanged meanwhile.
class TreeComparison {
public:
    enum class Status : std::uint8_t { Same, Changed, New, Gone, Unreadable };

    // The totals of one side of a node's subtree, the node's own files included.
    struct Sums {
        std::int64_t Files = 0;
        std::int64_t Bytes = 0;
        std::int64_t Subdirs = 0; // directories below the node on this side, at any depth
    };

    // 64 bytes: the table of a million-directory pair stays within 64 MB.
    struct Node {
        const TDirEntry* New = nullptr; // the directory in the new tree; nullptr when gone
        const TDirEntry* Old = nullptr; // the directory in the old tree; nullptr when new
        std::int64_t NewFiles = 0;      // the new subtree's totals, the node's own included
        std::int64_t NewBytes = 0;
        std::int64_t OldFiles = 0; // the old subtree's
        std::int64_t OldBytes = 0;
        std::uint32_t NewSubdirs = 0; // directories below the node on each side
        std::uint32_t OldSubdirs = 0;
        std::uint32_t Nodes = 1; // nodes in the subtree, this one included
        Status State = Status::Same;

        Sums NewSums() const { return {NewFiles, NewBytes, NewSubdirs}; }
        Sums OldSums() const { return {OldFiles, OldBytes, OldSubdirs}; }
        // The directory whose line the listing prints: the new one, or the old one when gone.
        const TDirEntry& Shown() const { return New != nullptr ? *New : *Old; }
    };

    // The change of one subtree, new minus old.
    struct Change {
        std::int64_t Files = 0;
        std::int64_t Bytes = 0;
        std::int64_t Subdirs = 0;
        bool operator==(const Change&) const = default;
    };

    // `oldUnreadable` and `newUnreadable`: the paths each scan could not read, each starting with
    // that scan's root name as the scan files record them. Either root may be missing (an empty
    // tree); with both missing the comparison has no nodes.
    TreeComparison(const TDirEntry* oldRoot, const TDirEntry* newRoot,
                   const std::vector<std::string>& oldUnreadable = {},
                   const std::vector<std::string>& newUnreadable = {});

    std::size_t Size() const { return Nodes_.size(); }
    const Node& At(std::size_t index) const { return Nodes_[index]; }
    // The changes of the node's subtree: its three totals, new minus old.
    Change ChangeOf(std::size_t index) const;
    // The numbers of the node's children, in name order.
    std::vector<std::size_t> Children(std::size_t index) const;

    // The counts over every node, those below a new or gone one included.
    struct Counts {
        std::int64_t New = 0;
        std::int64_t Gone = 0;
        std::int64_t Changed = 0;
        std::int64_t Unreadable = 0;
    };
    const Counts& StatusCounts() const { return Counts_; }

private:
    void Match(const TDirEntry* oldRoot, const TDirEntry* newRoot);
    void MarkUnreadable(const std::vector<std::string>& paths, bool inOldTree);
    void SetStates();

    std::vector<Node> Nodes_;
    Counts Counts_;
};
