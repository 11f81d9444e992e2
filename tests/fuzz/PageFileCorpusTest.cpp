// The page files that the fuzz target starts from, and the inputs it once crashed on (in
// regressions/, when there are any), loaded by the normal build: the seeds must stay loadable as
// the format's real files, every version 1 seed must read as the same pages as its version 2
// twin, and every kept crash input must get the answer of a correct loader.
#include "PageFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>

#include <bit>

namespace {

bool SameBits(double a, double b) {
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

bool SameRect(const QRectF& a, const QRectF& b) {
    return SameBits(a.x(), b.x()) && SameBits(a.y(), b.y()) && SameBits(a.width(), b.width()) &&
           SameBits(a.height(), b.height());
}

// Names the first thing that differs, every coordinate bit for bit, or returns nothing.
QString PageDifference(const ReportPage& expected, const ReportPage& actual) {
    if (!SameBits(actual.PaperSize.width(), expected.PaperSize.width()) ||
        !SameBits(actual.PaperSize.height(), expected.PaperSize.height()))
        return QStringLiteral("paper size");
    const std::vector<PageItem> e = expected.Items.ToVector();
    const std::vector<PageItem> a = actual.Items.ToVector();
    if (a.size() != e.size())
        return QStringLiteral("item count");
    for (std::size_t i = 0; i < e.size(); ++i) {
        const auto font = [](const ReportPage& page, const PageItem& item) {
            return item.ItemKind == PageItem::Kind::Text ? page.Fonts.at(item.FontIndex) : QFont();
        };
        if (a[i].ItemKind != e[i].ItemKind || !SameRect(a[i].Rect, e[i].Rect) ||
            a[i].Colour != e[i].Colour || a[i].Text != e[i].Text ||
            (e[i].ItemKind == PageItem::Kind::Text &&
             (a[i].Alignment != e[i].Alignment || font(actual, a[i]) != font(expected, e[i]))))
            return QStringLiteral("item %1").arg(i + 1);
    }
    return {};
}

QStringList FilesIn(const QString& folder) {
    QStringList paths;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

} // namespace

class PageFileCorpusTest : public QObject {
    Q_OBJECT

private slots:
    // Seeds are real files and load whole. A kept crash input is named after the answer that a
    // correct loader gives it, "accepted-..." or "refused-...", and must get exactly that.
    void everyInputGetsItsAnswer_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        const QStringList seeds = FilesIn(QStringLiteral(TARN_FUZZ_SOURCE_DIR "/corpus"));
        QVERIFY(seeds.size() >= 10);
        for (const QString& path : seeds)
            QTest::newRow(qPrintable("seed " + QFileInfo(path).fileName())) << path << true;
        for (const QString& path : FilesIn(QStringLiteral(TARN_FUZZ_SOURCE_DIR "/regressions"))) {
            const QString name = QFileInfo(path).fileName();
            QVERIFY2(name.startsWith("accepted-") || name.startsWith("refused-"), qPrintable(name));
            QTest::newRow(qPrintable(name)) << path << name.startsWith("accepted-");
        }
    }

    void everyInputGetsItsAnswer() {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        const PageFile::LoadResult loaded = PageFile::Load(path);
        QVERIFY2(loaded.Ok() == accepted, qPrintable(loaded.Error));
        QCOMPARE(loaded.Pages.empty(), !accepted);
        if (!accepted)
            QVERIFY(loaded.Error.startsWith(QStringLiteral("Cannot load \"")));
    }

    // Each version 1 seed ("x.tarnpages") holds the pages of its version 2 twin
    // ("x-v2.tarnpages"): every field of version 1 reads as version 2 keeps it.
    void versionOneReadsAsItsTwin_data() {
        QTest::addColumn<QString>("v1");
        QTest::addColumn<QString>("v2");
        const QStringList seeds = FilesIn(QStringLiteral(TARN_FUZZ_SOURCE_DIR "/corpus"));
        for (const QString& path : seeds) {
            if (path.endsWith("-v2.tarnpages"))
                continue;
            QString twin = path;
            twin.insert(twin.lastIndexOf('.'), QStringLiteral("-v2"));
            QVERIFY2(seeds.contains(twin), qPrintable(path));
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path << twin;
        }
    }

    void versionOneReadsAsItsTwin() {
        QFETCH(QString, v1);
        QFETCH(QString, v2);
        const PageFile::LoadResult first = PageFile::Load(v1);
        const PageFile::LoadResult second = PageFile::Load(v2);
        QVERIFY2(first.Ok(), qPrintable(first.Error));
        QVERIFY2(second.Ok(), qPrintable(second.Error));
        QCOMPARE(first.Pages.size(), second.Pages.size());
        for (std::size_t p = 0; p < first.Pages.size(); ++p)
            QVERIFY2(PageDifference(*second.Pages[p], *first.Pages[p]).isEmpty(),
                     qPrintable(QStringLiteral("page %1: ").arg(p + 1) +
                                PageDifference(*second.Pages[p], *first.Pages[p])));
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    PageFileCorpusTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PageFileCorpusTest.moc"
