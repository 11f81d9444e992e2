#pragma once

// How many workers a scan of the real file system uses when its caller does not say.
unsigned DefaultScanWorkers();
