#include "ScanSupervisor.h"

#include "ScanControl.h"
#include "ScanWorker.h"

#include <algorithm>
#include <system_error>

ScanSupervisor::ScanSupervisor(ScanHandOver& handOver, DirThreading& threading,
                               ScanControl& control, ScanWorkerCount count)
    : handOver_(handOver), threading_(threading), control_(control), count_(count) {
    if (count_.Adapts())
        handOver_.SetMeasuresBlocking();
    workers_.reserve(count_.Most); // a growing vector could fail between a count and its thread
}

ScanSupervisor::~ScanSupervisor() {
    JoinAll();
}

void ScanSupervisor::Run() {
    // The hand-over counts the starting workers already: each one that cannot start is taken
    // off the count, so that the others still see the end of the scan.
    for (unsigned i = 0; i < count_.Start; ++i)
        SpawnCounted();
    if (workers_.empty()) {
        handOver_.Stop();
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "no scan worker could be started");
    }
    control_.NoteWorkers(static_cast<unsigned>(workers_.size()));
    if (count_.Adapts())
        Watch();
    JoinAll();
}

void ScanSupervisor::Watch() {
    using Clock = std::chrono::steady_clock;
    ScanHandOver::Blocking last = handOver_.BlockingSoFar();
    Clock::time_point lastAt = Clock::now();
    double rateBeforeGrowth = 0; // directories per second before the last doubling; 0: none
    while (!handOver_.WaitUntilOver(kTick)) {
        const ScanHandOver::Blocking now = handOver_.BlockingSoFar();
        const Clock::time_point nowAt = Clock::now();
        const std::int64_t dirs = now.Dirs - last.Dirs;
        if (dirs < kLeastDirsPerLook)
            continue; // one big directory, or a slow start: look again later, over a longer span
        const double seconds = std::chrono::duration<double>(nowAt - lastAt).count();
        const double rate = static_cast<double>(dirs) / seconds;
        const bool blocking = 2 * (now.Switches - last.Switches) > dirs;
        last = now;
        lastAt = nowAt;
        if (rateBeforeGrowth > 0 && rate < kLeastGain * rateBeforeGrowth)
            return; // the last doubling did not pay: the device (or the cores) is the bound
        rateBeforeGrowth = 0;
        if (!blocking || handOver_.SomeoneWaits())
            continue;
        if (workers_.size() >= count_.Most)
            return;
        rateBeforeGrowth = rate;
        if (!Grow())
            return; // over, stopped, or no thread to be had
    }
}

bool ScanSupervisor::Grow() {
    const std::size_t before = workers_.size();
    const std::size_t target = std::min<std::size_t>(2 * before, count_.Most);
    handOver_.SpreadLeaves();
    while (workers_.size() < target && StartWorker()) {
    }
    control_.NoteWorkers(static_cast<unsigned>(workers_.size()));
    return workers_.size() > before;
}

bool ScanSupervisor::StartWorker() {
    return handOver_.AddWorker() && SpawnCounted(); // false: the scan is over or stopped
}

bool ScanSupervisor::SpawnCounted() {
    try {
        workers_.emplace_back([this] {
            threading_.WorkerStarted();
            ScanWorker(handOver_, control_).Run();
        });
    } catch (const std::system_error&) {
        handOver_.WorkerNotStarted(); // no more threads: the scan goes on with those it has
        return false;
    }
    return true;
}

void ScanSupervisor::JoinAll() {
    for (std::jthread& worker : workers_) {
        if (worker.joinable())
            worker.join();
    }
}
