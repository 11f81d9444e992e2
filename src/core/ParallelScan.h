#pragma once

#include "DirThreading.h"
#include "ScanWorkerCount.h"
#include "TDirEntry.h"

#include <memory>
#include <string>

class DirReader;
class ScanControl;

// The scan engine behind DirTree::BuildTree. It scans a tree with several worker threads while
// the calling thread supervises them (ScanSupervisor: with a count that adapts, it adds workers
// while they block on the device), or with one worker on the calling thread. Each worker walks depth
// first on its own explicit stack and hands a subdirectory to the hand-over only when another
// worker waits for work, so the workers share nothing while all of them are busy (see
// ScanWorker). Every list is sorted by name by the worker that completes it (the top list holds
// the root alone), so the tree is the same whichever worker reached which directory, and the same
// whatever the number of workers.
//
// contract: `start` may be null (nothing is scanned). `threading` belongs to the enumerator that
// opened `start`; with the default, the readers must allow the rest of an enumeration, and
// OpenSubdir once it is over, on another thread than the one that read the first item. `control`
// receives the counts as they grow (equal to the tree's totals on return), stops the workers
// between two items when cancelled (the tree then holds what was found, consistent and sorted),
// and receives every subdirectory that could not be opened or read; the start itself is not
// reported there (the top list stays empty). An exception in a worker (exhausted memory) stops
// the scan and is rethrown here once every worker has stopped; what was appended stays
// reachable.
void ParallelScan(std::unique_ptr<DirReader> start, TDirList& top, const std::string& name,
                  ScanWorkerCount workers, DirThreading& threading, ScanControl& control);
// A fixed count of workers.
void ParallelScan(std::unique_ptr<DirReader> start, TDirList& top, const std::string& name,
                  unsigned threads, DirThreading& threading, ScanControl& control);
