/*
 * A main window that shows a report's pages as a pass builds them. It is the report's page sink,
 * so PageFinished appends each finished page and the first one is shown at once. The flags
 * Building_, Printing_, Loaded_, Closed_ and RegenerationPending_ are state shared by all
 * handlers: each handler checks them, and UpdateActions and UpdateStatus redraw the toolbar and
 * status bar after every change. The report's ProcessEvents hook runs the event loop during a
 * pass, so Regenerate, Print, Load and close can run while Build is still inside Report_.Run.
 * These calls only set flags or cancel, and Build or Print does the pending work once the pass has
 * returned.
 */
#include "ReportPreview.h"

#include "PageFile.h"
#include "PageFileSink.h"
#include "PdfExport.h"
#include "ReportPrintJob.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>

#include <optional>
#include <utility>

namespace {

// WithSuffix compares the filter the dialog hands back with PdfFilter() as text, so these strings
// must stay the same as the ones passed to the dialog.
QString PageFileFilter() {
    return QStringLiteral("tarn pages (*.%1)").arg(PageFile::FileSuffix());
}

QString PdfFilter() {
    return QStringLiteral("PDF (*.pdf)");
}

// The comparison ignores case, so "report.PDF" is exported as PDF too.
bool IsPdfPath(const QString& path) {
    return QFileInfo(path).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0;
}

// The dialogs do not add a suffix by themselves; the chosen filter says which one is meant.
QString WithSuffix(const QString& path, const QString& chosenFilter) {
    // Any existing suffix is kept. "out.txt" chosen under the PDF filter stays "out.txt", fails
    // IsPdfPath and is saved as a page file.
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    const QString suffix =
        chosenFilter == PdfFilter() ? QStringLiteral("pdf") : PageFile::FileSuffix();
    return path + QLatin1Char('.') + suffix;
}

} // namespace

void ReportPreview::Preview(BandedReport& report, ReportPrintSettings& settings,
                            const SetUp& setUp) {
    QCoreApplication::processEvents();
    // A call made from an event dispatched during a pass returns here, so two passes never run on
    // the same report.
    if (report.IsRunning())
        return;
    // The orientation is set before the window exists, so the first pass is laid out in the
    // settings' orientation.
    report.SetOrientation(settings.Orientation);
    ReportPreview window(report, settings);
    // setUp runs before the window is shown and built, so widgets it adds are there from the first
    // page on.
    if (setUp)
        setUp(window);
    // The window is a local: it lives until WaitUntilClosed returns, and its destructor then
    // restores the report's hook.
    window.showMaximized();
    // A cancelled pass is discarded with its window.
    if (window.Build() == BandedReport::PassResult::Cancelled)
        return;
    window.WaitUntilClosed();
}

// std::exchange installs a hook that dispatches events and keeps the report's earlier hook to
// restore later; the default reporter shows a warning box titled like the window.
ReportPreview::ReportPreview(BandedReport& report, ReportPrintSettings& settings, QWidget* parent)
    : QMainWindow(parent), Report_(report), Settings_(settings),
      EarlierProcessEvents_(
          std::exchange(report.ProcessEvents, [] { QCoreApplication::processEvents(); })),
      ReportError_(
          [this](const QString& message) { QMessageBox::warning(this, windowTitle(), message); }),
      ZoomGroup_(new QActionGroup(this)), PageLabel_(new QLabel), PrintStatusLabel_(new QLabel),
      BuildingLabel_(new QLabel) {
    ui.setupUi(this);
    ui.OwnToolBar->hide(); // until the owner puts something there
    setWindowTitle(Report_.ReportTitle());
    ui.Pages->SetLayoutDpi(Report_.LayoutDpi());
    PageLabel_->setObjectName(QStringLiteral("PageLabel"));
    PrintStatusLabel_->setObjectName(QStringLiteral("PrintStatusLabel"));
    BuildingLabel_->setObjectName(QStringLiteral("BuildingLabel"));
    BuildingLabel_->setText(QStringLiteral("Building pages…"));
    ui.StatusBar->addWidget(PageLabel_);
    ui.StatusBar->addWidget(PrintStatusLabel_, 1);
    ui.StatusBar->addPermanentWidget(BuildingLabel_);
    SetUpActions();
    ConnectActions();
    // Also checks the Page width toggle, so the view and the zoom group agree from the start.
    ShowZoom(PageView::Zoom::PageWidth);
    // An empty message hides the print status label.
    ShowPrintStatus(QString());
    UpdateActions();
    UpdateStatus();
}

