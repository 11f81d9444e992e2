/*
 * Drives ReportPreview against SampleReport's three-page listing. It covers building pages while
 * the pass runs, navigation keys and zoom toggles, the ways a preview ends, printing through a
 * fresh pass, saving and loading page files, printer setup, regeneration and the owner's toolbar
 * row. Most tests use a shown, active preview from BuiltPreview. Others hook the sample's
 * AfterLine callback to act in the middle of a pass. WhenReady polls from the event loop to reach
 * modal dialogs and window states while the calling code is blocked. BeforePrintCalls and
 * LinesProduced on the sample tell how many passes ran and how far the last one got.
 */
#include "ReportPreview.h"
#include "PageFile.h"
#include "PdfContents.h"
#include "SampleReport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPrintDialog>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

namespace {

constexpr int SampleLines = 150; // 66 + 68 + 16 lines and the summary: three pages

// Returns the first top-level ReportPreview, or null when none exists. Tests use it to find the
// window a static Preview call made, and to confirm that window is gone afterwards.
ReportPreview* OpenPreview() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<ReportPreview*>(widget))
            return preview;
    return nullptr;
}

// Returns an empty string when no label named PageLabel exists, so a status comparison fails
// instead of dereferencing null.
QString StatusText(const ReportPreview& window) {
    const auto* label = window.findChild<QLabel*>(QStringLiteral("PageLabel"));
    return label ? label->text() : QString();
}

// Runs `action` from the event loop as soon as `ready` holds.
void WhenReady(std::function<bool()> ready, std::function<void()> action) {
    // The timer has no parent and deletes itself once ready holds, so a caller can start it and
    // then block, for example in a modal dialog, without keeping hold of it.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, ready, action] {
        if (!ready())
            return;
        // The timer is stopped before the action runs. Otherwise an action that spins an event
        // loop, such as rejecting a dialog, could let the timer fire again and run the action
        // twice.
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and replaces the path only on commit, so the path holds
    // all the bytes or none of them.
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    QVERIFY(file.commit());
}

// A complete preview of the three-page sample, shown and active as the user sees it, with
// failures collected instead of shown in message boxes.
struct BuiltPreview {
    // Members are initialised in declaration order, so Sample and Settings exist before Window is
    // built from them. Moving Window above them would hand it members that are not yet
    // constructed.
    SampleReport Sample{SampleLines};
    ReportPrintSettings Settings;
    ReportPreview Window{Sample.Report, Settings};
    QStringList Errors;
    BandedReport::PassResult Result;

    BuiltPreview() {
        // The reporter is installed before Build, so errors raised during the first pass are
        // already collected.
        Window.SetErrorReporter([this](const QString& message) { Errors << message; });
        Window.resize(1024, 768);
        Window.show();
        Window.activateWindow();
        // Build runs the whole pass before the constructor returns; Result keeps its outcome for
        // the tests to check.
        Result = Window.Build();
    }
};

// The three ways a test ends a preview: the Escape key, the Close action, or quitting the
// application.
enum class Ending { EscapeKey, CloseButton, ApplicationQuits };

} // namespace

Q_DECLARE_METATYPE(Ending)

class ReportPreviewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesAppearWhileTheyAreBuilt();
    void completeWindowShowsTheFirstPageAtPageWidth();
    void navigationKeys_data();
    void navigationKeys();
    void zoomTogglesAreExclusive();
    void previewReturnsOnceTheWindowIsGone_data();
    void previewReturnsOnceTheWindowIsGone();
    void previewDuringAPassReturnsAtOnce();
    void printRunsANewPassOntoThePrinter_data();
    void printRunsANewPassOntoThePrinter();
    void savedPagesLoadBack_data();
    void savedPagesLoadBack();
    void loadedPagesPrintWithoutANewPass();
    void aBadFileKeepsThePages_data();
    void aBadFileKeepsThePages();
    void printerSetupOffersThePagesBuilt();
    void confirmedPrinterSetupLaysOutItsOrientation();
    void regenerateRunsANewPassFromPageOne_data();
    void regenerateRunsANewPassFromPageOne();
    void regenerateDuringAPassStartsItAgain();
    void regenerateDuringAPrintFollowsIt();
    void ownWidgetsGetAToolBarRowOfTheirOwn();
};

