#pragma once

#include "SaturatingAdd.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

// What a running scan shares with the thread that waits for it: counters of what has been found
// so far, a cancel request, and the directories that could not be read. The workers write it, any
// other thread may read it (or cancel) while they run. Errors are data: the scan counts every
// directory it could not read and by default keeps the paths of the first few only, so a tree of
// millions of unreadable directories costs no memory here; a caller that records them all (a
// scan file) asks for every path.
class ScanControl {
public:
    struct Counts {
        std::int64_t Dirs = 0;  // entries made so far
        std::int64_t Files = 0; // files counted so far
        std::int64_t Bytes = 0; // their bytes
    };

    struct Unreadable {
        std::string Path; // as the scan reached it: the starting path, then the names below it
        int Error = 0;    // the errno value that refused it
    };

    static constexpr std::size_t KeptUnreadable = 20;
    enum class UnreadablePaths : bool { FirstOnly, All };

    // FirstOnly keeps the paths of the first KeptUnreadable unreadable directories, All of every
    // one.
    explicit ScanControl(UnreadablePaths kept = UnreadablePaths::FirstOnly)
        : KeptLimit_(kept == UnreadablePaths::All ? std::numeric_limits<std::int64_t>::max()
                                                  : static_cast<std::int64_t>(KeptUnreadable)) {}
    ScanControl(const ScanControl&) = delete;
    ScanControl& operator=(const ScanControl&) = delete;

    // Any thread, any time: the counts so far (each counter on its own; they may be a moment
    // apart). Exact once the scan has returned.
    Counts CountsSoFar() const {
        return {Dirs_.load(std::memory_order_relaxed), Files_.load(std::memory_order_relaxed),
                Bytes_.load(std::memory_order_relaxed)};
    }

    // Any thread: asks the workers to stop between two items. The tree built so far stays
    // consistent (every entry in its list, every list sorted) and ReleaseTree frees it.
    void Cancel() { Cancelled_.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return Cancelled_.load(std::memory_order_relaxed); }

    // After the scan: how many directories could not be read, and the first KeptUnreadable of
    // them, or all (which ones come first, when workers race, is not fixed).
    std::int64_t UnreadableCount() const {
        return UnreadableCount_.load(std::memory_order_relaxed);
    }
    std::vector<Unreadable> UnreadableSample() const {
        std::lock_guard lock(Mutex_);
        return Unreadable_;
    }

    // After the scan: the directories on another file system that a scan staying on one
    // (`--one-file-system`) left out.
    std::int64_t MountPointsLeft() const {
        return MountPointsLeft_.load(std::memory_order_relaxed);
    }
    void AddMountPointLeft() { MountPointsLeft_.fetch_add(1, std::memory_order_relaxed); }

    // After the scan (or while it runs): the most workers it ran at once. A scan that waits on the
    // device adds workers (ScanSupervisor); one of cached directories keeps those it started.
    unsigned PeakWorkers() const { return PeakWorkers_.load(std::memory_order_relaxed); }
    void NoteWorkers(unsigned workers) {
        unsigned old = PeakWorkers_.load(std::memory_order_relaxed);
        while (old < workers &&
               !PeakWorkers_.compare_exchange_weak(old, workers, std::memory_order_relaxed)) {
        }
    }

    // For the scan's workers. Each adds its own counts in batches, so that a worker touches these
    // shared counters rarely. They saturate like the tree's own sums, so that the final figures
    // equal the tree's totals whatever the sizes.
    void AddCounts(std::int64_t dirs, std::int64_t files, std::int64_t bytes) {
        AddSaturating(Dirs_, dirs);
        AddSaturating(Files_, files);
        AddSaturating(Bytes_, bytes);
    }
    // contract: called once per unreadable directory; builds the path only when it is kept.
    template <typename PathMaker> void AddUnreadable(int error, PathMaker makePath) {
        if (UnreadableCount_.fetch_add(1, std::memory_order_relaxed) >= KeptLimit_)
            return;
        std::string path = makePath();
        std::lock_guard lock(Mutex_);
        Unreadable_.push_back({std::move(path), error});
    }

private:
    static void AddSaturating(std::atomic<std::int64_t>& counter, std::int64_t amount) {
        if (amount == 0)
            return;
        std::int64_t old = counter.load(std::memory_order_relaxed);
        while (!counter.compare_exchange_weak(old, SaturatingAdd(old, amount),
                                              std::memory_order_relaxed)) {
        }
    }

    const std::int64_t KeptLimit_;
    std::atomic<std::int64_t> Dirs_{0};
    std::atomic<std::int64_t> Files_{0};
    std::atomic<std::int64_t> Bytes_{0};
    std::atomic<bool> Cancelled_{false};
    std::atomic<std::int64_t> UnreadableCount_{0};
    std::atomic<unsigned> PeakWorkers_{0};
    std::atomic<std::int64_t> MountPointsLeft_{0};
    mutable std::mutex Mutex_;
    std::vector<Unreadable> Unreadable_;
};