ReportPreview::~ReportPreview() {
    // Restores the hook replaced in the constructor, so the report's passes no longer dispatch
    // events once the window is gone.
    Report_.ProcessEvents = std::move(EarlierProcessEvents_);
}

BandedReport::PassResult ReportPreview::Build() {
    Building_ = true;
    UpdateActions();
    UpdateStatus();
    // While Run is working, ProcessEvents can reach Regenerate, which sets RegenerationPending_
    // and cancels this pass, so Run returns early.
    BandedReport::PassResult result = Report_.Run(*this);
    // A regeneration asked for during the pass cancelled it: the pages go, and a new pass starts
    // from page 1, until one runs to its end or the window closes.
    while (RegenerationPending_ && !Closed_) {
        RegenerationPending_ = false;
        // Drops the pages of the cancelled pass so the new pass starts from page 1.
        DropPages();
        result = Report_.Run(*this);
    }
    // Cleared here too when the loop ended because the window closed, so a close never leaves a
    // pass pending.
    RegenerationPending_ = false;
    Building_ = false;
    UpdateActions();
    UpdateStatus();
    return result;
}

void ReportPreview::Regenerate() {
    if (Closed_)
        return;
    // A pass of the preview is cancelled so that Build's loop restarts it. A print is left to
    // finish, and Print calls Regenerate afterwards.
    if (Building_ || Printing_) {
        // Build or Print runs the new pass once the one under way has returned.
        RegenerationPending_ = true;
        if (Building_)
            Report_.Cancel();
        return;
    }
    // When nothing is running, the whole new pass runs inside this call.
    DropPages();
    Build();
}

void ReportPreview::DropPages() {
    // Pages are shared pointers, so the view keeps its page until ShowPage(0) below replaces it
    // with none.
    Pages_.clear();
    // After this, Print runs a new pass instead of sending loaded pages.
    Loaded_ = false;
    Current_ = 0;
    // With no pages ShowPage sets Current_ to 0, clears the view and disables navigation.
    ShowPage(0);
}

void ReportPreview::AddToolBarWidget(QWidget* widget) {
    // A separator goes only between widgets, never before the first.
    if (!ui.OwnToolBar->actions().isEmpty())
        ui.OwnToolBar->addSeparator();
    ui.OwnToolBar->addWidget(widget);
    ui.OwnToolBar->show();
}

void ReportPreview::WaitUntilClosed() {
    // Without this check, a window that is already closed would never emit Closed again and the
    // loop would never end.
    if (Closed_)
        return;
    QEventLoop loop;
    connect(this, &ReportPreview::Closed, &loop, &QEventLoop::quit);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    loop.exec();
}

void ReportPreview::ShowPage(int number) {
    if (Pages_.empty()) {
        Current_ = 0;
        ui.Pages->SetPage(nullptr);
    } else {
        // Clamped into 1..PageCount(): with 5 pages, 7 gives 5 and 0 gives 1.
        Current_ = qBound(1, number, PageCount());
        const auto& page = Pages_[static_cast<std::size_t>(Current_ - 1)];
        // SetPage is called only when the page shown actually changes.
        if (ui.Pages->Page() != page.get())
            ui.Pages->SetPage(page);
    }
    UpdateActions();
    UpdateStatus();
}

void ReportPreview::Print() {
    if (Building_ || Printing_)
        return;
    // Set before the job starts, because its pass dispatches events and every handler checks this
    // flag.
    Printing_ = true;
    ShowPrintStatus(QString());
    UpdateActions();
    // Loaded pages are printed as they stand; otherwise the report runs a new pass onto the
    // printer.
    const ReportPrintJob::Result result =
        Loaded_ ? ReportPrintJob::PrintPages(Pages_, Settings_, Report_.ReportTitle())
                : ReportPrintJob::PrintReport(Report_, Settings_);
    Printing_ = false;
    UpdateActions();
    // Without any printer Print does nothing and says nothing, as before a printer is installed.
    if (result.Status == ReportPrintJob::Result::State::Failed)
        ShowPrintStatus(result.Job.Error);
    // A regeneration asked for during the print runs now. Printing_ is already cleared, so
    // Regenerate builds instead of deferring again.
    if (RegenerationPending_) {
        RegenerationPending_ = false;
        Regenerate();
    }
}

QString ReportPreview::PrintStatus() const {
    return PrintStatusLabel_->text();
}

void ReportPreview::ApplyPrinterSetup(const ReportPrintSettings& chosen) {
    // Settings_ refers to the caller's settings, so the choice outlives the window.
    Settings_ = chosen;
    Report_.SetOrientation(chosen.Orientation);
}