void ReportPreviewTest::initTestCase() {
    // The program's main window outlives every preview; here a preview is often the only
    // window, and closing it must not post a quit that would end the next test's event loops.
    QApplication::setQuitOnLastWindowClosed(false);
}

void ReportPreviewTest::pagesAppearWhileTheyAreBuilt() {
    QTemporaryDir dir;
    const QString early = dir.filePath(QStringLiteral("early.tarnpages"));
    SampleReport sample(SampleLines);
    ReportPrintSettings settings;
    ReportPreview window(sample.Report, settings);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    struct Seen {
        // Each field starts at the opposite of the value the test expects, so a hook that records
        // nothing cannot pass by accident.
        int Pages = -1;
        bool Shown = false;
        int PageAfterPgDn = -1;
        QString Status;
        bool PrintEnabled = true;
        bool SetupEnabled = true;
        bool Saved = true;
    };
    std::optional<Seen> first, afterPageOne;
    sample.AfterLine = [&](int line) {
        if (line != 1 && line != 80)
            return;
        Seen seen;
        seen.Pages = window.PageCount();
        seen.Shown = window.PageCount() > 0 && window.ui.Pages->Page() == window.Pages()[0].get();
        // Page 1 is the last page built so far, so PageDown must stay on it rather than move to a
        // page that does not exist yet.
        QTest::keyClick(window.ui.Pages, Qt::Key_PageDown); // on the last page built so far
        seen.PageAfterPgDn = window.CurrentPage();
        seen.Status = StatusText(window);
        seen.PrintEnabled = window.ui.ActionPrint->isEnabled();
        seen.SetupEnabled = window.ui.ActionPrinterSetup->isEnabled();
        // Saving in the middle of a pass must be refused; the check at the end also proves no file
        // was left behind.
        seen.Saved = window.SaveTo(early);
        (line == 1 ? first : afterPageOne) = seen;
    };

    QCOMPARE(window.Build(), BandedReport::PassResult::Completed);

    QVERIFY(first && afterPageOne);
    QCOMPARE(first->Pages, 0);
    QCOMPARE(afterPageOne->Pages, 1); // page 1 is finished once line 67 starts page 2
    QVERIFY(afterPageOne->Shown);
    QCOMPARE(afterPageOne->PageAfterPgDn, 1);
    QCOMPARE(afterPageOne->Status, QStringLiteral("Page 1 of 1"));
    for (const Seen& seen : {*first, *afterPageOne}) {
        QVERIFY(!seen.PrintEnabled);
        QVERIFY(!seen.SetupEnabled);
        QVERIFY(!seen.Saved);
    }
    QVERIFY(!QFile::exists(early));
    // Once Build has returned, the actions that were off during the pass are enabled.
    QVERIFY(window.ui.ActionPrint->isEnabled());
    QVERIFY(window.ui.ActionPrinterSetup->isEnabled());
}

void ReportPreviewTest::completeWindowShowsTheFirstPageAtPageWidth() {
    BuiltPreview preview;
    const ReportPreview& window = preview.Window;

    QCOMPARE(preview.Result, BandedReport::PassResult::Completed);
    QCOMPARE(window.windowTitle(), QStringLiteral("tarn"));
    QCOMPARE(window.PageCount(), 3);
    QCOMPARE(window.CurrentPage(), 1);
    QCOMPARE(window.ui.Pages->Page(), window.Pages()[0].get());
    QCOMPARE(StatusText(window), QStringLiteral("Page 1 of 3"));
    QVERIFY(window.ui.ActionPageWidth->isChecked());
    QCOMPARE(window.ui.Pages->CurrentZoom(), PageView::Zoom::PageWidth);
    // On page 1 of 3, only the next-page action is available.
    QVERIFY(!window.ui.ActionPreviousPage->isEnabled());
    QVERIFY(window.ui.ActionNextPage->isEnabled());
}

