#pragma once

#include "CountingOptions.h"
#include "TDirEntry.h"

#include <memory>
#include <string>

class DirEnumerator;
class ScanControl;

// Owns the tree of one listing run, from BuildTree to ReleaseTree.
class DirTree {
public:
    DirTree() = default;
    DirTree(const DirTree&) = delete;
    DirTree& operator=(const DirTree&) = delete;
    ~DirTree() { ReleaseTree(); } // the release never recurses, whatever the depth

    // None before BuildTree and after ReleaseTree; after BuildTree a list holding the root at
    // index 0, or empty when the starting directory cannot be enumerated.
    std::unique_ptr<TDirList> DirList;

    // How the next BuildTree counts; the plain count by default. `OneFileSystem` applies to the
    // real file system only (a caller's enumerator decides what it opens).
    CountingOptions Counting;

    // Scans `path` into a tree whose every list is sorted by name. Reports nothing itself: an
    // unreadable start leaves DirList empty. The scan runs on `threads` workers while the caller
    // waits, or with 1 on the calling thread alone; 0 means ScanWorkerCount::Default(): one per
    // core, more while they wait on the device. The tree is the same either way. Without an
    // enumerator the real file system is read (PosixDirEnumerator).
    // A `control` of the caller's shows the counts while the scan runs (another thread reads
    // them), cancels it (BuildTree then returns a consistent, sorted part of the tree, which
    // ReleaseTree frees like any other) and collects the subdirectories that could not be read.
    void BuildTree(const std::string& path, unsigned threads = 0, ScanControl* control = nullptr);
    void BuildTree(const std::string& path, DirEnumerator& enumerator, unsigned threads = 1,
                   ScanControl* control = nullptr);

    // Frees every entry and list, each entry after its whole subtree. Without a tree: nothing.
    void ReleaseTree();

    // The root, or nullptr when there is no tree or it is empty.
    TDirEntry* Root() const;
};

// The path the scan opens for a starting path: empty stays empty, a trailing "/" stays, any
// other path gets "/" appended.
std::string NormaliseStartPath(const std::string& path);
