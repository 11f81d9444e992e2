#pragma once

#include "Outcome.h"

#include <QString>

#include <functional>
#include <optional>

// What the owner of a run's tree lends the preview so that Load and Save handle scan files too:
// the preview knows pages only, the owner knows the tree and how the report is fed from it.
struct ScanFileHooks {
    // Reads `path` when its content is a scan file and makes its tree the report's: nullopt when
    // the content is no scan file (Load then tries a page file), else the outcome. A failed load
    // changes nothing.
    std::function<std::optional<Outcome>(const QString& path)> Load;
    // Writes the run's tree to `path` as a scan file; unset while no tree is alive.
    std::function<Outcome(const QString& path)> Save;
};