void ReportPreviewTest::navigationKeys_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("expected");

    const Qt::KeyboardModifiers none;
    QTest::newRow("PgDn goes on") << 1 << int(Qt::Key_PageDown) << none << 2;
    QTest::newRow("PgDn on the last page stays") << 3 << int(Qt::Key_PageDown) << none << 3;
    QTest::newRow("PgUp goes back") << 3 << int(Qt::Key_PageUp) << none << 2;
    QTest::newRow("PgUp on page 1 stays") << 1 << int(Qt::Key_PageUp) << none << 1;
    QTest::newRow("Home") << 3 << int(Qt::Key_Home) << none << 1;
    QTest::newRow("Ctrl+PgUp") << 3 << int(Qt::Key_PageUp)
                               << Qt::KeyboardModifiers(Qt::ControlModifier) << 1;
    QTest::newRow("End") << 1 << int(Qt::Key_End) << none << 3;
    QTest::newRow("Ctrl+PgDn") << 1 << int(Qt::Key_PageDown)
                               << Qt::KeyboardModifiers(Qt::ControlModifier) << 3;
}

void ReportPreviewTest::navigationKeys() {
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, expected);
    BuiltPreview preview;
    ReportPreview& window = preview.Window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Pages are numbered from 1 here.
    window.ShowPage(from);

    QTest::keyClick(window.ui.Pages, static_cast<Qt::Key>(key), modifiers);

    QCOMPARE(window.CurrentPage(), expected);
    // Pages() is indexed from 0, so page 3 is Pages()[2].
    QCOMPARE(window.ui.Pages->Page(), window.Pages()[static_cast<std::size_t>(expected - 1)].get());
    QCOMPARE(StatusText(window), QStringLiteral("Page %1 of 3").arg(expected));
}

void ReportPreviewTest::zoomTogglesAreExclusive() {
    BuiltPreview preview;
    const Ui::ReportPreview& ui = preview.Window.ui;
    const std::pair<QAction*, PageView::Zoom> toggles[] = {
        {ui.ActionWholePage, PageView::Zoom::WholePage},
        {ui.ActionActualSize, PageView::Zoom::ActualSize},
        {ui.ActionPageWidth, PageView::Zoom::PageWidth},
        {ui.ActionPageWidth, PageView::Zoom::PageWidth}, // pressing the chosen one keeps it
    };
    for (const auto& [pressed, zoom] : toggles) {
        pressed->trigger();
        // Every toggle is checked after each press, and only the pressed one may be on.
        for (const auto& [toggle, unused] : toggles)
            QCOMPARE(toggle->isChecked(), toggle == pressed);
        QCOMPARE(ui.Pages->CurrentZoom(), zoom);
    }
}

void ReportPreviewTest::previewReturnsOnceTheWindowIsGone_data() {
    // A positive line ends the preview in the middle of the pass, right after that line.
    QTest::addColumn<int>("atLine"); // 0: once every page is built
    QTest::addColumn<Ending>("ending");

    QTest::newRow("Esc while building") << 10 << Ending::EscapeKey;
    QTest::newRow("application quits while building") << 10 << Ending::ApplicationQuits;
    QTest::newRow("Esc once complete") << 0 << Ending::EscapeKey;
    QTest::newRow("close button once complete") << 0 << Ending::CloseButton;
    QTest::newRow("application quits once complete") << 0 << Ending::ApplicationQuits;
}

