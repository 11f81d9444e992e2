/*
 * Derives scan worker counts from the core count, at least one when it is unknown; e.g. two cores
 * give 2, adapting up to 16.
 */
#include "DefaultScanWorkers.h"

#include <algorithm>
#include <thread>

namespace {

constexpr unsigned kMostWorkersWhenBlocking = 16;

} // namespace

unsigned DefaultScanWorkers() {
    return std::max(1u, std::thread::hardware_concurrency());
}

ScanWorkerCount DefaultScanWorkerCount() {
    const unsigned cores = DefaultScanWorkers();
    return {cores, std::max(cores, kMostWorkersWhenBlocking)};
}
