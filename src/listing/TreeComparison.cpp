#include "TreeComparison.h"

#include "SaturatingAdd.h"

#include <algorithm>
#include <string_view>

namespace {

// The subdirectory entry at `index` of `entry`, or nullptr past the end or without any.
const TDirEntry* ChildAt(const TDirEntry* entry, std::size_t index) {
    if (entry == nullptr || !entry->SubDirs || index >= entry->SubDirs->size())
        return nullptr;
    return (*entry->SubDirs)[index].get();
}

std::int64_t Difference(std::int64_t now, std::int64_t before) {
    return SaturatingAdd(now, before == INT64_MIN ? INT64_MAX : -before);
}

// A finished child's totals into its parent's, side by side.
void AddChild(TreeComparison::Node& parent, const TreeComparison::Node& child) {
    if (child.New != nullptr) {
        parent.NewFiles = SaturatingAdd(parent.NewFiles, child.NewFiles);
        parent.NewBytes = SaturatingAdd(parent.NewBytes, child.NewBytes);
        parent.NewSubdirs += child.NewSubdirs + 1;
    }
    if (child.Old != nullptr) {
        parent.OldFiles = SaturatingAdd(parent.OldFiles, child.OldFiles);
        parent.OldBytes = SaturatingAdd(parent.OldBytes, child.OldBytes);
        parent.OldSubdirs += child.OldSubdirs + 1;
    }
}

// A node for a directory of either side or both, holding its own files until its children add
// theirs.
TreeComparison::Node NodeOf(const TDirEntry* oldEntry, const TDirEntry* newEntry) {
    TreeComparison::Node node;
    node.New = newEntry;
    node.Old = oldEntry;
    if (newEntry != nullptr) {
        node.NewFiles = newEntry->Files;
        node.NewBytes = newEntry->Bytes;
    }
    if (oldEntry != nullptr) {
        node.OldFiles = oldEntry->Files;
        node.OldBytes = oldEntry->Bytes;
    }
    return node;
}

std::size_t EntriesOf(const TDirEntry* root) {
    return root == nullptr ? 0 : static_cast<std::size_t>(TotalSubdirCount(*root)) + 1;
}

// The path below the root: a recorded path without its root name and the separator after it;
// empty for the root itself, and for a path that does not start with the root name.
std::string_view PathBelowRoot(std::string_view path, std::string_view rootName) {
    if (path.substr(0, rootName.size()) != rootName)
        return {};
    path.remove_prefix(rootName.size());
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    return path;
}

} // namespace

TreeComparison::TreeComparison(const TDirEntry* oldRoot, const TDirEntry* newRoot,
                               const std::vector<std::string>& oldUnreadable,
                               const std::vector<std::string>& newUnreadable) {
    if (oldRoot == nullptr && newRoot == nullptr)
        return;
    Match(oldRoot, newRoot);
    SetStates();
    if (oldRoot != nullptr)
        MarkUnreadable(oldUnreadable, true);
    if (newRoot != nullptr)
        MarkUnreadable(newUnreadable, false);
}

void TreeComparison::Match(const TDirEntry* oldRoot, const TDirEntry* newRoot) {
    // Depth first on an explicit stack: each level merges the two name-ordered lists of a
    // matched pair, one child at a time, so the nodes come out in pre-order; a node's totals are
    // complete when its level is left, and go into its parent's then. The larger tree's count
    // sets the table's size, so the table seldom grows while it is filled.
    Nodes_.reserve(std::max(EntriesOf(oldRoot), EntriesOf(newRoot)));
    struct Level {
        std::size_t Index;
        std::size_t NextOld = 0;
        std::size_t NextNew = 0;
    };
    std::vector<Level> path;
    Nodes_.push_back(NodeOf(oldRoot, newRoot));
    path.push_back({0});
    while (!path.empty()) {
        Level& level = path.back();
        const Node& node = Nodes_[level.Index];
        const TDirEntry* oldChild = ChildAt(node.Old, level.NextOld);
        const TDirEntry* newChild = ChildAt(node.New, level.NextNew);
        if (oldChild == nullptr && newChild == nullptr) {
            const std::size_t done = level.Index;
            Nodes_[done].Nodes = static_cast<std::uint32_t>(Nodes_.size() - done);
            path.pop_back();
            if (!path.empty())
                AddChild(Nodes_[path.back().Index], Nodes_[done]);
            continue;
        }
        int order = 0;
        if (oldChild == nullptr)
            order = 1;
        else if (newChild == nullptr)
            order = -1;
        else
            order = CompareEntryNames(*oldChild, *newChild);
        if (order < 0)
            newChild = nullptr;
        if (order > 0)
            oldChild = nullptr;
        level.NextOld += oldChild != nullptr;
        level.NextNew += newChild != nullptr;
        Nodes_.push_back(
            NodeOf(oldChild, newChild)); // `level` and `node` stay valid: `path` is untouched
        path.push_back({Nodes_.size() - 1});
    }
}

void TreeComparison::SetStates() {
    for (std::size_t i = 0; i < Nodes_.size(); ++i) {
        Node& node = Nodes_[i];
        if (node.Old == nullptr) {
            node.State = Status::New;
            ++Counts_.New;
        } else if (node.New == nullptr) {
            node.State = Status::Gone;
            ++Counts_.Gone;
        } else if (ChangeOf(i) != Change{}) {
            node.State = Status::Changed;
            ++Counts_.Changed;
        }
    }
}

void TreeComparison::MarkUnreadable(const std::vector<std::string>& paths, bool inOldTree) {
    const Node& root = Nodes_.front();
    const std::string& rootName = inOldTree ? root.Old->Name : root.New->Name;
    for (const std::string& recorded : paths) {
        std::string_view rest = PathBelowRoot(recorded, rootName);
        if (rest.empty())
            continue;
        // Down the table one name at a time; the first child of the name is the one meant.
        std::size_t index = 0;
        bool found = true;
        while (found && !rest.empty()) {
            const std::size_t cut = rest.find('/');
            const std::string_view name = rest.substr(0, cut);
            rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
            found = false;
            for (std::size_t child : Children(index)) {
                if (Nodes_[child].Shown().Name == name) {
                    index = child;
                    found = true;
                    break;
                }
            }
        }
        Node& node = Nodes_[index];
        if (!found || node.State == Status::Unreadable)
            continue;
        if (node.State == Status::New)
            --Counts_.New;
        else if (node.State == Status::Gone)
            --Counts_.Gone;
        else if (node.State == Status::Changed)
            --Counts_.Changed;
        node.State = Status::Unreadable;
        ++Counts_.Unreadable;
    }
}

TreeComparison::Change TreeComparison::ChangeOf(std::size_t index) const {
    const Node& node = Nodes_[index];
    return {Difference(node.NewFiles, node.OldFiles), Difference(node.NewBytes, node.OldBytes),
            std::int64_t{node.NewSubdirs} - std::int64_t{node.OldSubdirs}};
}

std::vector<std::size_t> TreeComparison::Children(std::size_t index) const {
    std::vector<std::size_t> children;
    const std::size_t end = index + Nodes_[index].Nodes;
    for (std::size_t child = index + 1; child < end; child += Nodes_[child].Nodes)
        children.push_back(child);
    return children;
}