void ReportPreviewTest::previewReturnsOnceTheWindowIsGone() {
    QFETCH(int, atLine);
    QFETCH(Ending, ending);
    SampleReport sample(SampleLines);
    ReportPrintSettings settings;
    bool ended = false;
    // Records that the ending ran and performs it on whatever preview window is open at that
    // moment.
    const auto end = [ending, &ended] {
        ended = true;
        ReportPreview* window = OpenPreview();
        QVERIFY(window);
        if (ending == Ending::EscapeKey) {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window->ui.Pages, Qt::Key_Escape);
        } else if (ending == Ending::CloseButton) {
            window->ui.ActionClose->trigger();
        } else {
            QApplication::quit();
        }
    };
    if (atLine > 0) {
        // Arrives as the user's input does: in the events the pass dispatches between lines.
        sample.AfterLine = [&](int line) {
            if (line == atLine)
                QTimer::singleShot(0, end);
        };
    } else {
        // With no line given, polling waits until the window exists and its pass has finished.
        WhenReady([] { return OpenPreview() && !OpenPreview()->IsBuilding(); }, end);
    }

    bool returned = false;
    const auto preview = [&] {
        ReportPreview::Preview(sample.Report, settings);
        returned = true;
    };
    if (ending == Ending::ApplicationQuits) {
        // Preview is posted to run inside QApplication::exec, so QApplication::quit has the
        // application's loop to end, and exec returns once Preview has.
        QTimer::singleShot(0, preview);
        QApplication::exec(); // quitting needs the application's own loop
    } else {
        preview();
    }

    QVERIFY(ended);
    QVERIFY(returned);
    // After Preview returns, no window is left, the pass is not running and only one pass started.
    // A cut-short pass stops at the chosen line, for example 10; a completed one produces all 150
    // lines.
    QCOMPARE(OpenPreview(), nullptr);
    QVERIFY(!sample.Report.IsRunning());
    QVERIFY(!sample.Report.ProcessEvents); // the hook the window set is gone with it
    QCOMPARE(sample.BeforePrintCalls, 1);
    QCOMPARE(sample.LinesProduced, atLine > 0 ? atLine : SampleLines);
}

// A Preview call made during another pass must return without starting a pass or leaving a window.
void ReportPreviewTest::previewDuringAPassReturnsAtOnce() {
    SampleReport sample(SampleLines);
    ReportPrintSettings settings;
    int nestedBeforePrints = -1;
    sample.AfterLine = [&](int line) {
        if (line != 5)
            return;
        ReportPreview::Preview(sample.Report, settings);
        // This stays 1 if the nested call started no pass of its own.
        nestedBeforePrints = sample.BeforePrintCalls;
    };
    // The outer window lives only inside the lambda and is never shown. It is destroyed before
    // OpenPreview runs, which lists hidden top-level widgets too, so a null result means the
    // nested call left no window.
    const auto result = [&] {
        ReportPreview window(sample.Report, settings);
        return window.Build();
    }();
    QCOMPARE(result, BandedReport::PassResult::Completed);
    QCOMPARE(nestedBeforePrints, 1);
    QCOMPARE(OpenPreview(), nullptr);
}

void ReportPreviewTest::printRunsANewPassOntoThePrinter_data() {
    QTest::addColumn<int>("firstPage");
    QTest::addColumn<int>("lastPage");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("expectedSheets");

    // A first and last page of 0 stand for every page, so the "all pages" row expects all three
    // sheets.
    QTest::newRow("all pages") << 0 << 0 << false << 3;
    QTest::newRow("pages 2 to 3") << 2 << 3 << false << 2;
    // 45 lines on page 1 and 47 on each later page: 150 lines and the summary take four.
    QTest::newRow("landscape chosen in printer setup") << 0 << 0 << true << 4;
}

void ReportPreviewTest::printRunsANewPassOntoThePrinter() {
    QFETCH(int, firstPage);
    QFETCH(int, lastPage);
    QFETCH(bool, landscape);
    QFETCH(int, expectedSheets);
    QTemporaryDir dir;
    BuiltPreview preview;
    const ReportPreview::PageList shownBefore = preview.Window.Pages();
    ReportPrintSettings chosen;
    chosen.OutputFileName = dir.filePath(QStringLiteral("printed.pdf"));
    chosen.FirstPage = firstPage;
    chosen.LastPage = lastPage;
    chosen.Orientation = landscape ? PageOrientation::Landscape : PageOrientation::Portrait;
    // ApplyPrinterSetup stores the choice in the settings the window was given; the check on
    // preview.Settings below relies on this.
    preview.Window.ApplyPrinterSetup(chosen);

    preview.Window.Print();

    QCOMPARE(preview.Errors, QStringList());
    // Printing does not reuse the preview's pages: it runs a second pass, which produces every
    // line again.
    QCOMPARE(preview.Sample.BeforePrintCalls, 2);
    QCOMPARE(preview.Sample.LinesProduced, SampleLines);
    const QByteArray pdf = PdfInspection::ReadAll(chosen.OutputFileName);
    QCOMPARE(PdfInspection::PageCount(pdf), expectedSheets);
    QCOMPARE(PdfInspection::MediaBoxes(pdf), PdfInspection::A4Sheets(expectedSheets, landscape));
    QCOMPARE(PdfInspection::Title(pdf), QStringLiteral("tarn")); // the job's name
    QCOMPARE(preview.Settings, chosen);
    QVERIFY(preview.Window.Pages() == shownBefore); // the preview keeps its own pages
}

