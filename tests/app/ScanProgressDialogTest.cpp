/*
 * Tests the scan progress window against a ScanControl it reads its counts from. The labels pick
 * up counts added after the window opens only when its own timer refreshes them. Every way of
 * dismissing the window marks the control cancelled and hides it. A long path is elided in the
 * middle without widening the window, and the full path goes into the tooltip. The largest
 * possible counts still fit in the main window's font.
 */
#include "ScanProgressDialog.h"
#include "SizeStr.h"
#include "TFormMain.h"

#include <QApplication>
#include <QTest>

#include <limits>

// Q_DECLARE_METATYPE below lets Press serve as a data column for the cancel test.
enum class Press { CancelButton, Escape, Enter, CloseBox };
Q_DECLARE_METATYPE(Press)

namespace {

// The size text as the run passes it, here with a comma to show that the separator is the
// caller's.
QString CommaSize(std::int64_t bytes) {
    // With this separator, 1536 bytes gives "1,5kb", as the first test checks.
    return QString::fromStdString(SizeStr(bytes, 2, ","));
}

// Every text of the window wide and high enough for its text in the window's font.
void VerifyNothingClipped(const ScanProgressDialog& dialog) {
    const Ui::ScanProgressDialog& ui = dialog.ui;
    for (const QLabel* label :
         {ui.LabelScanning, ui.LabelPath, ui.LabelDirs, ui.LabelFiles, ui.LabelSize}) {
        const QFontMetrics metrics = label->fontMetrics();
        // horizontalAdvance measures the text in the label's own font. contentsRect leaves out the
        // frame and margins, so the text must fit the part the label actually draws in.
        QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width(),
                 qPrintable(label->objectName() + ": " + label->text()));
        QVERIFY2(metrics.height() <= label->contentsRect().height(),
                 qPrintable(label->objectName()));
    }
    const QPushButton& cancel = *ui.ButtonCancel;
    QVERIFY(cancel.sizeHint().width() <= cancel.width());
    QVERIFY(cancel.sizeHint().height() <= cancel.height());
    // The Cancel button must lie wholly inside the dialog, not only be as large as its size hint.
    QVERIFY(dialog.rect().contains(cancel.geometry()));
}

} // namespace

class ScanProgressDialogTest : public QObject {
    Q_OBJECT

private slots:
    void showsThePathAndTheCountsAsTheyGrow() {
        ScanControl control;
        // The arguments are directories, files and bytes, in the order the labels show them.
        // Counts added before the dialog exists are shown as soon as it appears.
        control.AddCounts(3, 1234, 1536);
        ScanProgressDialog dialog("/data", control, CommaSize);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("tarn"));
        QCOMPARE(dialog.ui.LabelPath->text(), QStringLiteral("/data"));
        QCOMPARE(dialog.ui.LabelDirs->text(), QStringLiteral("directories: 3"));
        QCOMPARE(dialog.ui.LabelFiles->text(), QStringLiteral("files: 1234"));
        QCOMPARE(dialog.ui.LabelSize->text(), QStringLiteral("size: 1,5kb"));
        // This adds 1 directory, 1 file and 3145728 bytes. The totals become 4 directories, 1235
        // files and 3147264 bytes, which the size label shows as "3mb".
        control.AddCounts(1, 1, 3 * 1024 * 1024);
        // refreshed by its own timer, a few times a second
        QTRY_COMPARE_WITH_TIMEOUT(dialog.ui.LabelDirs->text(), QStringLiteral("directories: 4"),
                                  3000);
        QCOMPARE(dialog.ui.LabelFiles->text(), QStringLiteral("files: 1235"));
        QCOMPARE(dialog.ui.LabelSize->text(), QStringLiteral("size: 3mb"));
    }

    void cancelAsksTheScanToStopAndCloses_data() {
        QTest::addColumn<Press>("press");
        QTest::newRow("Cancel button") << Press::CancelButton;
        QTest::newRow("Esc") << Press::Escape;
        QTest::newRow("Enter (Cancel is the default button)") << Press::Enter;
        QTest::newRow("close box") << Press::CloseBox;
    }
    // The Cancel button, Esc, Enter and the close box must each set the control's cancelled flag
    // and hide the dialog.
    void cancelAsksTheScanToStopAndCloses() {
        QFETCH(Press, press);
        ScanControl control;
        ScanProgressDialog dialog("/data", control, CommaSize);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!control.Cancelled());
        switch (press) {
        case Press::CancelButton:
            QTest::mouseClick(dialog.ui.ButtonCancel, Qt::LeftButton);
            break;
        case Press::Escape:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
        case Press::Enter:
            QTest::keyClick(&dialog, Qt::Key_Return);
            break;
        case Press::CloseBox:
            // close() goes through the same close event that the close box sends.
            dialog.close();
            break;
        }
        QVERIFY(control.Cancelled());
        QVERIFY(!dialog.isVisible());
    }

    void aLongPathIsElidedInTheMiddleNotWidened() {
        // Both dialogs are parented to the main window, so they take its font, which the next test
        // checks directly.
        TFormMain window; // the window font, as the run opens the dialog
        ScanControl control;
        QString path = QStringLiteral("/start");
        // The path becomes /start, then 30 "/directoryN" parts, then "/the end", far wider than
        // the dialog.
        for (int i = 0; i < 30; ++i)
            path += QStringLiteral("/directory%1").arg(i);
        path += QStringLiteral("/the end");
        ScanProgressDialog shortPath("/", control, CommaSize, &window);
        ScanProgressDialog longPath(path, control, CommaSize, &window);
        shortPath.show();
        longPath.show();
        // A dialog showing "/" sets the size that the long path must not exceed.
        QCOMPARE(longPath.size(), shortPath.size());
        const QString shown = longPath.ui.LabelPath->text();
        QVERIFY2(shown.startsWith(QStringLiteral("/start/directory0")) &&
                     shown.endsWith(QStringLiteral("/the end")) && shown.contains(QChar(0x2026)),
                 qPrintable(shown));
        QCOMPARE(longPath.ui.LabelPath->toolTip(), path);
        VerifyNothingClipped(longPath);
    }

    void theLargestCountsFitInTheWindowFont() {
        TFormMain window;
        ScanControl control;
        // All three counts are set to the int64 maximum, the longest that AddCounts can take in
        // one call. The files label must show every digit.
        const std::int64_t most = std::numeric_limits<std::int64_t>::max();
        control.AddCounts(most, most, most);
        ScanProgressDialog dialog("/", control, CommaSize, &window);
        dialog.show();
        QCOMPARE(dialog.font(), window.font());
        QCOMPARE(dialog.ui.LabelFiles->text(), QStringLiteral("files: %1").arg(most));
        VerifyNothingClipped(dialog);
    }
};

// A QApplication has to exist before any widget is built, so main creates it before running the
// test object.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ScanProgressDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ScanProgressDialogTest.moc"
