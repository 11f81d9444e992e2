#pragma once

#include "DirEnumerator.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// An in-memory directory tree that the scan enumerates like the real one, delivering items in
// the order they were added (after "." and ".."), and that fails on request at a chosen point.
// It counts the readers it opened and released, so a test sees that every one is released. The
// counts and the release order may be updated from several threads (a scan on several workers
// releases a reader on whichever worker drops it last).
class FaultyEnumerator final : public DirEnumerator {
public:
    // Open: the directory cannot be opened. FirstItem: it opens but delivers nothing.
    // AfterItems: it fails after FailAfter items. Release: it reads normally, but releasing it
    // fails (as a close() that reports an I/O error), which the scan has no way to notice.
    // Skip: it is left out on purpose, as a kernel file system below the start (no error).
    // The failures of Open, FirstItem and AfterItems carry Error (an errno value), or by default
    // EACCES for Open and EIO for the others.
    enum class Fault { None, Open, FirstItem, AfterItems, Release, Skip };

    struct Node {
        struct Item {
            std::string Name;
            bool IsDir = false;
            std::int64_t Size = 0;
            std::unique_ptr<Node> Child;
            std::uint64_t Inode = 0; // on device 1; with Links, for counting links once
            std::uint64_t Links = 1;
            std::int64_t Blocks = 0;
        };
        std::vector<Item> Items;
        Fault FaultKind = Fault::None;
        std::size_t FailAfter = 0; // with Fault::AfterItems: items delivered before the failure
        int Error = 0;
        // Its reader lets SplitOffFiles take every file item it has not yet delivered.
        bool SplitsOff = false;

        Node& Dir(const std::string& name);
        Node& File(const std::string& name, std::int64_t size);
        // A file of `links` names, `inode` on device 1, with `blocks` of 512 bytes allocated.
        Node& Linked(const std::string& name, std::int64_t size, std::uint64_t inode,
                     std::uint64_t links, std::int64_t blocks = 0);
        Node& Fail(Fault fault, std::size_t after = 0, int error = 0);
    };

    Node Start;                        // the starting directory
    std::string StartPath = "/start/"; // the only path OpenStart accepts
    std::atomic<int> Opened = 0;
    std::atomic<int> Released = 0;
    std::atomic<int> ReleaseFailures = 0; // releases of readers of a Fault::Release directory
    std::atomic<int> SplitOffs = 0;       // readers that SplitOffFiles made
    std::atomic<int> Shares = 0;          // readers that ShareForOpening made
    std::atomic<int> SharesReleased = 0;

    // Called at the start of every Next of a directory's reader, on the scan's thread, with the
    // directory's "/"-joined path below the start ("" for the start) and the number of items it
    // has delivered so far: a test makes the scan slow, or blocks it, here. Set before the scan.
    std::function<void(const std::string& path, std::size_t delivered)> OnNext;

    std::unique_ptr<DirReader> OpenStart(const std::string& path) override;
    std::unique_ptr<DirReader> Open(const Node& node, std::string path);

    // "/"-joined paths, in the order the readers were released.
    std::vector<std::string> ReleaseOrder() const;
    void RecordRelease(const Node& node, std::string path);

private:
    mutable std::mutex ReleaseMutex_;
    std::vector<std::string> ReleaseOrder_;
};
