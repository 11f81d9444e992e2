/*
 * Checks which kind of file FilePageSink::KindOf picks for a path. Only a final suffix of pdf, in
 * any letter case, gives Kind::Pdf. A name that is just pdf, pdf followed by another suffix, or
 * pdf in a folder name all give Kind::PageFile, as the page file's own suffix does.
 */
#include "FilePageSink.h"

#include <QtTest>

// Which file a path gets: the command line's --pdf and --save and the preview's Save all ask here.
class FilePageSinkTest : public QObject {
    Q_OBJECT
private slots:
    void kindFollowsTheSuffix_data();
    void kindFollowsTheSuffix();
};

void FilePageSinkTest::kindFollowsTheSuffix_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<FilePageSink::Kind>("kind");
    using Kind = FilePageSink::Kind;
    QTest::newRow("pdf") << QStringLiteral("out/report.pdf") << Kind::Pdf;
    QTest::newRow("upper case") << QStringLiteral("REPORT.PDF") << Kind::Pdf;
    QTest::newRow("page file") << QStringLiteral("report.tarnpages") << Kind::PageFile;
    QTest::newRow("no suffix") << QStringLiteral("pdf") << Kind::PageFile;
    QTest::newRow("pdf inside") << QStringLiteral("report.pdf.old") << Kind::PageFile;
    QTest::newRow("pdf folder") << QStringLiteral("a.pdf/report") << Kind::PageFile;
}

void FilePageSinkTest::kindFollowsTheSuffix() {
    QFETCH(QString, path);
    QFETCH(FilePageSink::Kind, kind);
    QCOMPARE(FilePageSink::KindOf(path), kind);
}

QTEST_MAIN(FilePageSinkTest)
#include "FilePageSinkTest.moc"
