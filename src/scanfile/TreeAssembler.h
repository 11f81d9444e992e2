#pragma once

#include "TDirEntry.h"

#include <memory>
#include <string>
#include <string_view>

// Builds a tree as a reader meets it, top-down: the root into the top list, then each directory
// into its parent's list. Each list is put in name order when its directory is closed, as the
// scan sorts its lists. The caller owns the top list.
class TreeAssembler {
public:
    static constexpr std::size_t NameLimit = 4096;
    static constexpr std::size_t PathLimit = 65536;

    explicit TreeAssembler(TDirList& top) : Top_(top) {}

    TDirEntry& AddRoot(std::string name);
    TDirEntry& AddChild(TDirEntry& parent, std::string name);
    // Sorts the entry's subdirectories; called once the last of them has been added.
    static void Close(TDirEntry& entry);

    // What is wrong with a name below the root, or nullptr when nothing is.
    static const char* NameProblem(std::string_view name);
    // The same for the root's name or any other path: "empty", "longer than ..." or "holds ...".
    static const char* RootNameProblem(std::string_view name);
    // The path of a directory named `name` in `parent`: the root's name and the names below it.
    static std::string PathOf(const TDirEntry* parent, std::string_view name);

private:
    TDirList& Top_;
};
