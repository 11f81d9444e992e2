#include "DefaultScanWorkers.h"

#include <algorithm>
#include <thread>

unsigned DefaultScanWorkers() {
    return std::max(1u, std::thread::hardware_concurrency());
}
