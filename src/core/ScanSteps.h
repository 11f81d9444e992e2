#pragma once

#include "DirEnumerator.h"
#include "SaturatingAdd.h"
#include "SortByName.h"
#include "TDirEntry.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The small steps of the scan's workers (ScanWorker), whether one runs on the calling thread or
// several run in parallel, so both build the same tree.

// A directory's entry, not yet in `list`: the caller appends it before processing any item.
inline std::unique_ptr<TDirEntry> NewEntry(std::string_view name, TDirEntry* parent,
                                           TDirList& list) {
    auto entry = std::make_unique<TDirEntry>();
    entry->Name = name;
    entry->Parent = parent;
    entry->List = &list;
    return entry;
}

inline bool IsDotOrDotDot(std::string_view name) {
    return name == "." || name == "..";
}

// Created at the first subdirectory item, before it is scanned, so it stays, empty, when none is
// readable.
inline TDirList& SubDirsOf(TDirEntry& entry) {
    if (!entry.SubDirs)
        entry.SubDirs = std::make_unique<TDirList>();
    return *entry.SubDirs;
}

inline void CountFile(TDirEntry& entry, const DirItem& item) {
    entry.Files = SaturatingAdd(entry.Files, 1);
    entry.Bytes = SaturatingAdd(entry.Bytes, std::max<std::int64_t>(item.Size, 0));
}

// Puts a completed list in name order, the order of discovery leaving no trace, and drops the
// growth slack that its appends left. Each list is sorted once, by the worker that completed it.
inline void SortTree(TDirList& list) {
    SortByName(list);
    list.shrink_to_fit();
}

// The path of the item `name` of the directory of `parent`, as the scan reached it: the starting
// path as given, then the names below it, "/"-joined. Entries store no paths; this one is built
// from the chain of parents, only when it is needed (an unreadable directory to report).
inline std::string ScanPath(const TDirEntry& parent, std::string_view name) {
    std::vector<const std::string*> names;
    for (const TDirEntry* e = &parent; e != nullptr; e = e->Parent)
        names.push_back(&e->Name);
    std::string path;
    const auto append = [&path](std::string_view part) {
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += part;
    };
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        append(**it);
    append(name);
    return path;
}