void ReportPreviewTest::savedPagesLoadBack_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("pdf");

    // The format follows the file name. The PDF row uses an upper-case extension and still expects
    // PDF output.
    QTest::newRow("page file") << QStringLiteral("listing.tarnpages") << false;
    QTest::newRow("PDF") << QStringLiteral("listing.PDF") << true;
}

void ReportPreviewTest::savedPagesLoadBack() {
    QFETCH(QString, name);
    QFETCH(bool, pdf);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    BuiltPreview preview;

    QVERIFY(preview.Window.SaveTo(path));

    QCOMPARE(preview.Errors, QStringList());
    // The PDF is only checked for its three pages; loading back applies to page files.
    if (pdf) {
        QCOMPARE(PdfInspection::PageCount(PdfInspection::ReadAll(path)), 3);
        return;
    }
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Written page by page, in version 2; a file of version 1 (the one-page example of
    // docs/page-file-format.md) still loads.
    QCOMPARE(saved.read(12), QByteArray::fromHex("5441 524e 5041 4745 0200 0000"));
    const QString first = dir.filePath(QStringLiteral("first.tarnpages"));
    QFile old(first);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray::fromHex("5441 524e 5041 4745 0100 0000 0100 0000"
                                  "0000 0000 0068 a040 0000 0000 0034 a740"
                                  "0100 0000 0400 0000 5361 6e73 0000 0000"
                                  "0000 2440 9001 0002 0000 0000 0000 0000"
                                  "0000 5940 0000 0000 0000 5940 0000 0000"
                                  "00b0 9d40 0000 0000 0000 4440 ffff ffff"
                                  "0100 0000 0000 0059 4000 0000 0000 0059"
                                  "4000 0000 0000 407f 4000 0000 0000 0044"
                                  "4000 0000 ff00 0000 0000 0200 0000 4800"
                                  "6900 e228 50ec"));
    old.close();
    // A 10-line report builds a single page, so the counts below show which pages the window holds
    // after each load.
    SampleReport other(10);
    ReportPrintSettings settings;
    ReportPreview window(other.Report, settings);
    window.Build();
    QCOMPARE(window.PageCount(), 1);
    QVERIFY(!window.ShowsLoadedPages());
    QVERIFY(window.LoadFrom(first));
    QCOMPARE(window.PageCount(), 1);
    QVERIFY(window.ShowsLoadedPages());
    QVERIFY(window.LoadFrom(path));
    QCOMPARE(window.PageCount(), 3);
    QCOMPARE(window.CurrentPage(), 1);
    QCOMPARE(StatusText(window), QStringLiteral("Page 1 of 3"));
    QVERIFY(window.ShowsLoadedPages());
    // With loaded pages the printer setup is off, while printing stays available.
    QVERIFY(!window.ui.ActionPrinterSetup->isEnabled());
    QVERIFY(window.ui.ActionPrint->isEnabled());
}

void ReportPreviewTest::loadedPagesPrintWithoutANewPass() {
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("listing.tarnpages"));
    {
        BuiltPreview preview;
        QVERIFY(preview.Window.SaveTo(saved));
    }
    BuiltPreview preview;
    QVERIFY(preview.Window.LoadFrom(saved));
    ReportPrintSettings chosen;
    chosen.OutputFileName = dir.filePath(QStringLiteral("printed.pdf"));
    chosen.FirstPage = chosen.LastPage = 2; // chosen for the report's pages, not for a file's
    preview.Window.ApplyPrinterSetup(chosen);

    preview.Window.Print();

    QCOMPARE(preview.Errors, QStringList());
    // The count stays at the single build pass, and the printed PDF holds all three loaded pages
    // despite the range.
    QCOMPARE(preview.Sample.BeforePrintCalls, 1);
    QCOMPARE(PdfInspection::PageCount(PdfInspection::ReadAll(chosen.OutputFileName)), 3);
}

