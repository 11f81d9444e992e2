#pragma once

#include "SaturatingAdd.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// What a running scan shares with the thread that waits for it: counters of what has been found
// so far, a cancel request, and the directories that could not be read. The workers write it, any
// other thread may read it (or cancel) while they run. Errors are data: the scan counts every
// directory it could not read and keeps the paths of the first few only, so a tree of millions
// of unreadable directories costs no memory here.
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

    static constexpr std::size_t kKeptUnreadable = 20;

    ScanControl() = default;
    ScanControl(const ScanControl&) = delete;
    ScanControl& operator=(const ScanControl&) = delete;

    // Any thread, any time: the counts so far (each counter on its own; they may be a moment
    // apart). Exact once the scan has returned.
    Counts CountsSoFar() const {
        return {dirs_.load(std::memory_order_relaxed), files_.load(std::memory_order_relaxed),
                bytes_.load(std::memory_order_relaxed)};
    }

    // Any thread: asks the workers to stop between two items. The tree built so far stays
    // consistent (every entry in its list, every list sorted) and ReleaseTree frees it.
    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

    // After the scan: how many directories could not be read, and the first kKeptUnreadable of
    // them (which ones, when workers race, is not fixed).
    std::int64_t UnreadableCount() const {
        return unreadableCount_.load(std::memory_order_relaxed);
    }
    std::vector<Unreadable> UnreadableSample() const {
        std::lock_guard lock(mutex_);
        return unreadable_;
    }

    // After the scan (or while it runs): the most workers it ran at once. A scan that waits on the
    // device adds workers (ScanSupervisor); one of cached directories keeps those it started.
    unsigned PeakWorkers() const { return peakWorkers_.load(std::memory_order_relaxed); }
    void NoteWorkers(unsigned workers) {
        unsigned old = peakWorkers_.load(std::memory_order_relaxed);
        while (old < workers &&
               !peakWorkers_.compare_exchange_weak(old, workers, std::memory_order_relaxed)) {
        }
    }

    // For the scan's workers. Each adds its own counts in batches, so that a worker touches these
    // shared counters rarely. They saturate like the tree's own sums, so that the final figures
    // equal the tree's totals whatever the sizes.
    void AddCounts(std::int64_t dirs, std::int64_t files, std::int64_t bytes) {
        AddSaturating(dirs_, dirs);
        AddSaturating(files_, files);
        AddSaturating(bytes_, bytes);
    }
    // contract: called once per unreadable directory; builds the path only when it is kept.
    template <typename PathMaker> void AddUnreadable(int error, PathMaker makePath) {
        if (unreadableCount_.fetch_add(1, std::memory_order_relaxed) >=
            static_cast<std::int64_t>(kKeptUnreadable))
            return;
        std::string path = makePath();
        std::lock_guard lock(mutex_);
        unreadable_.push_back({std::move(path), error});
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

    std::atomic<std::int64_t> dirs_{0};
    std::atomic<std::int64_t> files_{0};
    std::atomic<std::int64_t> bytes_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<std::int64_t> unreadableCount_{0};
    std::atomic<unsigned> peakWorkers_{0};
    mutable std::mutex mutex_;
    std::vector<Unreadable> unreadable_;
};
