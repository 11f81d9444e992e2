#pragma once

#include "DirTree.h"
#include "Outcome.h"
#include "ScanMetadata.h"

#include <QString>

#include <functional>
#include <memory>

class TFormReport;
class TreeComparison;

// The change report of one run of the window: the old tree read from a scan file, its comparison
// with the run's tree, and the report's change lines and date line for it. The preview's fold row
// reaches it through CompareWith; the report goes back to the plain one when the object goes.
class RunComparison {
public:
    // The run's tree and the paths its scan could not read, as they are now: a scan file loaded
    // into the run replaces both.
    using NewScan = std::function<const ScanMetadata&()>;

    // contract: `tree`, `report` and what `newScan` answers outlive the object.
    RunComparison(const DirTree& tree, NewScan newScan, TFormReport& report);
    ~RunComparison();
    RunComparison(const RunComparison&) = delete;
    RunComparison& operator=(const RunComparison&) = delete;

    // Reads the scan file at `path` and makes the report a change report against it, the run's
    // texts being set; an empty path goes back to the plain report and its date line. A file that
    // cannot be read changes nothing.
    Outcome CompareWith(const QString& path);
    bool Comparing() const { return Comparison_ != nullptr; }

    // Compares anew after the run's tree was replaced and its texts set (a plain date line):
    // that date line is the one the plain report shows from then on.
    void TreeReplaced();

private:
    void Compare();
    void ShowDateLine() const;
    void BackToPlain();

    const DirTree& Tree_;
    NewScan NewScan_;
    TFormReport& Report_;
    QString PlainDateLine_; // the run's own, empty when the run prints no date
    DirTree Old_;
    ScanMetadata OldScan_;
    QString OldFileName_;
    std::unique_ptr<TreeComparison> Comparison_;
};
