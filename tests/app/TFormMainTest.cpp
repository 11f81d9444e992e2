/*
 * Tests the main window: its default controls and how they link to the listing settings, its tab
 * order and keys, and whole runs driven from the Go button. The click on Go does not return until
 * its modal windows are gone. So the helpers act from timers that poll the top-level widgets
 * inside that loop, answering warnings, reading and closing previews, and pressing Cancel in the
 * progress window. A slow, endless scan replaces the real tree builder to test the progress window
 * and cancelling. After each run, the tree must be released, the window must no longer be running,
 * and no override cursor may be left.
 */
#include "TFormMain.h"
#include "DirTree.h"
#include "FixedListingOptions.h"
#include "FixtureTree.h"
#include "ListingSettings.h"
#include "ReportPreview.h"
#include "ScanControl.h"
#include "ScanProgressDialog.h"
#include "SlowTreeEnumerator.h"
#include "TFormReport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <functional>

// With this overload, a failed QCOMPARE of two ListingSettings prints both values, with every
// field in a fixed order.
char* toString(const ListingSettings& s) {
    const auto font = [](const ListingSettings::FontChoice& f) {
        return QStringLiteral("%1,%2").arg(f.Family).arg(f.Points);
    };
    return QTest::toString(QStringLiteral("[%1] columns %2 tab %3 depth %4 font [%5] special [%6] "
                                          "switches %7%8%9%10%11%12%13%14")
                               .arg(s.Caption)
                               .arg(s.Columns)
                               .arg(s.Tab)
                               .arg(s.FontDepth)
                               .arg(font(s.NormalFont), font(s.SpecialFont))
                               .arg(s.Root)
                               .arg(s.Date)
                               .arg(s.Summary)
                               .arg(s.FileCount)
                               .arg(s.Size)
                               .arg(s.TotalFiles)
                               .arg(s.TotalSize)
                               .arg(s.SubdirCount));
}

namespace {

// The listing options as the window's controls and font dialogs show them.
ListingSettings Shown(const TFormMain& form) {
    // Reads each value back from the controls and font dialogs, not from any stored settings, so a
    // comparison shows what the user would see.
    const Ui::TFormMain& ui = form.ui;
    const auto choice = [](const QFont& font) {
        return ListingSettings::FontChoice{font.family(), font.pointSizeF()};
    };
    ListingSettings shown;
    shown.Caption = ui.EditCaption->text();
    shown.Columns = ui.TrackBarColumns->value();
    shown.Tab = ui.TrackBarTab->value();
    shown.FontDepth = form.FontDepth();
    shown.NormalFont = choice(form.FontDialogNormal());
    shown.SpecialFont = choice(form.FontDialogSpecial());
    shown.Root = ui.CBroot->isChecked();
    shown.Date = ui.CBdate->isChecked();
    shown.Summary = ui.CBsummary->isChecked();
    shown.FileCount = ui.CBfc->isChecked();
    shown.Size = ui.CBhd->isChecked();
    shown.TotalFiles = ui.CBtfc->isChecked();
    shown.TotalSize = ui.CBthd->isChecked();
    shown.SubdirCount = ui.CBsdc->isChecked();
    return shown;
}

// Runs `action` on the next modal dialog or preview window to appear, from the event loop.
void WhenModalAppears(std::function<void(QWidget*)> action) {
    // The timer polls every 10 ms. A run's warning opens inside the Go click, so the action can
    // only come from a timer firing within that dialog's own event loop. The timer has no parent
    // and deletes itself after its first match.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

// Runs `action` on the preview once it is open and, unless `whileBuilding`, complete.
void WhenPreviewIs(bool whileBuilding, std::function<void(ReportPreview*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer, whileBuilding, action] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* preview = qobject_cast<ReportPreview*>(widget);
            // A preview qualifies only while it is open, has at least one page, and is building
            // exactly when whileBuilding is true. So true catches it mid-build, and false waits
            // until the build is done.
            if (preview && !preview->IsClosed() && preview->PageCount() > 0 &&
                preview->IsBuilding() == whileBuilding) {
                timer->stop();
                timer->deleteLater();
                action(preview);
                return;
            }
        }
    });
    timer->start();
}

