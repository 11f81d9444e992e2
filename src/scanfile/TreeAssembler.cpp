/*
 * Builds directory entries into owned lists as a reader meets them, linking each one to its list
 * and parent, and checks names and paths. Close sorts one directory's children by name, and PathOf
 * rebuilds a path by walking up the parent links.
 */
#include "TreeAssembler.h"

#include "SortByName.h"

#include <algorithm>
#include <vector>

TDirEntry& TreeAssembler::AddRoot(std::string name) {
    auto root = std::make_unique<TDirEntry>();
    root->Name = std::move(name);
    // Every entry points to the list that holds it; a root has no Parent.
    root->List = &Top_;
    Top_.push_back(std::move(root));
    return *Top_.back();
}

TDirEntry& TreeAssembler::AddChild(TDirEntry& parent, std::string name) {
    // The child list is made on the first child, so a leaf keeps SubDirs null.
    if (!parent.SubDirs)
        parent.SubDirs = std::make_unique<TDirList>();
    auto child = std::make_unique<TDirEntry>();
    child->Name = std::move(name);
    child->List = parent.SubDirs.get();
    child->Parent = &parent;
    parent.SubDirs->push_back(std::move(child));
    return *parent.SubDirs->back();
}

void TreeAssembler::Close(TDirEntry& entry) {
    if (entry.SubDirs)
        SortByName(*entry.SubDirs);
}

const char* TreeAssembler::NameProblem(std::string_view name) {
    if (name.empty())
        return "empty name";
    if (name == "." || name == "..")
        return "name . or ..";
    if (name.size() > NameLimit)
        return "name longer than 4096 bytes";
    if (name.find('/') != std::string_view::npos)
        return "name holds a slash";
    if (name.find('\0') != std::string_view::npos)
        return "name holds a 0 byte";
    return nullptr;
}

const char* TreeAssembler::RootNameProblem(std::string_view name) {
    if (name.empty())
        return "empty";
    if (name.size() > PathLimit)
        return "longer than 65536 bytes";
    if (name.find('\0') != std::string_view::npos)
        return "holds a 0 byte";
    return nullptr;
}

// Example: root "/home", its child "docs" and name "x": the chain reversed gives "/home/", then
// "/home/docs/", then "/home/docs/x". A root "/" gets no second slash. A null parent gives just
// the name.
std::string TreeAssembler::PathOf(const TDirEntry* parent, std::string_view name) {
    std::vector<const TDirEntry*> chain;
    for (; parent != nullptr; parent = parent->Parent)
        chain.push_back(parent);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += (*it)->Name;
        if (path.empty() || path.back() != '/')
            path += '/';
    }
    path += name;
    return path;
}
