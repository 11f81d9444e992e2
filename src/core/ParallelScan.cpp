#include "ParallelScan.h"

#include "ScanControl.h"
#include "ScanHandOver.h"
#include "ScanWorker.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {

void ScanOnCallingThread(OpenedDir& root, DirThreading& threading, ScanControl& control) {
    ScanHandOver handOver(1, threading);
    handOver.Give(root); // one worker: nothing travels, so it cannot be refused
    ScanWorker(handOver, control).Run();
    handOver.RethrowFailure();
}

} // namespace

void ParallelScan(std::unique_ptr<DirReader> start, TDirList& top, const std::string& name,
                  unsigned threads, DirThreading& threading, ScanControl& control) {
    OpenedDir root;
    int error = 0; // the start's failure is the caller's to report, by the empty top list
    if (!ScanWorker::ScanDir(std::move(start), name, nullptr, top, root, error))
        return;
    control.AddCounts(1, 0, 0);
    if (threads <= 1) {
        ScanOnCallingThread(root, threading, control);
        return;
    }
    ScanHandOver handOver(threads, threading);
    if (!handOver.Give(root)) { // its reader cannot leave this thread
        ScanOnCallingThread(root, threading, control);
        return;
    }
    {
        std::vector<std::jthread> workers;
        workers.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            workers.emplace_back([&handOver, &threading, &control] {
                threading.WorkerStarted();
                ScanWorker(handOver, control).Run();
            });
        }
    } // joins
    handOver.AddSplitOffCounts();
    handOver.RethrowFailure();
}
