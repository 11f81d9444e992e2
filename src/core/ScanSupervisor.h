#pragma once

#include "ScanHandOver.h"
#include "ScanTree.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

class ScanControl;

// The calling thread of a scan on worker threads, while the workers run: it starts them, and when
// the count adapts it watches how much they block. A scan of cached directories runs on the
// processor and its workers never block: one per core is the most that helps, as more only take
// turns on the cores. A scan from the device waits for a read per directory (its inode, then its
// first block), and each worker keeps one read in flight: more workers keep the device busier.
// So every Tick the supervisor looks at the directories entered and the voluntary context
// switches made since the last look; when the workers blocked on more than half of their
// directories and none of them is idle (an idle worker means there is not enough work to
// share, not too few workers), it doubles the workers, up to the most allowed. A doubling that
// does not raise the directories per second by LeastGain ends the growth.
class ScanSupervisor {
public:
    ScanSupervisor(ScanHandOver& handOver, ScanControl& control, ScanWorkerCount count);
    ~ScanSupervisor(); // joins any worker still running (after an exception here)
    ScanSupervisor(const ScanSupervisor&) = delete;
    ScanSupervisor& operator=(const ScanSupervisor&) = delete;

    // Starts the workers and returns once every one has stopped. contract: the hand-over holds
    // the root. Throws when not even one worker thread could be started (the scan is stopped).
    void Run();

    static constexpr std::chrono::milliseconds Tick{20};
    static constexpr double LeastGain = 1.10;
    static constexpr std::int64_t LeastDirsPerLook = 32; // fewer say nothing of the rate

    // What the workers did since the last look that counted, and how many run.
    struct Look {
        std::int64_t Dirs = 0;     // directories entered
        std::int64_t Switches = 0; // voluntary context switches meanwhile
        double Seconds = 0;
        bool SomeoneWaits = false; // a worker is idle
        std::size_t Workers = 0;
        unsigned Most = 0;
    };
    enum class Step { LookLonger, Keep, Grow, Stop };
    // LookLonger: too few directories to judge, the next look spans this one too.
    // `rateBeforeGrowth` carries the directories per second before the last doubling from look to
    // look (0: none).
    static Step NextStep(const Look& look, double& rateBeforeGrowth);

private:
    bool StartWorker();
    bool SpawnCounted();
    void Watch();
    bool Grow();
    void JoinAll();

    ScanHandOver& HandOver_;
    ScanControl& Control_;
    const ScanWorkerCount Count_;
    std::vector<std::jthread> Workers_;
};
