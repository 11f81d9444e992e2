#include "TreeComparison.h"

#include "SaturatingAdd.h"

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

void AddSums(TreeComparison::Sums& into, const TreeComparison::Sums& part) {
    into.Files = SaturatingAdd(into.Files, part.Files);
    into.Bytes = SaturatingAdd(into.Bytes, part.Bytes);
    into.Subdirs += part.Subdirs + 1;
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
    AddSums();
    SetStates();
    if (oldRoot != nullptr)
        MarkUnreadable(oldUnreadable, true);
    if (newRoot != nullptr)
        MarkUnreadable(newUnreadable, false);
}

void TreeComparison::Match(const TDirEntry* oldRoot, const TDirEntry* newRoot) {
    // Depth first on an explicit stack: each level merges the two name-ordered lists of a
    // matched pair, one child at a time, so the nodes come out in pre-order.
    struct Level {
        std::size_t Index;
        std::size_t NextOld = 0;
        std::size_t NextNew = 0;
    };
    std::vector<Level> path;
    Node root;
    root.New = newRoot;
    root.Old = oldRoot;
    Nodes_.push_back(root);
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
            continue;
        }
        int order = 0;
        if (oldChild == nullptr)
            order = 1;
        else if (newChild == nullptr)
            order = -1;
        else
            order = CompareEntryNames(*oldChild, *newChild);
        Node child;
        child.Parent = static_cast<std::uint32_t>(level.Index);
        if (order <= 0) {
            child.Old = oldChild;
            ++level.NextOld;
        }
        if (order >= 0) {
            child.New = newChild;
            ++level.NextNew;
        }
        Nodes_.push_back(child); // `level` and `node` stay valid: `path` is untouched
        path.push_back({Nodes_.size() - 1});
    }
}

void TreeComparison::AddSums() {
    for (Node& node : Nodes_) {
        if (node.New != nullptr)
            node.NewSums = {node.New->Files, node.New->Bytes, 0};
        if (node.Old != nullptr)
            node.OldSums = {node.Old->Files, node.Old->Bytes, 0};
    }
    // In reverse pre-order every node is finished before its parent takes it in.
    for (std::size_t i = Nodes_.size(); i-- > 1;) {
        const Node& node = Nodes_[i];
        Node& parent = Nodes_[node.Parent];
        if (node.New != nullptr)
            ::AddSums(parent.NewSums, node.NewSums);
        if (node.Old != nullptr)
            ::AddSums(parent.OldSums, node.OldSums);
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
    return {Difference(node.NewSums.Files, node.OldSums.Files),
            Difference(node.NewSums.Bytes, node.OldSums.Bytes),
            node.NewSums.Subdirs - node.OldSums.Subdirs};
}

std::vector<std::size_t> TreeComparison::Children(std::size_t index) const {
    std::vector<std::size_t> children;
    const std::size_t end = index + Nodes_[index].Nodes;
    for (std::size_t child = index + 1; child < end; child += Nodes_[child].Nodes)
        children.push_back(child);
    return children;
}
