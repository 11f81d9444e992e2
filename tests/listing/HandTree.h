#pragma once

#include "TDirEntry.h"

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

// A tree made by hand, as the scan would leave it, without touching the file system: the root
// alone in the top list, subdirectory entries added in name order.
class HandTree {
public:
    HandTree(std::string rootName, std::int64_t files, std::int64_t bytes) {
        auto root = std::make_unique<TDirEntry>();
        root->Name = std::move(rootName);
        root->Files = files;
        root->Bytes = bytes;
        root->List = &List;
        List.push_back(std::move(root));
    }

    TDirEntry& Root() { return *List.front(); }

    // contract: `name` sorts after every name already added below `parent`.
    static TDirEntry& Add(TDirEntry& parent, std::string name, std::int64_t files = 0,
                          std::int64_t bytes = 0) {
        if (!parent.SubDirs)
            parent.SubDirs = std::make_unique<TDirList>();
        auto entry = std::make_unique<TDirEntry>();
        entry->Name = std::move(name);
        entry->Files = files;
        entry->Bytes = bytes;
        entry->Parent = &parent;
        entry->List = parent.SubDirs.get();
        parent.SubDirs->push_back(std::move(entry));
        return *parent.SubDirs->back();
    }

    TDirList List; // the top list, as DirTree::DirList holds it
};

// The listing's worked example: a start with 2 files of 3000 bytes; docs with 1 file of 1536
// bytes; src with no files and one subdirectory lib holding 3 files of 2048 bytes.
inline void AddWorkedExample(HandTree& tree) {
    HandTree::Add(tree.Root(), "docs", 1, 1536);
    TDirEntry& src = HandTree::Add(tree.Root(), "src");
    HandTree::Add(src, "lib", 3, 2048);
}

// A random tree of up to `dirs` directories, names in sorted order, a quarter of them without
// files or bytes, some with an empty SubDirs list.
inline std::unique_ptr<HandTree> RandomHandTree(std::mt19937& random, int dirs) {
    auto tree = std::make_unique<HandTree>("root", random() % 3, random() % 5000);
    std::vector<TDirEntry*> all{&tree->Root()};
    for (int i = 1; i < dirs; ++i) {
        TDirEntry& parent = *all[random() % all.size()];
        const std::int64_t bytes = random() % 4 == 0 ? 0 : std::int64_t(random() % 100000);
        char name[16];
        std::snprintf(name, sizeof name, "d%05d", i); // appended in ascending name order
        all.push_back(&HandTree::Add(parent, name, bytes == 0 ? 0 : 1 + random() % 9, bytes));
        if (random() % 10 == 0 && !all.back()->SubDirs)
            all.back()->SubDirs = std::make_unique<TDirList>(); // an empty list counts as none
    }
    return tree;
}
