#include "ScanSupervisor.h"

#include "ScanControl.h"
#include "ScanWorker.h"

#include <algorithm>
#include <system_error>

ScanSupervisor::ScanSupervisor(ScanHandOver& handOver, ScanControl& control, ScanWorkerCount count)
    : HandOver_(handOver), Control_(control), Count_(count) {
    if (Count_.Adapts())
        HandOver_.SetMeasuresBlocking();
    Workers_.reserve(Count_.Most); // a growing vector could fail between a count and its thread
}

ScanSupervisor::~ScanSupervisor() {
    JoinAll();
}

void ScanSupervisor::Run() {
    // The hand-over counts the starting workers already: each one that cannot start is taken
    // off the count, so that the others still see the end of the scan.
    for (unsigned i = 0; i < Count_.Start; ++i)
        SpawnCounted();
    if (Workers_.empty()) {
        HandOver_.Stop();
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "no scan worker could be started");
    }
    Control_.NoteWorkers(static_cast<unsigned>(Workers_.size()));
    if (Count_.Adapts())
        Watch();
    JoinAll();
}

ScanSupervisor::Step ScanSupervisor::NextStep(const Look& look, double& rateBeforeGrowth) {
    if (look.Dirs < LeastDirsPerLook)
        return Step::LookLonger; // one big directory, or a slow start
    const double rate = static_cast<double>(look.Dirs) / look.Seconds;
    if (rateBeforeGrowth > 0 && rate < LeastGain * rateBeforeGrowth)
        return Step::Stop; // the last doubling did not pay: the device (or the cores) is the bound
    rateBeforeGrowth = 0;
    const bool blocking = 2 * look.Switches > look.Dirs;
    if (!blocking || look.SomeoneWaits)
        return Step::Keep;
    if (look.Workers >= look.Most)
        return Step::Stop;
    rateBeforeGrowth = rate;
    return Step::Grow;
}

void ScanSupervisor::Watch() {
    using Clock = std::chrono::steady_clock;
    ScanHandOver::Blocking last = HandOver_.BlockingSoFar();
    Clock::time_point lastAt = Clock::now();
    double rateBeforeGrowth = 0;
    while (!HandOver_.WaitUntilOver(Tick)) {
        const ScanHandOver::Blocking now = HandOver_.BlockingSoFar();
        const Clock::time_point nowAt = Clock::now();
        const Look look{now.Dirs - last.Dirs,
                        now.Switches - last.Switches,
                        std::chrono::duration<double>(nowAt - lastAt).count(),
                        HandOver_.SomeoneWaits(),
                        Workers_.size(),
                        Count_.Most};
        const Step step = NextStep(look, rateBeforeGrowth);
        if (step == Step::LookLonger)
            continue;
        last = now;
        lastAt = nowAt;
        if (step == Step::Stop || (step == Step::Grow && !Grow()))
            return; // no more growth: over, stopped, at the most, or no thread to be had
    }
}

bool ScanSupervisor::Grow() {
    const std::size_t before = Workers_.size();
    const std::size_t target = std::min<std::size_t>(2 * before, Count_.Most);
    HandOver_.SpreadLeaves();
    while (Workers_.size() < target && StartWorker()) {
    }
    Control_.NoteWorkers(static_cast<unsigned>(Workers_.size()));
    return Workers_.size() > before;
}

bool ScanSupervisor::StartWorker() {
    return HandOver_.AddWorker() && SpawnCounted(); // false: the scan is over or stopped
}

bool ScanSupervisor::SpawnCounted() {
    try {
        Workers_.emplace_back([this] { ScanWorker(HandOver_, Control_).Run(); });
    } catch (const std::system_error&) {
        HandOver_.WorkerNotStarted(); // no more threads: the scan goes on with those it has
        return false;
    }
    return true;
}

void ScanSupervisor::JoinAll() {
    for (std::jthread& worker : Workers_) {
        if (worker.joinable())
            worker.join();
    }
}