bool ReportPreview::SaveTo(const QString& path) {
    // No Printing_ check here: saving writes pages already held and starts no pass.
    if (Building_ || Pages_.empty())
        return false;
    QString error;
    if (IsPdfPath(path)) {
        error = PdfExport::Write(path, Pages_, Report_.ReportTitle()).Error;
    } else {
        // Page-file version 2, page by page, as the command line's --save writes it.
        PageFileSink file(path);
        for (const auto& page : Pages_)
            file.PageFinished(page);
        error = file.Finish().Error;
    }
    // Reports the failure through the error reporter, which shows a message box by default.
    if (!error.isEmpty())
        ReportError_(error);
    return error.isEmpty();
}

bool ReportPreview::LoadFrom(const QString& path) {
    if (Building_ || Printing_)
        return false;
    PageFile::LoadResult loaded = PageFile::Load(path);
    // On failure the pages shown stay as they were.
    if (!loaded.Ok()) {
        ReportError_(loaded.Error);
        return false;
    }
    Pages_ = std::move(loaded.Pages);
    // Loaded_ turns off Printer setup and makes Print send these pages instead of running a pass.
    Loaded_ = true;
    Current_ = 0;
    ShowPage(1);
    return true;
}

void ReportPreview::closeEvent(QCloseEvent* event) {
    // Cancelling makes Run return, in Build or in the print job.
    if (Building_ || Printing_)
        Report_.Cancel();
    // Setting Closed_ stops Build's loop and makes later Regenerate calls do nothing.
    Closed_ = true;
    QMainWindow::closeEvent(event);
    // Emitted last, so WaitUntilClosed's loop quits only after the close has been handled.
    emit Closed();
}

void ReportPreview::PageFinished(std::shared_ptr<const ReportPage> page) {
    Pages_.push_back(std::move(page));
    // Current_ 0 means no page is shown yet, so the first page of a pass appears at once. Later
    // pages only update the counts, and the user stays on the page they are reading.
    if (Current_ == 0) {
        ShowPage(1);
        return;
    }
    UpdateActions();
    UpdateStatus();
}

