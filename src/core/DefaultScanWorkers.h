#pragma once

#include "ScanWorkerCount.h"

// How many workers a scan of the real file system uses when its caller does not say: one per
// core to start with, as a scan of cached directories wants (more workers than cores cost a
// directory of 200,000 files two to three times the time on two cores).
unsigned DefaultScanWorkers();

// The default count and how far it adapts: a scan that waits on the device (a first scan after
// booting) keeps one read in flight per worker, and reaches the floor of sixteen threads with
// eight to sixteen workers on two cores; past sixteen nothing was gained. The workers are added
// only while they block (ScanSupervisor), so a scan of cached directories keeps one per core.
ScanWorkerCount DefaultScanWorkerCount();
