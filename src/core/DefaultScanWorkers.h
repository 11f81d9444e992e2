#pragma once

// How many workers a scan of the real file system uses when its caller does not say: one per
// core. More would help a scan that waits on the device (a first scan after booting: eight
// workers on two cores reach the floor of sixteen threads there), but cost a scan of cached
// directories on every core that they oversubscribe (a directory of 200,000 files took two to
// three times as long with four or eight workers on two cores as with two). No fixed count serves
// both; a scan of cached directories is the common case.
unsigned DefaultScanWorkers();
