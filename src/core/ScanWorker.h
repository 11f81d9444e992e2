#pragma once

#include "ScanControl.h"
#include "ScanHandOver.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One thread's share of a scan. It walks the directories it takes depth first on an explicit
// stack: each directory is read to its end, its files counted and its subdirectories' names kept,
// and then the subdirectories are opened one by one. When another worker waits, the worker hands
// it the subdirectory nearest the start that it has not yet entered; once the workers block on
// the device, leaves too, and unopened (the taker does the directory's reads). Nothing recurses,
// and a directory's descriptor is closed as soon as its last subdirectory is open, so neither the
// thread's stack nor the descriptor limit bounds the depth of a tree. Each list is sorted by name
// once it is complete (docs/scan.md).
//
// A worker writes only to entries it creates and to the entry of a directory it takes; it
// appends to the lists of those entries alone. Entries of handed-over directories are created and
// appended by the giver, so no two workers ever append to the same list and no list needs a lock.
//
// Each worker keeps its own counts of what it found and adds them to the ScanControl in batches;
// it stops between two items once the scan is cancelled, and reports each subdirectory it could
// not open or read there. When the hand-over asks for it, the worker adds every 64 directories
// how often its thread blocked meanwhile (ScanSupervisor decides from that whether to add
// workers).
class ScanWorker {
public:
    ScanWorker(ScanHandOver& handOver, ScanControl& control)
        : HandOver_(handOver), Control_(control) {}

    // Takes directories until the scan is over or stopped; a failure (exhausted memory) stops the
    // whole scan through the hand-over, with what was appended still reachable.
    void Run();

    // contract: reads `reader`'s first item; when there is one, appends the directory's entry to
    // `list` and answers true with `dir` ready to walk. A directory that cannot be opened (null)
    // or delivers no first item gets no entry; `error` is then the reader's errno when its first
    // Next failed, else 0.
    static bool ScanDir(std::unique_ptr<DirReader> reader, std::string_view name, TDirEntry* parent,
                        TDirList& list, OpenedDir& dir, int& error);

private:
    // A directory read to its end: its subdirectories' names, each ended by a 0, and the offset of
    // the next one to open.
    struct Frame {
        std::unique_ptr<DirReader> Reader;
        TDirEntry* Entry = nullptr;
        std::string SubdirNames;
        std::size_t SubdirCount = 0;
        std::size_t Next = 0;
        // With exclude patterns that match paths: the directory's path below the start, while
        // its items are shallow enough for one to match (HasPath).
        std::string Path;
        bool HasPath = false;
    };

    void Walk(OpenedDir dir);
    void Push(OpenedDir dir);
    void ProcessFound(const DirItem& item, Frame& frame);
    bool Excluded(const DirItem& item, const std::string& dirPath, bool hasPath) const;
    void CountItem(TDirEntry& counted, TDirEntry& owner, const DirItem& item);
    static bool HasUnopened(const Frame& frame);
    bool EnterNextSubdir(Frame& frame, OpenedDir& dir);
    bool GiveShallowest(std::size_t keep);
    bool GiveUnopened(Frame& frame);
    bool OpenHandedOver(OpenedDir& dir);
    void OfferWhileReading(Frame& frame);
    void CountSplitOff(OpenedDir& share);
    void PopFinished(Frame& frame);
    bool Stopping();
    void SortAndReleaseFrames();
    void ReleaseFrames();
    void AddGrowth(const TDirEntry& entry, std::int64_t& files, std::int64_t& bytes);
    void FlushCountsWhenDue();
    void FlushCounts();
    void StartBlockingSample();
    void CountDirForBlocking();
    void AddBlockingSample();

    static constexpr std::size_t KeepWhileWalking = 2;
    static constexpr std::size_t KeepWhileReading = 1;
    static constexpr std::size_t KeepWhileWalkingSpread = 0; // leaves go too, unopened
    // Counts reach the ScanControl after each directory once this many are pending or this long
    // has passed, and within a directory every ItemsPerFlush items.
    static constexpr std::int64_t CountsPerFlush = 1024;
    static constexpr std::chrono::milliseconds FlushInterval{20};
    static constexpr std::uint32_t ItemsPerFlush = 4096;
    // A getrusage per this many directories: rare enough to cost nothing measurable.
    static constexpr std::int64_t DirsPerBlockingSample = 64;

    ScanHandOver& HandOver_;
    ScanControl& Control_;
    std::vector<Frame> Frames_; // reused from directory to directory: [0, Depth_) are live
    std::size_t Depth_ = 0;
    std::size_t Shallowest_ = 0;    // no frame below it has a subdirectory left to open
    ScanControl::Counts Uncounted_; // found here and not yet added to Control_
    std::chrono::steady_clock::time_point LastFlush_ = std::chrono::steady_clock::now();
    std::int64_t DirsSinceSample_ = 0;
    std::int64_t SwitchesAtSample_ = 0;   // this thread's voluntary context switches then
    std::vector<LinkedName> LinkedNames_; // `--hard-links once`: handed over when the worker stops
};
