#pragma once

#include "TDirEntry.h"

#include <memory>
#include <string>

class DirReader;
class ScanControl;
struct ScanCounting;

// How many workers a scan runs: it starts Start of them and, while they block on the device,
// adds more up to Most (see ScanSupervisor). Start == Most is a fixed count.
struct ScanWorkerCount {
    unsigned Start = 1;
    unsigned Most = 1;
    // Leaves handed out unopened from the start, as once the workers block (for tests: the
    // supervisor turns this on when it adds workers).
    bool SpreadsLeaves = false;

    static ScanWorkerCount Fixed(unsigned workers) { return {workers, workers, false}; }
    // One worker per core to start with, as a scan of cached directories wants (more workers than
    // cores cost a directory of 200,000 files two to three times the time on two cores), and up
    // to sixteen while they block: a scan that waits on the device keeps one read in flight per
    // worker, and reached the floor of sixteen threads with eight to sixteen workers on two cores.
    static ScanWorkerCount Default();
    bool Adapts() const { return Most > Start; }
};

// The scan behind DirTree::BuildTree (docs/scan.md). With one worker it walks the tree on the
// calling thread; with more, the workers run on threads of their own while the calling thread
// supervises them (ScanSupervisor). Each worker walks depth first and hands a subdirectory over
// only when another worker waits for work (ScanWorker, ScanHandOver). Every list is sorted by
// name by the worker that completes it (the top list holds the root alone), so the tree is the
// same whatever the number of workers and whichever worker reached which directory.
//
// contract: `start` may be null (nothing is scanned). Its readers allow the rest of an
// enumeration, and OpenSubdir once it is over, on another thread than the one that read the
// first item. `control` receives the counts as they grow (equal to the tree's totals on return),
// stops the workers between two items when cancelled (the tree then holds what was found,
// consistent and sorted), and receives every subdirectory that could not be opened or read; the
// start itself is not reported there (the top list stays empty). An exception in a worker
// (exhausted memory) stops the scan and is rethrown here once every worker has stopped; what was
// appended stays reachable.
// `counting` leaves entries out by the exclude patterns and counts by blocks or by inodes
// (`--hard-links once`: the duplicates are taken off the sorted tree and off the control's
// counts once every worker has stopped).
void ScanTree(std::unique_ptr<DirReader> start, TDirList& top, const std::string& name,
              ScanWorkerCount workers, ScanControl& control);
void ScanTree(std::unique_ptr<DirReader> start, TDirList& top, const std::string& name,
              ScanWorkerCount workers, ScanControl& control, const ScanCounting& counting);
