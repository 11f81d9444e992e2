#pragma once

#include "CountingOptions.h"
#include "ExcludeMatcher.h"

// What the workers of a scan need of its CountingOptions, prepared once before they start and
// then only read. `--one-file-system` is the enumerator's (PosixDirEnumerator), not here.
struct ScanCounting {
    ScanCounting() = default;
    explicit ScanCounting(const CountingOptions& options)
        : HardLinksOnce(options.HardLinksOnce), DiskUsage(options.DiskUsage),
          Exclude(options.ExcludePatterns) {}

    bool HardLinksOnce = false;
    bool DiskUsage = false;
    ExcludeMatcher Exclude;

    // The counting of a scan without options.
    static const ScanCounting& Plain() {
        static const ScanCounting plain;
        return plain;
    }
};
