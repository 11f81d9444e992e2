#pragma once

#include <string>
#include <vector>

// How a scan counts: the one place for the options, shared by the scan, the scan files that
// record them and the reports that name them. Every option off is the plain count: every name,
// apparent sizes, across every mount point.
struct CountingOptions {
    bool OneFileSystem = false;              // directories on another device are not entered
    std::vector<std::string> ExcludePatterns; // shell patterns, as bytes
    bool HardLinksOnce = false;              // a file with several names counted once
    bool DiskUsage = false;                  // allocated blocks instead of apparent sizes

    bool operator==(const CountingOptions&) const = default;
};
