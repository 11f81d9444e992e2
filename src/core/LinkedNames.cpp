/*
 * Decides which name of a hard-linked file stays counted. Entries are ordered by their place in
 * the pre-order of the name-sorted tree, found by comparing their chains of parents from the root.
 * CountLinkedFilesOnce groups the recorded names by device and inode, keeps the name whose
 * directory comes first in that order and subtracts every other name from its directory's counts.
 */
#include "LinkedNames.h"

#include <algorithm>
#include <tuple>

namespace {

std::vector<const TDirEntry*> ChainFromRoot(const TDirEntry& e) {
    std::vector<const TDirEntry*> chain;
    // Follows Parent up to the root, so after the reverse the chain starts at the root and ends at
    // e.
    for (const TDirEntry* at = &e; at; at = at->Parent)
        chain.push_back(at);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// Siblings by name; two of the same name (possible in an imported scan) by their place.
bool SiblingComesFirst(const TDirEntry& a, const TDirEntry& b) {
    if (const int order = CompareEntryNames(a, b); order != 0)
        return order < 0;
    // a and b are siblings here, so they share one list; whichever of them appears first in it
    // wins the tie.
    for (const auto& sibling : *a.List) {
        if (sibling.get() == &a)
            return true;
        if (sibling.get() == &b)
            return false;
    }
    return false;
}

} // namespace

bool ComesFirstInPreorder(const TDirEntry& a, const TDirEntry& b) {
    if (&a == &b)
        return false;
    const std::vector<const TDirEntry*> chainA = ChainFromRoot(a);
    const std::vector<const TDirEntry*> chainB = ChainFromRoot(b);
    // The first place the chains differ: [r,x,y] and [r,x,z] part at y and z, siblings under x.
    const auto [atA, atB] =
        std::mismatch(chainA.begin(), chainA.end(), chainB.begin(), chainB.end());
    if (atA == chainA.end())
        return true; // a is an ancestor of b
    // b's chain is a prefix of a's, so b is an ancestor of a and comes first.
    if (atB == chainB.end())
        return false;
    return SiblingComesFirst(**atA, **atB);
}

SubtreeSums CountLinkedFilesOnce(std::vector<LinkedName>& names) {
    SubtreeSums removed;
    // Sorting by (Device, Inode) brings every name of one file next to each other.
    std::sort(names.begin(), names.end(), [](const LinkedName& x, const LinkedName& y) {
        return std::tie(x.Device, x.Inode) < std::tie(y.Device, y.Inode);
    });
    for (auto group = names.begin(); group != names.end();) {
        const auto end = std::find_if(group, names.end(), [&](const LinkedName& name) {
            return name.Device != group->Device || name.Inode != group->Inode;
        });
        // With several names in one directory, min_element returns the first of the equal ones.
        const auto kept =
            std::min_element(group, end, [](const LinkedName& x, const LinkedName& y) {
                return ComesFirstInPreorder(*x.Entry, *y.Entry);
            });
        for (auto name = group; name != end; ++name) {
            if (name == kept)
                continue;
            // Three names of a 100-byte file take 2 files and 200 bytes off, one of each from two
            // directories.
            name->Entry->Files -= 1;
            name->Entry->Bytes -= name->Bytes;
            removed.Files += 1;
            removed.Bytes += name->Bytes;
        }
        group = end;
    }
    return removed;
}
