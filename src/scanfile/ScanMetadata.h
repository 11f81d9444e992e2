#pragma once

#include "CountingOptions.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Which program wrote a scan file, as its content shows.
enum class ScanFileKind { Tarn, Ncdu, Gdu };

// Everything a scan file records beside the tree. Names and paths are bytes as the system gave
// them; a time the file does not record is absent.
struct ScanMetadata {
    ScanFileKind Kind = ScanFileKind::Tarn;
    int FormatVersion = 1; // tarn's format version, or the export's minor version
    std::string RootName;  // the root's name as recorded: the scanned path as given
    std::string Host;      // empty when not recorded (ncdu and gdu do not)
    std::optional<std::chrono::sys_seconds> ScanStarted;
    std::optional<std::chrono::sys_seconds> ScanEnded;
    CountingOptions Counting;
    std::vector<std::string> Unreadable; // every directory that could not be read, as paths
    bool DirectoryTotals = false;        // the export put subtree totals and "items" on directories
};

// The name of this machine, for a scan file made here.
std::string ThisHostName();
