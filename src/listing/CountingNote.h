#pragma once

#include "CountingOptions.h"

#include <cstdint>
#include <string>

// The line that says how a report was counted, after the summary lines and before the note on
// folding: "counted: one file system (2 mount points left), hard links once, disk usage,
// 3 exclude patterns". Empty when the counting is the plain one, so that such a report has no
// line more. `mountPointsLeft`: the directories on another device that the scan did not enter, or
// UnknownMountPointsLeft for a tree read from a file that does not say.
constexpr std::int64_t UnknownMountPointsLeft = -1;
std::string CountingNote(const CountingOptions& options, std::int64_t mountPointsLeft);
