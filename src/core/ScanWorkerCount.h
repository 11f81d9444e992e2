#pragma once

// How many workers a parallel scan runs: it starts Start of them and, while they block on the
// device, adds more up to Most (see ScanSupervisor). Start == Most is a fixed count.
struct ScanWorkerCount {
    unsigned Start = 1;
    unsigned Most = 1;
    // Leaves handed out unopened from the start, as once the workers block (for tests: the
    // supervisor turns this on when it adds workers).
    bool SpreadsLeaves = false;

    static ScanWorkerCount Fixed(unsigned workers) { return {workers, workers, false}; }
    bool Adapts() const { return Most > Start; }
};