void ReportPreviewTest::aBadFileKeepsThePages_data() {
    QTest::addColumn<QByteArray>("contents");

    // An empty entry writes no file at all, which tests a missing path.
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("not a page file") << QByteArray("%PDF-1.4 something else entirely");
    QTest::newRow("cut short") << QByteArray("TARNPAGE");
}

void ReportPreviewTest::aBadFileKeepsThePages() {
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.tarnpages"));
    if (!contents.isEmpty())
        WriteFile(path, contents);
    BuiltPreview preview;
    ReportPreview& window = preview.Window;
    window.ShowPage(2);
    const ReportPreview::PageList before = window.Pages();

    QVERIFY(!window.LoadFrom(path));

    // The expected message comes from PageFile::Load on the same path, so the test does not depend
    // on its wording.
    const PageFile::LoadResult expected = PageFile::Load(path);
    QVERIFY(!expected.Ok());
    QCOMPARE(preview.Errors, QStringList{expected.Error});
    // A failed load leaves the built pages, the current page 2 and the printer setup exactly as
    // they were.
    QVERIFY(window.Pages() == before);
    QCOMPARE(window.CurrentPage(), 2);
    QVERIFY(!window.ShowsLoadedPages());
    QVERIFY(window.ui.ActionPrinterSetup->isEnabled());
}

void ReportPreviewTest::printerSetupOffersThePagesBuilt() {
    BuiltPreview preview;
    // Copies is changed before the dialog opens, so the comparison at the end also shows that a
    // rejected dialog leaves that field alone.
    preview.Settings.Copies = 2;
    const ReportPrintSettings before = preview.Settings;
    int minPage = -1;
    int maxPage = -1;
    // ActionPrinterSetup's trigger blocks in the dialog's own loop, so the bounds are read and the
    // dialog rejected from the polling timer.
    WhenReady([] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()); },
              [&] {
                  auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                  minPage = dialog->minPage();
                  maxPage = dialog->maxPage();
                  dialog->reject();
              });

    preview.Window.ui.ActionPrinterSetup->trigger();

    QCOMPARE(minPage, 1);
    QCOMPARE(maxPage, 3);
    QCOMPARE(preview.Settings, before); // not confirmed: nothing stored
}

void ReportPreviewTest::confirmedPrinterSetupLaysOutItsOrientation() {
    QTemporaryDir dir;
    BuiltPreview preview;
    preview.Settings.OutputFileName = dir.filePath(QStringLiteral("printed.pdf"));
    preview.Settings.Orientation = PageOrientation::Landscape;
    preview.Settings.Copies = 2;
    const ReportPrintSettings before = preview.Settings;
    // Accepting without changes keeps the settings, and the report's page takes the landscape
    // orientation they hold.
    WhenReady([] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()); },
              [] { qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())->accept(); });

    preview.Window.ui.ActionPrinterSetup->trigger();

    QCOMPARE(preview.Settings, before);
    QCOMPARE(preview.Sample.Report.Page().Orientation(), PageOrientation::Landscape);
}

void ReportPreviewTest::regenerateRunsANewPassFromPageOne_data() {
    QTest::addColumn<bool>("loaded");
    QTest::newRow("the pass's pages") << false;
    // In this row the pages are saved and loaded back first, so regenerating also replaces pages
    // that came from a file.
    QTest::newRow("loaded pages") << true;
}

// The owner changed what the report prints: a new pass, its pages in place of the old ones (of a
// file too), shown from page 1.
void ReportPreviewTest::regenerateRunsANewPassFromPageOne() {
    QFETCH(bool, loaded);
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("listing.tarnpages"));
    BuiltPreview preview;
    ReportPreview& window = preview.Window;
    if (loaded) {
        QVERIFY(window.SaveTo(saved));
        QVERIFY(window.LoadFrom(saved));
    }
    window.ShowPage(3);
    // With only 10 lines the new pass fits on one page, which makes its pages easy to tell from
    // the old three.
    preview.Sample.Lines = 10;

    window.Regenerate();

    QCOMPARE(preview.Sample.BeforePrintCalls, 2);
    QCOMPARE(window.PageCount(), 1);
    QCOMPARE(window.CurrentPage(), 1);
    QCOMPARE(window.ui.Pages->Page(), window.Pages()[0].get());
    QCOMPARE(StatusText(window), QStringLiteral("Page 1 of 1"));
    QVERIFY(!window.ShowsLoadedPages());
    QVERIFY(window.ui.ActionPrinterSetup->isEnabled());
}

