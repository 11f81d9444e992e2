/*
 * Builds and frees the tree of one scan. BuildTree turns the caller's options into a worker count
 * and counting rules, makes a fresh DirList, opens the normalised start through an enumerator (the
 * POSIX one unless the caller passes another) and hands that reader to ScanTree, which fills the
 * list. ReleaseTree frees the tree with an explicit stack of levels instead of recursion. Root
 * reads index 0 of the list.
 */
#include "DirTree.h"

#include "DirEnumerator.h"
#include "PosixDirEnumerator.h"
#include "ScanControl.h"
#include "ScanCounting.h"
#include "ScanTree.h"

#include <vector>

namespace {

// Frees each entry after its whole subtree, siblings in list order, each list after its
// entries, then the top list itself; without recursion, whatever the depth.
void FreeTree(std::unique_ptr<TDirList>& top) {
    // One list being freed, and the index of its entry that is freed next.
    struct Level {
        TDirList* List;
        std::size_t Next;
    };
    std::vector<Level> levels{{top.get(), 0}};
    while (!levels.empty()) {
        Level& level = levels.back();
        // All entries of this list are gone; its owner is the parent's entry at parent.Next, which
        // was left in place when this level was pushed.
        if (level.Next == level.List->size()) {
            levels.pop_back();
            if (!levels.empty()) { // the list just emptied is a SubDirs of its parent's entry
                Level& parent = levels.back();
                std::unique_ptr<TDirEntry>& owner = (*parent.List)[parent.Next];
                owner->SubDirs.reset();
                owner.reset();
                ++parent.Next;
            }
            continue;
        }
        std::unique_ptr<TDirEntry>& entry = (*level.List)[level.Next];
        // An entry with children waits at Next while its SubDirs is freed first; e.g. root holding
        // directory A holding file f pushes A's list, then f's, frees f, then A, then root.
        if (entry->SubDirs) {
            levels.push_back({entry->SubDirs.get(), 0});
            continue;
        }
        entry.reset();
        ++level.Next;
    }
    // Only the now-empty top list is left, and DirList ends null.
    top.reset();
}

} // namespace

std::string NormaliseStartPath(const std::string& path) {
    if (path.empty() || path.back() == '/')
        return path;
    return path + '/';
}

void DirTree::BuildTree(const std::string& path, unsigned threads, ScanControl* control) {
    PosixDirEnumerator enumerator(Counting.OneFileSystem);
    BuildTree(path, enumerator, threads, control);
}

void DirTree::BuildTree(const std::string& path, DirEnumerator& enumerator, unsigned threads,
                        ScanControl* control) {
    // For example, 4 gives four fixed workers, and 0 lets ScanWorkerCount pick.
    const ScanWorkerCount workers =
        threads == 0 ? ScanWorkerCount::Default() : ScanWorkerCount::Fixed(threads);
    ScanControl unshared; // nobody watches this scan
    const ScanCounting counting(Counting);
    DirList = std::make_unique<TDirList>();
    // OpenStart gets the normalised path ("src" becomes "src/"), while ScanTree gets the path as
    // written.
    ScanTree(enumerator.OpenStart(NormaliseStartPath(path)), *DirList, path, workers,
             control != nullptr ? *control : unshared, counting);
}

void DirTree::ReleaseTree() {
    // FreeTree leaves DirList null, so a second call or the destructor does nothing.
    if (DirList)
        FreeTree(DirList);
}

TDirEntry* DirTree::Root() const {
    return DirList && !DirList->empty() ? DirList->front().get() : nullptr;
}
