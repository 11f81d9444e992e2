#pragma once

#include "DirEnumerator.h"
#include "LinkedNames.h"
#include "ScanCounting.h"
#include "TDirEntry.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

// An opened directory whose entry is already in the tree, with the first item of its enumeration
// read but not yet processed: whichever worker takes it reads the rest and fills the entry.
struct OpenedDir {
    std::unique_ptr<DirReader> Reader;
    TDirEntry* Entry = nullptr;
    DirItem First; // its name stays valid until the next call on Reader
    // Files split off a big directory that its reader is still reading: they are counted for
    // Entry, and First means nothing.
    bool FilesOnly = false;
    // Not yet opened: Reader only opens subdirectories of the parent (DirReader::ShareForOpening),
    // and Entry, already in the parent's list but not yet counted, names the one to open. The
    // taker opens it and reads its first item; when that fails, the entry is taken out of the
    // tree after the workers have stopped (EntriesToRemove), as the giver owns the list.
    bool Unopened = false;
};

// Where the workers of a scan meet: opened directories that busy workers hand to idle ones, the
// end of the scan (nothing pending and every worker waiting), the first failure, and how much the
// workers block (for ScanSupervisor). A busy worker only reads one counter per subdirectory; the
// lock is taken when a worker waits, or when another worker hands it a directory.
class ScanHandOver {
public:
    explicit ScanHandOver(unsigned workers, const ScanCounting& counting = ScanCounting::Plain())
        : Workers_(workers), Counting_(counting) {}

    // How the workers count; the same for the whole scan.
    const ScanCounting& Counting() const { return Counting_; }

    // The names of files with several links that a worker counted (`--hard-links once`), handed
    // in by each worker as it stops, and taken once every worker has stopped.
    void AddLinkedNames(std::vector<LinkedName>& names);
    std::vector<LinkedName> TakeLinkedNames() { return std::move(LinkedNames_); }

    // True while more workers wait than directories are pending for them: a worker that has been
    // given one but has not yet run to take it waits no more, so a busy worker gives one directory
    // per waiting worker, not one per item it reads until that worker runs (each given directory
    // holds a descriptor). A stale answer is harmless: it only moves one directory more or one
    // fewer to the queue.
    bool SomeoneWaits() const { return Hungry_.load(std::memory_order_relaxed); }

    // Queues `dir` for the worker that takes next.
    void Give(OpenedDir dir);

    // contract: false when the scan is over or stopped; otherwise `dir` is the worker's next.
    bool Take(OpenedDir& dir);

    // Files counted for `entry` by another worker than the one that fills it: added once every
    // worker has stopped (AddSplitOffCounts), as that worker may be writing to the entry now.
    void RecordSplitOffCount(TDirEntry& entry, std::int64_t files, std::int64_t bytes);
    void AddSplitOffCounts();

    // Stops the scan (cancelled, or failed with `error`): waiting workers return, busy ones stop
    // at their next directory. Directories given and not yet taken are dropped with the hand-over;
    // their entries stay in the tree as they are.
    void Stop();
    void Fail(std::exception_ptr error);
    bool Stopped() const { return Stopped_.load(std::memory_order_relaxed); }
    void RethrowFailure() const;

    // A worker joins a running scan: counted here before its thread starts, so that the end of
    // the scan (every worker waiting) is never seen while it is on its way. False once the scan
    // is over or stopped: no thread is then to be started. A thread that could not be started
    // after all is taken off the count again (WorkerNotStarted).
    bool AddWorker();
    void WorkerNotStarted();

    // For the thread that waits for the workers: true once the scan is over or stopped, false
    // when `timeout` passed first.
    bool WaitUntilOver(std::chrono::milliseconds timeout);

    // Each worker adds, now and then, the directories it entered and the voluntary context
    // switches (waits for the device, or for a lock) its thread made meanwhile.
    struct Blocking {
        std::int64_t Dirs = 0;
        std::int64_t Switches = 0;
    };
    // Once the workers block, each hands out leaves too, unopened (see OpenedDir::Unopened).
    bool SpreadsLeaves() const { return SpreadsLeaves_.load(std::memory_order_relaxed); }
    void SpreadLeaves() { SpreadsLeaves_.store(true, std::memory_order_relaxed); }

    // Entries of unopened directories that could not be opened or read; after the workers have
    // stopped, also those still pending.
    void RecordUnopenable(TDirEntry& entry);
    std::vector<TDirEntry*> EntriesToRemove();

    bool MeasuresBlocking() const { return MeasuresBlocking_; }
    void SetMeasuresBlocking() { MeasuresBlocking_ = true; }
    void AddBlocking(std::int64_t dirs, std::int64_t switches) {
        BlockedDirs_.fetch_add(dirs, std::memory_order_relaxed);
        Switches_.fetch_add(switches, std::memory_order_relaxed);
    }
    Blocking BlockingSoFar() const {
        return {BlockedDirs_.load(std::memory_order_relaxed),
                Switches_.load(std::memory_order_relaxed)};
    }

private:
    void EndWhenAllWait(); // with Mutex_ held

    unsigned Workers_; // written under Mutex_
    const ScanCounting& Counting_;
    std::vector<LinkedName> LinkedNames_; // under Mutex_
    bool MeasuresBlocking_ = false;       // set before any worker starts
    std::mutex Mutex_;
    std::condition_variable Wake_;
    std::condition_variable OverSignal_; // for WaitUntilOver alone: Wake_ wakes one worker
    std::atomic<bool> SpreadsLeaves_{false};
    std::vector<TDirEntry*> Unopenable_; // under Mutex_
    std::atomic<std::int64_t> BlockedDirs_{0};
    std::atomic<std::int64_t> Switches_{0};
    void UpdateHungry() { Hungry_.store(Waiting_ > Pending_.size(), std::memory_order_relaxed); }

    std::deque<OpenedDir> Pending_; // given and not yet taken, oldest first
    std::size_t Waiting_ = 0;
    std::atomic<bool> Hungry_{false}; // written under Mutex_
    bool Over_ = false;
    std::atomic<bool> Stopped_{false};
    std::exception_ptr Failure_;
    struct SplitOffCount {
        TDirEntry* Entry;
        std::int64_t Files;
        std::int64_t Bytes;
    };
    std::vector<SplitOffCount> SplitOffCounts_;
};
