#pragma once

#include "TDirEntry.h"

#include <cstdint>
#include <vector>

// One name of a file that has several (a hard link): where the scan counted it. Only files with
// more than one link are recorded, so a tree without hard links records nothing.
struct LinkedName {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    TDirEntry* Entry = nullptr; // non-owning: the directory that counted this name
    std::int64_t Bytes = 0;     // what that directory counted for it
};

// Takes every name of a file but one off the counts of the directories that counted it, so that
// each file counts once (`--hard-links once`). The name that stays counted is in the directory
// that comes first in pre-order with siblings in byte order of their names (the order of the
// sorted tree), whatever order the workers met the names in, so two scans give the same tree.
// Returns what was taken off, for the scan's running counts.
//
// contract: after the scan, on the sorted tree that holds every entry named; reorders `names`.
SubtreeSums CountLinkedFilesOnce(std::vector<LinkedName>& names);

// True when `a` is listed before `b` in the pre-order of a name-sorted tree (false for a == b).
bool ComesFirstInPreorder(const TDirEntry& a, const TDirEntry& b);