// A regeneration asked for during the preview's pass cancels it before its next line and starts
// again: one set of pages, from the second pass alone.
void ReportPreviewTest::regenerateDuringAPassStartsItAgain() {
    SampleReport sample(SampleLines);
    ReportPrintSettings settings;
    ReportPreview window(sample.Report, settings);
    int lastLineOfFirstPass = 0;
    sample.AfterLine = [&](int line) {
        // The hook acts only during the first pass, so the restarted pass runs untouched.
        if (sample.BeforePrintCalls != 1)
            return;
        lastLineOfFirstPass = line;
        if (line == 80) // page 1 is out by now
            window.Regenerate();
    };

    QCOMPARE(window.Build(), BandedReport::PassResult::Completed);

    QVERIFY2(lastLineOfFirstPass <= 81, qPrintable(QString::number(lastLineOfFirstPass)));
    QCOMPARE(sample.BeforePrintCalls, 2);
    QCOMPARE(sample.LinesProduced, SampleLines);
    QCOMPARE(window.PageCount(), 3);
    QCOMPARE(window.CurrentPage(), 1);
    QVERIFY(!window.IsBuilding());
}

// During a print the pass onto the printer runs to its end; the new pass follows it.
void ReportPreviewTest::regenerateDuringAPrintFollowsIt() {
    QTemporaryDir dir;
    BuiltPreview preview;
    preview.Settings.OutputFileName = dir.filePath(QStringLiteral("printed.pdf"));
    preview.Sample.AfterLine = [&](int line) {
        if (preview.Sample.BeforePrintCalls == 2 && line == 100)
            preview.Window.Regenerate();
    };

    preview.Window.Print();

    // The printed file still has all three pages, and a third pass then rebuilt the preview's
    // pages once printing ended.
    QCOMPARE(PdfInspection::PageCount(PdfInspection::ReadAll(preview.Settings.OutputFileName)), 3);
    QCOMPARE(preview.Sample.BeforePrintCalls, 3);
    QCOMPARE(preview.Window.PageCount(), 3);
    QVERIFY(!preview.Window.IsBuilding());
}

// The owner's widgets get a toolbar row of their own, shown only once there is one.
void ReportPreviewTest::ownWidgetsGetAToolBarRowOfTheirOwn() {
    BuiltPreview preview;
    ReportPreview& window = preview.Window;
    // The extra row starts hidden while it holds no widget.
    QVERIFY(!window.ui.OwnToolBar->isVisible());
    auto* first = new QLabel(QStringLiteral("first"));
    auto* second = new QLabel(QStringLiteral("second"));
    window.AddToolBarWidget(first);
    window.AddToolBarWidget(second);
    // Without processing events, the new row's visibility and geometry would not be laid out for
    // the checks below.
    QCoreApplication::processEvents(); // lays the new row out

    const QList<QAction*> actions = window.ui.OwnToolBar->actions();
    // Two widgets give three actions, with a separator placed between them.
    QCOMPARE(actions.size(), 3);
    QCOMPARE(window.ui.OwnToolBar->widgetForAction(actions[0]), first);
    QVERIFY(actions[1]->isSeparator());
    QCOMPARE(window.ui.OwnToolBar->widgetForAction(actions[2]), second);
    QVERIFY(window.ui.OwnToolBar->isVisible());
    // The own row sits at or below the bottom of the main toolbar, and the second widget's
    // rectangle, moved into window coordinates, lies inside that row.
    QVERIFY(window.ui.OwnToolBar->y() >= window.ui.ToolBar->geometry().bottom());
    QVERIFY(window.ui.OwnToolBar->geometry().contains(
        second->geometry().translated(window.ui.OwnToolBar->pos())));
}

// Unlike the listing tests, this one needs a full QApplication, because it creates widgets,
// windows and dialogs.
QTEST_MAIN(ReportPreviewTest)
#include "ReportPreviewTest.moc"
