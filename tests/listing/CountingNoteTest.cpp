/*
 * Checks the one-line note that CountingNote builds from a CountingOptions and a count of mount
 * points left. A data table lists switch combinations, and each row gives the expected text, which
 * is empty when no option is in force. Each row sets the options and fills ExcludePatterns with
 * that many copies of one pattern, so only their number matters, then compares the note as a
 * QString. The rows show that the mount-point count appears only beside one file system, is
 * dropped when unknown, and takes singular or plural wording.
 */
#include "CountingNote.h"

#include <QTest>

class CountingNoteTest : public QObject {
    Q_OBJECT

private slots:
    void namesEveryOptionInForce_data() {
        QTest::addColumn<bool>("oneFileSystem");
        QTest::addColumn<int>("mountPointsLeft");
        QTest::addColumn<bool>("hardLinksOnce");
        QTest::addColumn<bool>("diskUsage");
        QTest::addColumn<int>("patterns");
        QTest::addColumn<QString>("note");

        QTest::newRow("plain counting: no line") << false << 0 << false << false << 0 << "";
        // Three mount points left with one file system off puts nothing on the note: the count
        // never shows on its own.
        QTest::newRow("mount points left, the plain counting otherwise")
            << false << 3 << false << false << 0 << "";
        QTest::newRow("everything")
            << true << 2 << true << true << 3
            << "counted: one file system (2 mount points left), hard links once, disk usage, "
               "3 exclude patterns";
        QTest::newRow("one of each") << true << 1 << false << false << 1
                                     << "counted: one file system (1 mount point left), "
                                        "1 exclude pattern";
        QTest::newRow("none left")
            << true << 0 << false << false << 0 << "counted: one file system (0 mount points left)";
        // UnknownMountPointsLeft drops the parenthesis entirely, while 0 still prints "(0 mount
        // points left)".
        QTest::newRow("left unknown (a file's scan)")
            << true << int(UnknownMountPointsLeft) << false << false << 0
            << "counted: one file system";
        QTest::newRow("hard links")
            << false << 0 << true << false << 0 << "counted: hard links once";
        QTest::newRow("disk usage") << false << 0 << false << true << 0 << "counted: disk usage";
    }

    void namesEveryOptionInForce() {
        QFETCH(bool, oneFileSystem);
        QFETCH(int, mountPointsLeft);
        QFETCH(bool, hardLinksOnce);
        QFETCH(bool, diskUsage);
        QFETCH(int, patterns);
        QFETCH(QString, note);
        CountingOptions options;
        options.OneFileSystem = oneFileSystem;
        options.HardLinksOnce = hardLinksOnce;
        options.DiskUsage = diskUsage;
        // Only the number of patterns reaches the note, so each row uses copies of the same
        // pattern.
        options.ExcludePatterns.assign(patterns, "*.log");
        QCOMPARE(QString::fromStdString(CountingNote(options, mountPointsLeft)), note);
    }
};

QTEST_GUILESS_MAIN(CountingNoteTest)
#include "CountingNoteTest.moc"