void ReportPreview::SetUpActions() {
    for (QAction* zoom : {ui.ActionWholePage, ui.ActionActualSize, ui.ActionPageWidth})
        ZoomGroup_->addAction(zoom);
    // Exclusive, so exactly one zoom toggle stays checked.
    ZoomGroup_->setExclusive(true);

    ui.ActionFirstPage->setShortcuts(
        {QKeySequence(Qt::Key_Home), QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
    ui.ActionPreviousPage->setShortcut(QKeySequence(Qt::Key_PageUp));
    ui.ActionNextPage->setShortcut(QKeySequence(Qt::Key_PageDown));
    ui.ActionLastPage->setShortcuts(
        {QKeySequence(Qt::Key_End), QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
    ui.ActionClose->setShortcut(QKeySequence(Qt::Key_Escape));

    // The desktop's icon theme where there is one; the style's own icons otherwise, and text
    // alone for the functions the style has no picture of.
    const QStyle* look = style();
    const auto icon = [look](const QString& themeName, std::optional<QStyle::StandardPixmap> own) {
        // With no style icon the fallback is an empty QIcon, and the action shows its text alone.
        return QIcon::fromTheme(themeName, own ? look->standardIcon(*own) : QIcon());
    };
    ui.ActionWholePage->setIcon(icon(QStringLiteral("zoom-fit-best"), {}));
    ui.ActionActualSize->setIcon(icon(QStringLiteral("zoom-original"), {}));
    ui.ActionPageWidth->setIcon(icon(QStringLiteral("zoom-fit-width"), {}));
    ui.ActionFirstPage->setIcon(icon(QStringLiteral("go-first"), QStyle::SP_MediaSkipBackward));
    ui.ActionPreviousPage->setIcon(
        icon(QStringLiteral("go-previous"), QStyle::SP_MediaSeekBackward));
    ui.ActionNextPage->setIcon(icon(QStringLiteral("go-next"), QStyle::SP_MediaSeekForward));
    ui.ActionLastPage->setIcon(icon(QStringLiteral("go-last"), QStyle::SP_MediaSkipForward));
    ui.ActionPrinterSetup->setIcon(icon(QStringLiteral("printer"), {}));
    ui.ActionPrint->setIcon(icon(QStringLiteral("document-print"), {}));
    ui.ActionSave->setIcon(icon(QStringLiteral("document-save-as"), QStyle::SP_DialogSaveButton));
    ui.ActionLoad->setIcon(icon(QStringLiteral("document-open"), QStyle::SP_DialogOpenButton));
    ui.ActionClose->setIcon(icon(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton));
}

void ReportPreview::ConnectActions() {
    connect(ui.ActionWholePage, &QAction::triggered, this,
            [this] { ShowZoom(PageView::Zoom::WholePage); });
    connect(ui.ActionActualSize, &QAction::triggered, this,
            [this] { ShowZoom(PageView::Zoom::ActualSize); });
    connect(ui.ActionPageWidth, &QAction::triggered, this,
            [this] { ShowZoom(PageView::Zoom::PageWidth); });
    connect(ui.ActionFirstPage, &QAction::triggered, this, [this] { ShowPage(1); });
    // ShowPage clamps the number, so stepping past either end stays on the first or last page.
    connect(ui.ActionPreviousPage, &QAction::triggered, this, [this] { ShowPage(Current_ - 1); });
    connect(ui.ActionNextPage, &QAction::triggered, this, [this] { ShowPage(Current_ + 1); });
    connect(ui.ActionLastPage, &QAction::triggered, this, [this] { ShowPage(PageCount()); });
    connect(ui.ActionPrinterSetup, &QAction::triggered, this, &ReportPreview::PrinterSetupClick);
    connect(ui.ActionPrint, &QAction::triggered, this, &ReportPreview::Print);
    connect(ui.ActionSave, &QAction::triggered, this, &ReportPreview::SaveClick);
    connect(ui.ActionLoad, &QAction::triggered, this, &ReportPreview::LoadClick);
    // Goes through closeEvent, which cancels any pass under way.
    connect(ui.ActionClose, &QAction::triggered, this, &QWidget::close);
    // Ending the program closes the preview, which also cancels a pass under way.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &QWidget::close);
}

void ReportPreview::ShowZoom(PageView::Zoom zoom) {
    ui.Pages->SetZoom(zoom);
    QAction* toggle = zoom == PageView::Zoom::WholePage    ? ui.ActionWholePage
                      : zoom == PageView::Zoom::ActualSize ? ui.ActionActualSize
                                                           : ui.ActionPageWidth;
    toggle->setChecked(true);
}

void ReportPreview::UpdateActions() {
    // Save is left on during a print because it only writes pages already built.
    const bool idle = !Building_ && !Printing_;
    ui.ActionPrinterSetup->setEnabled(idle && !Loaded_);
    ui.ActionPrint->setEnabled(idle);
    ui.ActionSave->setEnabled(!Building_ && !Pages_.empty());
    ui.ActionLoad->setEnabled(idle);
    // With no pages Current_ is 0 and PageCount() is 0, so all four navigation actions are off.
    ui.ActionFirstPage->setEnabled(Current_ > 1);
    ui.ActionPreviousPage->setEnabled(Current_ > 1);
    ui.ActionNextPage->setEnabled(Current_ < PageCount());
    ui.ActionLastPage->setEnabled(Current_ < PageCount());
}

void ReportPreview::UpdateStatus() {
    BuildingLabel_->setVisible(Building_);
    if (Pages_.empty())
        PageLabel_->setText(Building_ ? QString() : QStringLiteral("No pages"));
    else
        PageLabel_->setText(QStringLiteral("Page %1 of %2").arg(Current_).arg(PageCount()));
}

void ReportPreview::ShowPrintStatus(const QString& message) {
    PrintStatusLabel_->setText(message);
    PrintStatusLabel_->setToolTip(message);
    PrintStatusLabel_->setVisible(!message.isEmpty());
}

void ReportPreview::PrinterSetupClick() {
    if (Building_ || Printing_ || Loaded_)
        return;
    // A temporary printer carries the stored settings into the dialog, and PrintSettingsFrom reads
    // the choices back from it.
    QPrinter printer(QPrinter::HighResolution);
    ApplyPrintSettings(Settings_, printer);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Printer setup"));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintShowPageSize);
    // qMax keeps the range valid when there are no pages: 0 pages gives 1 to 1.
    dialog.setMinMax(1, qMax(1, PageCount()));
    if (dialog.exec() == QDialog::Accepted)
        ApplyPrinterSetup(PrintSettingsFrom(printer));
}

void ReportPreview::SaveClick() {
    if (Building_ || Pages_.empty())
        return;
    QString chosenFilter;
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save pages"), QString(),
        PageFileFilter() + QStringLiteral(";;") + PdfFilter(), &chosenFilter);
    if (!path.isEmpty())
        SaveTo(WithSuffix(path, chosenFilter));
}

void ReportPreview::LoadClick() {
    if (Building_ || Printing_)
        return;
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Load pages"), QString(),
                                     PageFileFilter() + QStringLiteral(";;All files (*)"));
    if (!path.isEmpty())
        LoadFrom(path);
}
