#include "ScanProgressDialog.h"

#include <QResizeEvent>
#include <QShowEvent>

ScanProgressDialog::ScanProgressDialog(const QString& path, ScanControl& control, SizeText sizeText,
                                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      Path_(path), Control_(control), SizeText_(std::move(sizeText)) {
    // A window does not inherit its parent's font by itself; this one speaks like the main window.
    if (parent != nullptr)
        setFont(parent->font());
    ui.setupUi(this);
    ui.LabelPath->setToolTip(Path_);
    // The width is the form's; a long path is elided to fit it instead of widening the window.
    setFixedSize(width(), sizeHint().height());
    connect(ui.ButtonCancel, &QPushButton::clicked, this, &ScanProgressDialog::reject);
    Refresh_.setInterval(RefreshMs);
    connect(&Refresh_, &QTimer::timeout, this, &ScanProgressDialog::ShowCounts);
    ShowCounts();
}

void ScanProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ShowCounts();
    Refresh_.start();
}

void ScanProgressDialog::hideEvent(QHideEvent* event) {
    Refresh_.stop();
    QDialog::hideEvent(event);
}

void ScanProgressDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event); // the layout has already given the labels their new widths
    ShowPath();
}

void ScanProgressDialog::reject() {
    Control_.Cancel();
    QDialog::reject();
}

void ScanProgressDialog::ShowCounts() {
    const ScanControl::Counts counts = Control_.CountsSoFar();
    ui.LabelDirs->setText(QStringLiteral("directories: %1").arg(counts.Dirs));
    ui.LabelFiles->setText(QStringLiteral("files: %1").arg(counts.Files));
    ui.LabelSize->setText(QStringLiteral("size: ") + SizeText_(counts.Bytes));
}

void ScanProgressDialog::ShowPath() {
    const QLabel& label = *ui.LabelPath;
    ui.LabelPath->setText(label.fontMetrics().elidedText(Path_, Qt::ElideMiddle, label.width()));
}
