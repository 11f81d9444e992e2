#pragma once

#include "ListingTexts.h"
#include "ScanFileHooks.h"
#include "ScanMetadata.h"

#include <functional>
#include <optional>

class DirTree;

// The scan files of one run of the window: what its preview's Load and Save do with them. Load
// reads a scan file (tarn's, ncdu's or gdu's, told by its content) into a tree of its own and,
// only when the whole file is good, makes it the run's tree and sets the report's texts for it;
// Save writes the run's tree with what is known of its scan.
class RunScanFiles {
public:
    // Sets the report's run texts for the run's new tree; for a loaded scan file, where and
    // when it was scanned.
    using TextsSetter = std::function<void(const std::optional<ListingTexts::ScannedOn>& scanned)>;

    // contract: `tree` and `setTexts` outlive the object; `scan` describes the tree's scan.
    RunScanFiles(DirTree& tree, ScanMetadata scan, TextsSetter setTexts);

    // The hooks for ReportPreview::SetScanFileHooks; they refer to this object.
    ScanFileHooks Hooks();
    // What is known of the scan of the run's tree as it is now.
    const ScanMetadata& Scan() const { return Scan_; }

    std::optional<Outcome> Load(const QString& path);
    Outcome Save(const QString& path) const;

private:
    DirTree& Tree_;
    ScanMetadata Scan_;
    TextsSetter SetTexts_;
};
