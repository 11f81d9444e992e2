#pragma once

#include "FoldRules.h"
#include "ui_FoldControls.h"

#include <QWidget>

class ReportPreview;
class TFormReport;

// The three folding controls of the preview's toolbar: levels ("all", 1 to 16), the size below
// which subdirectories are summed up ("nothing", 1kb to 10gb) and the order of siblings ("by
// name", "by size"). Each change the user makes reports the rules they show.
class FoldControls : public QWidget {
    Q_OBJECT
public:
    // Shows `rules`; a value that no item offers shows as the first item ("all", "nothing").
    explicit FoldControls(const FoldRules& rules, QWidget* parent = nullptr);

    // Puts the controls into the preview's toolbar, showing the report's rules: each change sets
    // the report's rules and runs a new pass into the preview.
    static FoldControls* AddTo(ReportPreview& preview, TFormReport& report);

    FoldRules Rules() const;

    Ui::FoldControls ui;

signals:
    void RulesChanged(const FoldRules& rules);
};
