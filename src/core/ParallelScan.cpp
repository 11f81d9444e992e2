#include "ParallelScan.h"

#include "ScanControl.h"
#include "ScanHandOver.h"
#include "ScanSupervisor.h"
#include "ScanWorker.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Entries of directories handed over unopened that could not be opened (or were never taken, the
// scan being stopped): each list loses them in one pass, and stays in name order.
void RemoveEntries(const std::vector<TDirEntry*>& entries) {
    if (entries.empty())
        return;
    const std::unordered_set<const TDirEntry*> doomed(entries.begin(), entries.end());
    std::unordered_set<TDirList*> lists;
    for (const TDirEntry* entry : entries)
        lists.insert(entry->List);
    for (TDirList* list : lists) {
        std::erase_if(*list, [&doomed](const std::unique_ptr<TDirEntry>& entry) {
            return doomed.contains(entry.get());
        });
    }
}

void ScanOnCallingThread(OpenedDir& root, DirThreading& threading, ScanControl& control) {
    ScanHandOver handOver(1, threading, false);
    handOver.Give(root); // nothing travels, so it cannot be refused
    control.NoteWorkers(1);
    ScanWorker(handOver, control).Run();
    handOver.RethrowFailure();
}

} // namespace

void ParallelScan(std::unique_ptr<DirReader> start, TDirList& top, const std::string& name,
                  ScanWorkerCount workers, DirThreading& threading, ScanControl& control) {
    OpenedDir root;
    int error = 0; // the start's failure is the caller's to report, by the empty top list
    if (!ScanWorker::ScanDir(std::move(start), name, nullptr, top, root, error))
        return;
    control.AddCounts(1, 0, 0);
    if (workers.Most <= 1) {
        ScanOnCallingThread(root, threading, control);
        return;
    }
    ScanHandOver handOver(workers.Start, threading, true);
    if (!handOver.Give(root)) { // its reader cannot leave this thread
        ScanOnCallingThread(root, threading, control);
        return;
    }
    if (workers.SpreadsLeaves)
        handOver.SpreadLeaves();
    try {
        ScanSupervisor(handOver, threading, control, workers).Run();
    } catch (...) {
        RemoveEntries(handOver.EntriesToRemove());
        throw;
    }
    RemoveEntries(handOver.EntriesToRemove());
    handOver.AddSplitOffCounts();
    handOver.RethrowFailure();
}

void ParallelScan(std::unique_ptr<DirReader> start, TDirList& top, const std::string& name,
                  unsigned threads, DirThreading& threading, ScanControl& control) {
    ParallelScan(std::move(start), top, name, ScanWorkerCount::Fixed(threads), threading, control);
}
