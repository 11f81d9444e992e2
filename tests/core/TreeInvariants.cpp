/*
 * Checks the structural rules of a directory tree and tallies its size, with both walks using an
 * explicit stack of pending lists. InvariantChecker pops one list at a time. It checks that
 * neighbouring names ascend, then checks each entry's back links, name and own counts, and queues
 * the subdirectory list of every entry met for the first time. Each broken rule becomes one
 * message string. CountTree walks the same way, summing entries, files and bytes and keeping the
 * deepest level.
 */
#include "TreeInvariants.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

// Both walks keep their own stack rather than recursing: a hostile tree is thousands of levels
// deep, and the aggregates that the checks call recurse that deep on their own.
struct Pending {
    const TDirList* List;
    const TDirEntry* Parent;
    // The level of the list's entries: the top list is 1, and each SubDirs list is one more than
    // the list holding its parent.
    std::int32_t Depth;
};

// A null parent stands for the top list, so messages read "the list of the top".
std::string NameOf(const TDirEntry* e) {
    return e ? "\"" + e->Name + "\"" : "the top";
}

class InvariantChecker {
public:
    std::vector<std::string> Check(const TDirList& top) {
        // The top list is meant to hold the root alone.
        if (top.size() > 1)
            Broken_.push_back("the top list holds more than the root");
        std::vector<Pending> pending{{&top, nullptr, 1}};
        while (!pending.empty()) {
            const Pending next = pending.back();
            pending.pop_back();
            CheckList(next, pending);
        }
        // The recursive totals run only when a non-null root exists.
        if (!top.empty() && top.front()) {
            const TDirEntry& root = *top.front();
            // Own counts that are never negative add up, saturating, to totals that are not.
            if (TotalFileCount(root) < 0 || TotalSize(root) < 0 || TotalSubdirCount(root) < 0)
                Broken_.push_back("a negative total at the root");
        }
        return std::move(Broken_);
    }

private:
    void CheckList(const Pending& at, std::vector<Pending>& pending) {
        const TDirList& list = *at.List;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const TDirEntry* e = list[i].get();
            if (e == nullptr) {
                Broken_.push_back("a null entry in the list of " + NameOf(at.Parent));
                continue;
            }
            // ">= 0" also reports equal neighbours, so two entries named "a" count as out of
            // order.
            if (i > 0 && list[i - 1] && CompareEntryNames(*list[i - 1], *e) >= 0)
                Broken_.push_back("not in ascending order: " + list[i - 1]->Name + " before " +
                                  e->Name);
            // An entry held twice is not queued again, so a shared subtree or a cycle does not
            // loop forever.
            if (CheckEntry(*e, list, at.Parent) && e->SubDirs)
                pending.push_back({e->SubDirs.get(), e, at.Depth + 1});
        }
    }

    // False when the entry was met before: its subtree is being checked already.
    bool CheckEntry(const TDirEntry& e, const TDirList& holder, const TDirEntry* parent) {
        const std::string name = NameOf(&e);
        // Seen_ is keyed by address, so two distinct entries with the same name both pass here.
        if (!Seen_.insert(&e).second) {
            Broken_.push_back(name + " is held more than once");
            return false;
        }
        if (e.List != &holder)
            Broken_.push_back(name + ": List is not the list that holds it");
        if (e.Parent != parent)
            Broken_.push_back(name + ": Parent is not the entry whose SubDirs holds it");
        // Root entries are exempt, since a root's name is a path such as "/start".
        if (parent != nullptr && (e.Name.empty() || e.Name == "." || e.Name == ".." ||
                                  e.Name.find('/') != std::string::npos))
            Broken_.push_back(name + ": not a bare directory name");
        if (e.Files < 0 || e.Bytes < 0)
            Broken_.push_back(name + ": negative own count");
        return true;
    }

    std::vector<std::string> Broken_;
    std::set<const TDirEntry*> Seen_;
};

} // namespace

std::vector<std::string> BrokenInvariants(const TDirList& top) {
    return InvariantChecker().Check(top);
}

TreeCounts CountTree(const TDirList& top) {
    TreeCounts counts;
    std::vector<Pending> pending{{&top, nullptr, 1}};
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        for (const auto& e : *next.List) {
            ++counts.Dirs;
            counts.Files += e->Files;
            counts.Bytes += e->Bytes;
            // Depth records the level of the deepest list that holds at least one entry.
            counts.Depth = std::max(counts.Depth, next.Depth);
            if (e->SubDirs)
                pending.push_back({e->SubDirs.get(), e.get(), next.Depth + 1});
        }
    }
    return counts;
}
