#pragma once

// How an ncdu or gdu export is counted while it is read; tarn's own files keep the counting they
// were made with, which their metadata records.
struct ScanReadOptions {
    // A file with several names counted once: for ncdu, by device and inode, in the directory
    // first in pre-order with siblings in byte order of their names; for gdu, which tags every
    // name but the first it met, by that first name.
    bool HardLinksOnce = false;
    // Bytes from each file's allocated size ("dsize") instead of its apparent size ("asize").
    bool DiskUsage = false;
};
