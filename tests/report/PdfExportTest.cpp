/*
 * Runs PdfExport::Write end to end in a temporary folder. A good write of three single-line pages,
 * two portrait and one landscape, is read back through PdfInspection for its page count, media
 * boxes and an embedded font program, and it must leave only the finished file. Failing writes,
 * into a folder that does not exist or with no pages at all, must name the path and leave the
 * folder empty.
 */
#include "PdfExport.h"
#include "PdfContents.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each line is a fill with text over the same rectangle, the way a listing draws a line.
std::shared_ptr<const ReportPage> PageWithLine(const QSizeF& paper, const QString& text) {
    auto page = std::make_shared<ReportPage>();
    page->PaperSize = paper;
    page->AddFill(QRectF(100, 100, 1900, 45), 0xffffffff);
    page->AddText(QRectF(100, 100, 1900, 45), TextAlignment::Left,
                  QFont(QStringLiteral("Arial"), 10), 0xff000000, text);
    return page;
}

// These sizes become 595 x 842 in the media boxes, so a unit is 0.1 mm: 2100 × 72 / 254 ≈ 595.3,
// rounded to 595.
const QSizeF Portrait(2100, 2970);
const QSizeF Landscape(2970, 2100);

} // namespace

class PdfExportTest : public QObject {
    Q_OBJECT

private slots:
    void writesOnePdfPagePerPage();
    void failureNamesTheFileAndLeavesNothing_data();
    void failureNamesTheFileAndLeavesNothing();
};

void PdfExportTest::writesOnePdfPagePerPage() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("listing.pdf"));
    const std::vector<std::shared_ptr<const ReportPage>> pages{
        PageWithLine(Portrait, QStringLiteral("first")),
        PageWithLine(Portrait, QStringLiteral("second")),
        PageWithLine(Landscape, QStringLiteral("third"))};

    const Outcome result = PdfExport::Write(path, pages, QStringLiteral("tarn"));

    QVERIFY2(result.Ok(), qPrintable(result.Error));
    const QByteArray pdf = PdfInspection::ReadAll(path);
    QVERIFY(pdf.startsWith("%PDF-"));
    QCOMPARE(PdfInspection::PageCount(pdf), 3);
    // A4 in points, each page in its own orientation.
    const QList<QSize> a4{QSize(595, 842), QSize(595, 842), QSize(842, 595)};
    QCOMPARE(PdfInspection::MediaBoxes(pdf), a4);
    QVERIFY(pdf.contains("/FontFile2")); // the font is embedded
    // Only the finished file is left in the folder, no temporary beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("listing.pdf")});
}

void PdfExportTest::failureNamesTheFileAndLeavesNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pages");

    QTest::newRow("folder does not exist") << QStringLiteral("missing/listing.pdf") << 1;
    // An empty page list counts as a failure, and its message must still name the path.
    QTest::newRow("no pages") << QStringLiteral("empty.pdf") << 0;
}

void PdfExportTest::failureNamesTheFileAndLeavesNothing() {
    QFETCH(QString, name);
    QFETCH(int, pages);

    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    std::vector<std::shared_ptr<const ReportPage>> list;
    for (int i = 0; i < pages; ++i)
        list.push_back(PageWithLine(Portrait, QStringLiteral("line")));

    const Outcome result = PdfExport::Write(path, list, QStringLiteral("tarn"));

    QVERIFY(!result.Ok());
    QVERIFY2(result.Error.contains(QDir::toNativeSeparators(path)), qPrintable(result.Error));
    // Nothing may remain after a failure, not even a partial file.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

QTEST_MAIN(PdfExportTest)
#include "PdfExportTest.moc"
