#include "ScanTree.h"

#include "ScanControl.h"
#include "ScanCounting.h"
#include "ScanHandOver.h"
#include "ScanSupervisor.h"
#include "ScanWorker.h"

#include <algorithm>
#include <thread>
#include <unordered_set>

namespace {

constexpr unsigned MostWorkersWhenBlocking = 16;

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

// The names of a file after the first in pre-order come off the tree, and off the counts.
void CountLinkedOnce(ScanHandOver& handOver, ScanControl& control) {
    std::vector<LinkedName> names = handOver.TakeLinkedNames();
    if (names.empty())
        return;
    const SubtreeSums removed = CountLinkedFilesOnce(names);
    control.AddCounts(0, -removed.Files, -removed.Bytes);
}

void ScanOnCallingThread(OpenedDir& root, ScanControl& control, const ScanCounting& counting) {
    ScanHandOver handOver(1, counting);
    handOver.Give(std::move(root));
    control.NoteWorkers(1);
    ScanWorker(handOver, control).Run();
    handOver.RethrowFailure();
    CountLinkedOnce(handOver, control);
}

void ScanOnWorkerThreads(OpenedDir& root, ScanWorkerCount workers, ScanControl& control,
                         const ScanCounting& counting) {
    ScanHandOver handOver(workers.Start, counting);
    handOver.Give(std::move(root));
    if (workers.SpreadsLeaves)
        handOver.SpreadLeaves();
    try {
        ScanSupervisor(handOver, control, workers).Run();
    } catch (...) {
        RemoveEntries(handOver.EntriesToRemove());
        throw;
    }
    RemoveEntries(handOver.EntriesToRemove());
    handOver.AddSplitOffCounts();
    handOver.RethrowFailure();
    CountLinkedOnce(handOver, control);
}

} // namespace

ScanWorkerCount ScanWorkerCount::Default() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return {cores, std::max(cores, MostWorkersWhenBlocking), false};
}

void ScanTree(std::unique_ptr<DirReader> start, TDirList& top, const std::string& name,
              ScanWorkerCount workers, ScanControl& control) {
    ScanTree(std::move(start), top, name, workers, control, ScanCounting::Plain());
}

void ScanTree(std::unique_ptr<DirReader> start, TDirList& top, const std::string& name,
              ScanWorkerCount workers, ScanControl& control, const ScanCounting& counting) {
    OpenedDir root;
    int error = 0; // the start's failure is the caller's to report, by the empty top list
    if (!ScanWorker::ScanDir(std::move(start), name, nullptr, top, root, error))
        return;
    control.AddCounts(1, 0, 0);
    if (workers.Most <= 1)
        ScanOnCallingThread(root, control, counting);
    else
        ScanOnWorkerThreads(root, workers, control, counting);
}