// Runs `action` on the scan's progress window once it shows, from the event loop.
void WhenProgressShows(std::function<void(ScanProgressDialog*)> action) {
    // Only a progress window that is visible counts, so a created but hidden dialog does not
    // trigger the action.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* progress = qobject_cast<ScanProgressDialog*>(widget);
                progress && progress->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(progress);
                return;
            }
        }
    });
    timer->start();
}

// Collects the text items of every page, in page order, and skips items of other kinds.
QStringList PageTexts(const ReportPreview& preview) {
    QStringList texts;
    for (const auto& page : preview.Pages()) {
        for (const PageItem& item : page->Items) {
            if (item.ItemKind == PageItem::Kind::Text)
                texts << item.Text;
        }
    }
    return texts;
}

// A window with its report form, as the program starts them.
struct Program {
    TFormMain FormMain;
    // Built after FormMain, since it takes a reference to it. The constructor then links the two
    // with SetReport before showing the window, as the program does.
    TFormReport FormReport{FormMain, "."};
    Program() {
        FormMain.SetReport(&FormReport);
        FormMain.show();
    }
};

// A scan of the slow endless tree, which runs until it is cancelled; counts the scans that
// returned cancelled.
TFormMain::TreeBuilder SlowScan(std::atomic<int>& cancelled) {
    // The lambda captures the counter by reference, so the counter must outlive every scan the
    // builder runs. The counter goes up by one only when the control reports cancelled once
    // BuildTree returns.
    return [&cancelled](DirTree& tree, const std::string& path, ScanControl& control) {
        SlowTreeEnumerator slow;
        tree.BuildTree(path, slow, 1, &control);
        cancelled += control.Cancelled();
    };
}

// Watches the windows that a run opens, from the event loop: when the progress window first
// shows, and every warning and preview, which it records and closes so that no run waits for
// them.
class RunWindows {
public:
    RunWindows() {
        // Polls every 5 ms. The elapsed time counts from construction, so tests create this object
        // just before clicking Go.
        QObject::connect(&Poll_, &QTimer::timeout, [this] { Look(); });
        Poll_.start(5);
        SinceStart_.start();
    }

    // Stays -1 if no progress window was ever seen visible.
    qint64 ProgressShownAfterMs = -1;
    QStringList Warnings;
    int Previews = 0;

private:
    void Look() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            // Only the first sighting is recorded, so the value is when the window opened, not
            // when it was last seen.
            if (qobject_cast<ScanProgressDialog*>(widget) && ProgressShownAfterMs < 0)
                ProgressShownAfterMs = SinceStart_.elapsed();
            if (auto* box = qobject_cast<QMessageBox*>(widget)) {
                Warnings << box->text();
                // Accepting the box closes it, so the run that opened it can go on.
                box->accept();
            }
            if (auto* preview = qobject_cast<ReportPreview*>(widget);
                preview && !preview->IsClosed()) {
                ++Previews;
                preview->close();
            }
        }
    }

    // The polling stops when the object is destroyed, because the timer is a member.
    QTimer Poll_;
    QElapsedTimer SinceStart_;
};

// How the user stops a long scan.
enum class Stop { CancelButton, Escape };

} // namespace

// Lets Stop serve as a data column for the long-scan test.
Q_DECLARE_METATYPE(Stop)

class TFormMainTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithTheDefaults() {
        TFormMain form;
        const Ui::TFormMain& ui = form.ui;
        QCOMPARE(form.windowTitle(), QStringLiteral("tarn! v0.1"));
        QCOMPARE(form.size(), QSize(342, 386));
        QCOMPARE(ui.Dir->text(), QStringLiteral("/"));
        QCOMPARE(ui.EditCaption->text(), QStringLiteral("directory listing"));
        QCOMPARE(ui.TrackBarColumns->value(), 2);
        QCOMPARE(ui.TrackBarColumns->minimum(), 1);
        QCOMPARE(ui.TrackBarColumns->maximum(), 5);
        QCOMPARE(ui.TrackBarTab->value(), 10);
        QCOMPARE(ui.TrackBarTab->minimum(), 6);
        QCOMPARE(ui.TrackBarTab->maximum(), 16);
        QCOMPARE(ui.LabelColV->text(), QStringLiteral("2"));
        QCOMPARE(ui.LabelTabV->text(), QStringLiteral("10"));
        QCOMPARE(form.FontDepth(), 0);
        QCOMPARE(ui.LabelFontDepth->text(), QStringLiteral("0"));
        for (QCheckBox* box :
             {ui.CBroot, ui.CBdate, ui.CBsummary, ui.CBfc, ui.CBhd, ui.CBtfc, ui.CBthd, ui.CBsdc})
            QVERIFY2(box->isChecked() && box->isEnabled(), qPrintable(box->objectName()));
        QCOMPARE(form.FontDialogNormal().family(), QStringLiteral("Arial"));
        QCOMPARE(form.FontDialogNormal().pointSize(), 8);
        // The special font starts equal to the normal font.
        QCOMPARE(form.FontDialogSpecial(), form.FontDialogNormal());
        QVERIFY(ui.ButtonGo->isDefault());
        // No tree is held before the first run.
        QCOMPARE(form.DirList(), nullptr);
    }

    // The window starts at the listing defaults, the ones the command line starts from: every
    // control, and the fonts of both font dialogs as the command line makes them.
    void controlsStartAtTheListingDefaults() {
        TFormMain form;
        const ListingSettings defaults;
        // A mismatch is printed through the toString overload above.
        QCOMPARE(Shown(form), defaults);
        QCOMPARE(form.FontDialogNormal(), FixedListingOptions::FontOf(defaults.NormalFont));
        QCOMPARE(form.FontDialogSpecial(), FixedListingOptions::FontOf(defaults.SpecialFont));
    }

    // Every setting reaches its control and the labels beside them; the subdir count follows the
    // subtree size's switch.
    void setControlsShowsEverySetting() {
        TFormMain form;
        ListingSettings other;
        other.Caption = QStringLiteral("other caption");
        other.Columns = 4;
        other.Tab = 13;
        other.FontDepth = 3;
        // Every switch is turned off. Because the subtree size switch is off, the subdir count
        // must end up disabled.
        other.Root = other.Date = other.Summary = other.FileCount = false;
        other.Size = other.TotalFiles = other.TotalSize = other.SubdirCount = false;
        form.SetControls(other);
        QCOMPARE(Shown(form), other);
        QCOMPARE(form.ui.LabelColV->text(), QStringLiteral("4"));
        QCOMPARE(form.ui.LabelTabV->text(), QStringLiteral("13"));
        QCOMPARE(form.ui.LabelFontDepth->text(), QStringLiteral("3"));
        QVERIFY(!form.ui.CBsdc->isEnabled());
        // Going back to the defaults turns the subtree size switch on again, which re-enables the
        // subdir count.
        form.SetControls(ListingSettings());
        QCOMPARE(Shown(form), ListingSettings());
        QVERIFY(form.ui.CBsdc->isEnabled());
    }

    void focusFollowsTheTabOrder() {
        TFormMain form;
        form.show();
        // Key presses reach the focus widget only while the window is active.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const Ui::TFormMain& ui = form.ui;
        const QList<QWidget*> order = {ui.Dir->lineEdit(),
                                       ui.EditCaption,
                                       ui.TrackBarColumns,
                                       ui.TrackBarTab,
                                       ui.Button1,
                                       ui.Button2,
                                       ui.CBroot,
                                       ui.CBdate,
                                       ui.CBsummary,
                                       ui.CBfc,
                                       ui.CBhd,
                                       ui.CBtfc,
                                       ui.CBthd,
                                       ui.CBsdc,
                                       ui.ButtonGo,
                                       ui.ButtonExit};
        // The cycle starts from the line edit inside Dir. Each Tab must move focus to the next
        // widget in the list.
        order.front()->setFocus();
        for (int i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
    }

    void fontDepthStaysWithin0And16() {
        TFormMain form;
        // Down at 0 leaves the depth at 0. The next 20 Up clicks stop at the maximum of 16.
        form.UpDown1Click(UpDownArrows::Button::Down);
        QCOMPARE(form.ui.LabelFontDepth->text(), QStringLiteral("0"));
        for (int i = 0; i < 20; ++i)
            QTest::mouseClick(form.ui.UpDown1->upButton(), Qt::LeftButton);
        QCOMPARE(form.ui.LabelFontDepth->text(), QStringLiteral("16"));
        QTest::mouseClick(form.ui.UpDown1->downButton(), Qt::LeftButton);
        QCOMPARE(form.ui.LabelFontDepth->text(), QStringLiteral("15"));
        QCOMPARE(form.FontDepth(), 15);
    }

    void subtreeSizeSwitchEnablesTheSubdirCount() {
        TFormMain form;
        QTest::mouseClick(form.ui.CBthd, Qt::LeftButton, {}, QPoint(5, 8));
        QVERIFY(!form.ui.CBthd->isChecked());
        QVERIFY(!form.ui.CBsdc->isEnabled());
        QVERIFY(form.ui.CBsdc->isChecked()); // keeps its state while disabled
        QTest::mouseClick(form.ui.CBthd, Qt::LeftButton, {}, QPoint(5, 8));
        QVERIFY(form.ui.CBsdc->isEnabled());
    }

    void trackBarLabelsFollowEveryStep() {
        TFormMain form;
        form.show();
        form.ui.TrackBarColumns->setFocus();
        // Six Right presses from 2 stop at the maximum of 5. Twenty Left presses from 10 stop at
        // the minimum of 6.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(form.ui.TrackBarColumns, Qt::Key_Right);
        QCOMPARE(form.ui.LabelColV->text(), QStringLiteral("5"));
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(form.ui.TrackBarTab, Qt::Key_Left);
        QCOMPARE(form.ui.LabelTabV->text(), QStringLiteral("6"));
    }

    void escapePressesExit() {
        TFormMain form;
        form.show();
        QSignalSpy exit(form.ui.ButtonExit, &QPushButton::clicked);
        // Escape must click Exit exactly once.
        QTest::keyClick(&form, Qt::Key_Escape);
        QCOMPARE(exit.count(), 1);
    }

    void aMissingDirectoryWarnsAndOpensNoPreview() {
        TFormMain form;
        TFormReport report(form, ".");
        form.SetReport(&report);
        form.show();
        FixtureTree fx;
        const QString missing = QString::fromStdString(fx.Path()) + "/no such dir";
        form.ui.Dir->setText(missing);
        QString warning;
        // The handler is set up before the key press, because the press returns only after the
        // modal warning has been answered.
        WhenModalAppears([&warning](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                warning = box->text();
                box->accept();
            }
        });
        form.ui.ButtonGo->setFocus();
        // Focus starts on Go so that Return in the caption field triggers the default button.
        QTest::keyClick(form.ui.EditCaption, Qt::Key_Return); // Enter runs the listing
        QCOMPARE(warning, QStringLiteral("Error accessing \"%1\"").arg(missing));
        QCOMPARE(form.DirList(), nullptr); // released
        QVERIFY(!form.IsRunning());
        // No override cursor may be left behind once the run ends.
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void aRunBuildsThePagesAndReleasesTheTreeWhenThePreviewCloses() {
        FixtureTree fx;
        fx.File("one", 1536);
        fx.Dir("sub");
        Program program;
        TFormMain& form = program.FormMain;
        form.ui.Dir->setText(QString::fromStdString(fx.Path()));
        form.ui.EditCaption->setText("my listing");
        QStringList texts;
        QString title;
        // The action runs from inside the Go click, so the checks after the click see the texts
        // and title it recorded.
        WhenPreviewIs(false, [&](ReportPreview* preview) {
            texts = PageTexts(*preview);
            title = preview->windowTitle();
            QVERIFY(form.DirList() != nullptr); // alive while the preview shows it
            preview->close();
        });
        form.ui.ButtonGo->click();
        QCOMPARE(title, QStringLiteral("tarn"));
        QVERIFY(texts.contains("my listing"));
        QVERIFY(texts.contains(QString::fromStdString(fx.Path())));
        // With the "." separator, the file of 1536 bytes shows as 1.5kb.
        QVERIFY(texts.contains("1 file (1.5kb)"));
        QVERIFY(texts.contains("overall: 1.5kb"));
        QVERIFY(texts.contains("1 files, 1 subdirs"));
        QVERIFY(texts.filter(QRegularExpression("^printed on .+")).size() == 1);
        QCOMPARE(form.DirList(), nullptr);
        QVERIFY(!form.IsRunning());
    }

    void anOptionChangedWhileThePreviewIsOpenReachesTheNextPrintOnly() {
        FixtureTree fx;
        fx.File("one", 1536);
        Program program;
        TFormMain& form = program.FormMain;
        form.ui.Dir->setText(QString::fromStdString(fx.Path()));
        // The PDF goes next to the fixture directory, not inside it, and is named after it.
        const QString pdf = QString::fromStdString(fx.Path()) + "/../" +
                            QFileInfo(QString::fromStdString(fx.Path())).fileName() + ".pdf";
        form.PrintSettings.OutputFileName = pdf;
        QStringList shown;
        WhenPreviewIs(false, [&](ReportPreview* preview) {
            form.ui.CBfc->setChecked(false);      // read by the listing lines at the next pass
            form.ui.TrackBarColumns->setValue(5); // fixed for this run: no effect now
            preview->Print();
            shown = PageTexts(*preview);
            preview->close();
        });
        form.ui.ButtonGo->click();
        QVERIFY(shown.contains("1 file (1.5kb)")); // the preview keeps its own pages
        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        // The test skips rather than fails when the PDF can't be turned into text.
        if (!text.waitForFinished(20000) || text.exitCode() != 0)
            QSKIP("pdftotext is not available");
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QFile::remove(pdf);
        // The size is printed but the file count is not, because the count switch was turned off
        // before printing.
        QVERIFY2(printed.contains("(1.5kb)") && !printed.contains("1 file ("), qPrintable(printed));
        // The column count stays at 2 for this run, even though the slider was moved to 5.
        QCOMPARE(program.FormReport.QR.Page().Columns(), 2);
    }

    void closingThePreviewWhileItBuildsEndsTheRun() {
        FixtureTree fx;
        // 3000 directories make the preview build take long enough to close it while it is still
        // building.
        for (int i = 0; i < 3000; ++i)
            fx.Dir("d" + std::to_string(i));
        Program program;
        TFormMain& form = program.FormMain;
        form.ui.Dir->setText(QString::fromStdString(fx.Path()));
        bool closedWhileBuilding = false;
        WhenPreviewIs(true, [&](ReportPreview* preview) {
            closedWhileBuilding = preview->IsBuilding();
            preview->close();
        });
        form.ui.ButtonGo->click();
        QVERIFY(closedWhileBuilding);
        QCOMPARE(form.DirList(), nullptr);
        QVERIFY(!form.IsRunning());
    }

    void aSecondRunWhileThePreviewIsOpenStartsNothing() {
        FixtureTree fx;
        Program program;
        TFormMain& form = program.FormMain;
        form.ui.Dir->setText(QString::fromStdString(fx.Path()));
        int previews = 0;
        const TDirList* treeOfFirstRun = nullptr;
        WhenPreviewIs(false, [&](ReportPreview* preview) {
            treeOfFirstRun = form.DirList();
            form.ui.ButtonGo->click(); // brings the open preview forward, returns at once
            for (QWidget* widget : QApplication::topLevelWidgets())
                previews += qobject_cast<ReportPreview*>(widget) != nullptr;
            QCOMPARE(form.DirList(), treeOfFirstRun);
            preview->close();
        });
        form.ui.ButtonGo->click();
        QCOMPARE(previews, 1);
        QCOMPARE(form.DirList(), nullptr);
    }

    void anEmptyStartListsTheCurrentDirectory() {
        FixtureTree fx;
        fx.Dir("here");
        const QString previous = QDir::currentPath();
        // The current directory is changed for this test and restored right after the click,
        // before any check that could end the test early.
        QVERIFY(QDir::setCurrent(QString::fromStdString(fx.Path())));
        Program program;
        TFormMain& form = program.FormMain;
        form.ui.Dir->setText(QString());
        QStringList texts;
        WhenPreviewIs(false, [&](ReportPreview* preview) {
            texts = PageTexts(*preview);
            preview->close();
        });
        form.ui.ButtonGo->click();
        QDir::setCurrent(previous);
        QVERIFY(texts.contains("here"));
        // The listing is of the current directory, which holds one subdirectory, "here".
        QVERIFY(texts.contains("0 files, 1 subdirs"));
        QCOMPARE(form.DirList(), nullptr);
    }

    void aQuickScanShowsNoProgressWindow() {
        FixtureTree fx;
        fx.Dir("sub");
        Program program;
        TFormMain& form = program.FormMain;
        form.ui.Dir->setText(QString::fromStdString(fx.Path()));
        RunWindows windows;
        form.ui.ButtonGo->click();
        QCOMPARE(windows.Previews, 1);
        // A fixture this small finishes before the progress window would open, so the window is
        // never seen.
        QCOMPARE(windows.ProgressShownAfterMs, -1);
        QVERIFY(windows.Warnings.isEmpty());
    }

    void aLongScanShowsItsProgressUntilCancelled_data() {
        QTest::addColumn<Stop>("stop");
        QTest::newRow("Cancel button") << Stop::CancelButton;
        QTest::newRow("Esc") << Stop::Escape;
    }
    void aLongScanShowsItsProgressUntilCancelled() {
        QFETCH(Stop, stop);
        Program program;
        TFormMain& form = program.FormMain;
        // The real builder is kept so the second run at the end can use it.
        const TFormMain::TreeBuilder realScan = form.BuildTree;
        std::atomic<int> scansCancelled = 0;
        form.BuildTree = SlowScan(scansCancelled);
        form.ui.Dir->setText("/far/away");
        QString path;
        bool countsGrew = false;
        bool inputReachedTheWindow = false;
        WhenProgressShows([&](ScanProgressDialog* progress) {
            path = progress->ui.LabelPath->text();
            const QString dirs = progress->ui.LabelDirs->text();
            const QString size = progress->ui.LabelSize->text();
            // Waits up to 5 s for both the directories label and the size label to change from
            // their first values.
            countsGrew = QTest::qWaitFor(
                [&] {
                    return progress->ui.LabelDirs->text() != dirs &&
                           progress->ui.LabelSize->text() != size;
                },
                5000);
            // A click on the main window, as the window system delivers it: blocked.
            QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {},
                              form.ui.CBroot->mapTo(&form, QPoint(5, 8)));
            inputReachedTheWindow = !form.ui.CBroot->isChecked();
            if (stop == Stop::CancelButton)
                QTest::mouseClick(progress->ui.ButtonCancel, Qt::LeftButton);
            else
                QTest::keyClick(progress, Qt::Key_Escape);
        });
        RunWindows windows;
        form.ui.ButtonGo->click();
        // The window must not open before 400 ms after the click.
        QVERIFY2(windows.ProgressShownAfterMs >= 400, "opens after half a second, not sooner");
        QCOMPARE(path, QStringLiteral("/far/away"));
        QVERIFY(countsGrew);
        QVERIFY(!inputReachedTheWindow);
        // Exactly one scan must have returned cancelled.
        QCOMPARE(scansCancelled, 1);
        QCOMPARE(windows.Previews, 0);
        QVERIFY(windows.Warnings.isEmpty());
        QCOMPARE(form.DirList(), nullptr);
        QVERIFY(!form.IsRunning());
        QVERIFY(QApplication::overrideCursor() == nullptr);

        // and the next run starts as ever
        FixtureTree fx;
        // The real builder is restored, so this second run scans the fixture and opens a preview.
        form.BuildTree = realScan;
        form.ui.Dir->setText(QString::fromStdString(fx.Path()));
        form.ui.ButtonGo->click();
        QCOMPARE(windows.Previews, 1);
        QCOMPARE(form.DirList(), nullptr);
    }

    // Last, with the other tests that run the program's own loop until it ends.
    void endingTheProgramDuringAScanCancelsIt_data() {
        QTest::addColumn<int>("endAfterMs");
        QTest::addColumn<bool>("progressShown");
        QTest::newRow("before the progress window opens") << 100 << false;
        QTest::newRow("while the progress window is open") << 1500 << true;
    }
    void endingTheProgramDuringAScanCancelsIt() {
        QFETCH(int, endAfterMs);
        QFETCH(bool, progressShown);
        Program program;
        TFormMain& form = program.FormMain;
        std::atomic<int> scansCancelled = 0;
        form.BuildTree = SlowScan(scansCancelled);
        RunWindows windows;
        // The click is queued so that it runs inside exec. The quit then comes 100 ms or 1500 ms
        // later, before or after the progress window opens.
        QTimer::singleShot(0, form.ui.ButtonGo, &QPushButton::click);
        QTimer::singleShot(endAfterMs, [] { QApplication::quit(); });
        QTimer refused; // a quit that something refused fails here instead of hanging
        // If the quit is refused, exec returns 1 after 20 s, and the check below fails instead of
        // the test hanging.
        refused.callOnTimeout([] { QApplication::exit(1); });
        refused.start(20000);
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(windows.ProgressShownAfterMs >= 0, progressShown);
        QCOMPARE(scansCancelled, 1);
        QCOMPARE(windows.Previews, 0);
        QVERIFY(windows.Warnings.isEmpty());
        QCOMPARE(form.DirList(), nullptr);
        QVERIFY(!form.IsRunning());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void exitingWithThePreviewOpenReleasesTheTree() {
        FixtureTree fx;
        Program program;
        TFormMain& form = program.FormMain;
        form.ui.Dir->setText(QString::fromStdString(fx.Path()));
        // Exit is clicked while the preview is open, which ends the exec call below.
        WhenPreviewIs(false, [&](ReportPreview*) { form.ui.ButtonExit->click(); });
        QTimer::singleShot(0, form.ui.ButtonGo, &QPushButton::click);
        QApplication::exec(); // the program's loop, ended by the exit button
        QCOMPARE(form.DirList(), nullptr);
        QVERIFY(!form.IsRunning());
        // No preview widget may remain after the program's loop ends.
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY(qobject_cast<ReportPreview*>(widget) == nullptr);
    }
};

int main(int argc, char** argv) {
    // Widgets need a QApplication before the test object runs.
    QApplication app(argc, argv);
    TFormMainTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TFormMainTest.moc"
