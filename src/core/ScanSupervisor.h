#pragma once

#include "DirThreading.h"
#include "ScanHandOver.h"
#include "ScanWorkerCount.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

class ScanControl;

// The calling thread of a parallel scan, while the workers run: it starts them, and when the
// count adapts it watches how much they block. A scan of cached directories runs on the
// processor and its workers never block: one per core is the most that helps, as more only take
// turns on the cores. A scan from the device waits for a read per directory (its inode, then its
// first block), and each worker keeps one read in flight: more workers keep the device busier.
// So every kTick the supervisor looks at the directories entered and the voluntary context
// switches made since the last look; when the workers blocked on more than half of their
// directories and none of them is idle (an idle worker means there is not enough work to
// share, not too few workers), it doubles the workers, up to the most allowed. A doubling that
// does not raise the directories per second by kLeastGain ends the growth.
class ScanSupervisor {
public:
    ScanSupervisor(ScanHandOver& handOver, DirThreading& threading, ScanControl& control,
                   ScanWorkerCount count);
    ~ScanSupervisor(); // joins any worker still running (after an exception here)
    ScanSupervisor(const ScanSupervisor&) = delete;
    ScanSupervisor& operator=(const ScanSupervisor&) = delete;

    // Starts the workers and returns once every one has stopped. contract: the hand-over holds
    // the root. Throws when not even one worker thread could be started (the scan is stopped).
    void Run();

    static constexpr std::chrono::milliseconds kTick{20};
    static constexpr double kLeastGain = 1.10;
    static constexpr std::int64_t kLeastDirsPerLook = 32; // fewer say nothing of the rate

private:
    bool StartWorker();
    bool SpawnCounted();
    void Watch();
    bool Grow();
    void JoinAll();

    ScanHandOver& handOver_;
    DirThreading& threading_;
    ScanControl& control_;
    const ScanWorkerCount count_;
    std::vector<std::jthread> workers_;
};
