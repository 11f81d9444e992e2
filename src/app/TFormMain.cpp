#include "TFormMain.h"

#include "FixedListingOptions.h"
#include "FoldControls.h"
#include "ReportPreview.h"
#include "RunComparison.h"
#include "RunScanFiles.h"
#include "RunTexts.h"
#include "ScanControl.h"
#include "ScanProgressDialog.h"
#include "SizeStr.h"
#include "TFormReport.h"
#include "TarnVersion.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace {

// The window's text face: a sans serif with the metrics the fixed layout was drawn for.
QFont WindowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setPointSize(8);
    return font;
}

class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { Restore(); }
    void Restore() {
        if (Active_)
            QApplication::restoreOverrideCursor();
        Active_ = false;
    }

private:
    bool Active_ = true;
};

// A scan shorter than this shows nothing new: the window just stays busy.
constexpr int ProgressDelayMs = 500;
// The code that ends one round of the run's wait: the scan has finished, or the progress window
// has opened or closed, so the wait goes on under other input rules. Any other code is the
// application's own exit.
constexpr int WaitAgain = 1;

void ScanFileSystem(DirTree& tree, const std::string& path, ScanControl& control) {
    tree.BuildTree(path, 0, &control);
}

// The scan's own thread: runs `scan`, then tells `wait` that it has finished. On every way out
// of the run, an exception included, the thread has ended before the tree, the control and the
// wait that it uses are gone.
class ScanThread {
public:
    ScanThread(ScanControl& control, QEventLoop& wait, std::function<void()> scan)
        : Control_(control), Thread_([this, &wait, scan = std::move(scan)] {
              try {
                  scan();
              } catch (...) { // exhausted memory: rethrown on the GUI thread by Join
                  Failure_ = std::current_exception();
              }
              Finished_ = true;
              QMetaObject::invokeMethod(
                  &wait, [&wait] { wait.exit(WaitAgain); }, Qt::QueuedConnection);
          }) {}
    ScanThread(const ScanThread&) = delete;
    ScanThread& operator=(const ScanThread&) = delete;
    ~ScanThread() {
        if (Thread_.joinable()) {
            Control_.Cancel();
            Thread_.join();
        }
    }

    bool Finished() const { return Finished_; }

    // Cancels the scan unless it has finished, waits for the thread and rethrows what the scan
    // threw.
    void Join() {
        if (!Finished_)
            Control_.Cancel();
        Thread_.join();
        if (Failure_)
            std::rethrow_exception(Failure_);
    }

private:
    ScanControl& Control_;
    std::atomic<bool> Finished_ = false;
    std::exception_ptr Failure_;
    std::thread Thread_; // last: it starts once the members it uses exist
};

// Waits until the scan has finished (or, once cancelled, stopped) or the program is ending. For
// the first half second no input reaches any window, it stays queued; then the progress window
// opens, application-modal, so that only it takes input. Once it has closed (Cancel), no input
// again until the workers have stopped.
void WaitForScan(QEventLoop& wait, const ScanThread& scan, ScanProgressDialog& progress) {
    QTimer::singleShot(ProgressDelayMs, &progress, [&] {
        if (!scan.Finished())
            progress.show();
        wait.exit(WaitAgain);
    });
    QObject::connect(&progress, &QDialog::finished, &wait, [&wait] { wait.exit(WaitAgain); });
    while (!scan.Finished()) {
        const QEventLoop::ProcessEventsFlag input =
            progress.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        if (wait.exec(input) != WaitAgain)
            return;
    }
}

} // namespace

