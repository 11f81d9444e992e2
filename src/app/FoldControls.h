#pragma once

#include "FoldRules.h"
#include "Outcome.h"
#include "ui_FoldControls.h"

#include <QWidget>

#include <functional>

class ReportPreview;
class TFormReport;

// The three folding controls of the preview's toolbar: levels ("all", 1 to 16), the size below
// which subdirectories are summed up ("nothing", 1kb to 10gb) and the order of siblings ("by
// name", "by size"). Each change the user makes reports the rules they show.
//
// Given a way to compare (SetCompareHook), a fourth control, "Compare with…", picks a scan file
// to compare the run's tree with; while comparing, "hide below" folds on change and the order
// offers "largest change" too.
class FoldControls : public QWidget {
    Q_OBJECT
public:
    // Makes the report a change report against the scan file at `path`, or the plain report
    // again for an empty path; a failure changes nothing.
    using CompareHook = std::function<Outcome(const QString& path)>;

    // Shows `rules`; a value that no item offers shows as the first item ("all", "nothing").
    explicit FoldControls(const FoldRules& rules, QWidget* parent = nullptr);

    // Puts the controls into the preview's toolbar, showing the report's rules: each change sets
    // the report's rules and runs a new pass into the preview. With `compare`, "Compare with…"
    // is shown; a file it cannot compare with is reported as the preview reports a failed load.
    static FoldControls* AddTo(ReportPreview& preview, TFormReport& report,
                               CompareHook compare = {});

    void SetCompareHook(CompareHook compare);
    // What "Compare with…" does once a file is picked (an empty path: none): on success the
    // controls fold on change, or as before for the plain report, and report their rules.
    bool CompareWith(const QString& path);
    bool Comparing() const { return Comparing_; }

    FoldRules Rules() const;

    Ui::FoldControls ui;

signals:
    void RulesChanged(const FoldRules& rules);
    void CompareFailed(const QString& message);

private:
    void ShowComparing(bool comparing);
    void CompareClick();

    CompareHook Compare_;
    bool Comparing_ = false;
};
