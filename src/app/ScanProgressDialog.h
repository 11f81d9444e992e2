#pragma once

#include "ScanControl.h"
#include "ui_ScanProgressDialog.h"

#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <functional>

// The small modal window over the main window while a long scan runs: the starting path, the
// counts found so far, refreshed a few times a second, and a Cancel button that Esc also presses.
// It reads and cancels the scan through its ScanControl and never touches the tree.
class ScanProgressDialog : public QDialog {
    Q_OBJECT
public:
    using SizeText = std::function<QString(std::int64_t bytes)>;

    static constexpr int RefreshMs = 200;

    // `path`: the starting path as typed. `control` outlives the dialog.
    ScanProgressDialog(const QString& path, ScanControl& control, SizeText sizeText,
                       QWidget* parent = nullptr);

    Ui::ScanProgressDialog ui;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Cancel, Esc and the close box: asks the scan to stop and closes; the run waits on for the
    // workers, which stop between two items.
    void reject() override;

private:
    void ShowCounts();
    void ShowPath();

    QString Path_;
    ScanControl& Control_;
    SizeText SizeText_;
    QTimer Refresh_;
};