TFormMain::TFormMain(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      FontDialogNormal_(FixedListingOptions::FontOf(ListingSettings().NormalFont)),
      FontDialogSpecial_(FixedListingOptions::FontOf(ListingSettings().SpecialFont)),
      BuildTree(ScanFileSystem) {
    setFont(WindowFont());
    ui.setupUi(this);
    setWindowTitle(QStringLiteral("tarn! v" TARN_VERSION));
    setFixedSize(342, 386);
    ui.Dir->setText(QStringLiteral("/"));
    ConnectHandlers();
    SetControls(ListingSettings());
    FormCreate();
}

TFormMain::~TFormMain() {
    Tree.ReleaseTree();
}

void TFormMain::FormCreate() {
    ui.Image->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormMain::ConnectHandlers() {
    connect(ui.ButtonGo, &QPushButton::clicked, this, &TFormMain::ButtonGoClick);
    connect(ui.ButtonExit, &QPushButton::clicked, this, &TFormMain::ButtonExitClick);
    connect(ui.TrackBarColumns, &QSlider::valueChanged, this,
            [this](int value) { ui.LabelColV->setText(QString::number(value)); });
    connect(ui.TrackBarTab, &QSlider::valueChanged, this,
            [this](int value) { ui.LabelTabV->setText(QString::number(value)); });
    connect(ui.UpDown1, &UpDownArrows::clicked, this, &TFormMain::UpDown1Click);
    connect(ui.Button1, &QPushButton::clicked, this, [this] { FontDialogSpecial_.Execute(this); });
    connect(ui.Button2, &QPushButton::clicked, this, [this] { FontDialogNormal_.Execute(this); });
    connect(ui.CBthd, &QCheckBox::clicked, this, &TFormMain::CBthdClick);
}

void TFormMain::SetFontDepth(std::int16_t value) {
    FontDepth_ = std::clamp<std::int16_t>(value, 0, 16);
    ui.LabelFontDepth->setText(QString::number(FontDepth_));
}

void TFormMain::SetControls(const ListingSettings& settings) {
    ui.EditCaption->setText(settings.Caption);
    ui.TrackBarColumns->setValue(settings.Columns);
    ui.LabelColV->setText(QString::number(settings.Columns));
    ui.TrackBarTab->setValue(settings.Tab);
    ui.LabelTabV->setText(QString::number(settings.Tab));
    SetFontDepth(static_cast<std::int16_t>(settings.FontDepth));
    ui.CBroot->setChecked(settings.Root);
    ui.CBdate->setChecked(settings.Date);
    ui.CBsummary->setChecked(settings.Summary);
    ui.CBfc->setChecked(settings.FileCount);
    ui.CBhd->setChecked(settings.Size);
    ui.CBtfc->setChecked(settings.TotalFiles);
    ui.CBthd->setChecked(settings.TotalSize);
    ui.CBsdc->setChecked(settings.SubdirCount);
    CBthdClick();
}

void TFormMain::UpDown1Click(UpDownArrows::Button button) {
    if (button == UpDownArrows::Button::Up)
        SetFontDepth(static_cast<std::int16_t>(FontDepth_ + 1));
    else if (button == UpDownArrows::Button::Down)
        SetFontDepth(static_cast<std::int16_t>(FontDepth_ - 1));
}

void TFormMain::CBthdClick() {
    ui.CBsdc->setEnabled(ui.CBthd->isChecked());
}

void TFormMain::ButtonGoClick() {
    // One run, one tree and one preview at a time: a second press shows the open preview.
    if (Running_) {
        RaisePreview();
        return;
    }
    if (FormReport_ == nullptr)
        return;
    Running_ = true;
    BusyCursor busy;
    // On every way out, an exception included: the tree released, then the normal cursor.
    const auto endRun = qScopeGuard([this] {
        Tree.ReleaseTree();
        Running_ = false;
    });
    const QString start = ui.Dir->text();
    if (!ScanStartingDirectory(start))
        return; // cancelled: nothing to show or report
    if (const TDirEntry* root = Tree.Root()) {
        SetRunTexts(*root);
        busy.Restore();
        RunComparison* comparison = nullptr; // a loaded scan file is compared anew
        RunScanFiles scanFiles(Tree, Scan_, [&, this](const auto& scanned) {
            SetRunTexts(*Tree.Root(), scanned);
            comparison->TreeReplaced();
        });
        RunComparison compared(
            Tree, [&scanFiles]() -> const ScanMetadata& { return scanFiles.Scan(); }, *FormReport_);
        comparison = &compared;
        // The folding controls in the preview's toolbar act on the report form's rules.
        ReportPreview::Preview(FormReport_->QR, PrintSettings, [&](ReportPreview& preview) {
            FoldControls::AddTo(preview, *FormReport_, [&compared](const QString& path) {
                return compared.CompareWith(path);
            });
            preview.SetScanFileHooks(scanFiles.Hooks());
        });
    } else {
        busy.Restore();
        QMessageBox::warning(this, QApplication::applicationName(),
                             QStringLiteral("Error accessing \"%1\"").arg(start));
    }
}

// Scans on a thread of its own while this one waits. The tree reaches Tree only when the scan
// has run to its end; returns false when it was cancelled (by the user, or as the program ends).
bool TFormMain::ScanStartingDirectory(const QString& start) {
    // Every unreadable path is kept: the preview may save this scan as a scan file.
    ScanControl control(ScanControl::UnreadablePaths::All);
    DirTree scanned; // built by the scan's thread; the run takes it over only once complete
    QEventLoop wait;
    ScanThread scan(control, wait, [&, path = QFile::encodeName(start).toStdString()] {
        BuildTree(scanned, path, control);
    });
    const std::string& separator = FormReport_->Lines().DecimalSeparator();
    ScanProgressDialog progress(
        start, control,
        [&separator](std::int64_t bytes) {
            return QString::fromStdString(SizeStr(bytes, 2, separator));
        },
        this);
    Scan_ = {};
    Scan_.ScanStarted = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    WaitForScan(wait, scan, progress);
    scan.Join();
    if (control.Cancelled())
        return false;
    Scan_.ScanEnded = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    Scan_.Host = ThisHostName();
    RecordUnreadable(Scan_, control);
    Tree.DirList = std::move(scanned.DirList);
    return true;
}

void TFormMain::SetRunTexts(const TDirEntry& root,
                            const std::optional<ListingTexts::ScannedOn>& scanned) {
    ::SetRunTexts(*FormReport_, root,
                  {ui.TrackBarColumns->value(), FontDialogNormal_.font(), ui.EditCaption->text(),
                   ui.CBdate->isChecked(), ui.CBsummary->isChecked(), scanned});
}

void TFormMain::RaisePreview() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<ReportPreview*>(widget) && widget->isVisible()) {
            widget->raise();
            widget->activateWindow();
        }
    }
}

void TFormMain::ButtonExitClick() {
    // Ends every event loop, the run's waits for the scan and for the preview included; the run
    // then cancels its scan or releases its tree.
    QApplication::quit();
}

void TFormMain::reject() {
    ui.ButtonExit->click();
}

void TFormMain::closeEvent(QCloseEvent* event) {
    event->accept();
    ButtonExitClick();
}
