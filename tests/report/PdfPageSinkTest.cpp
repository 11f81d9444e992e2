// The PDF writer against Qt's: the same pages drawn by PageRenderer onto a QPdfWriter and written
// by PdfPageSink must read back (pdftotext -bbox) as the same words at the same places, within
// 0.05 mm, in the same fonts and on the same sheets.
#include "PdfPageSink.h"
#include "PageRenderer.h"
#include "PdfContents.h"
#include "PdfExport.h"

#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using PageList = std::vector<std::shared_ptr<const ReportPage>>;

constexpr double Tolerance = 0.05 * 72 / 25.4; // 0.05 mm in points

QFont Font(const QString& family, double points, int weight = QFont::Normal) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// Lines as a listing draws them: the band's fill, each label's fill and its text, names in the
// report's fonts with pairs that kern (AV, To, Wa, y.), accents, a ligature in a font that makes
// one, characters the fonts lack and a tab (laid out by Qt), right-aligned figures.
PageList Pages() {
    const QStringList names = {
        QStringLiteral("AVATAR Tower WAVE Yoyo LTA y. P, V."),
        QStringLiteral("Größe – Café naïve façade Øre"),
        QStringLiteral("office profile affluent"),
        QStringLiteral("\u65e5\u672c \u0416\u0443\u043a \u03b1\u03b2 x\ty"),
        QStringLiteral("a(b)c\\d \u00a0x"),
        QStringLiteral("2 files (2.93kb), total: 7 files (6.44kb in 11 subdirs)")};
    const QFont fonts[] = {Font("Arial", 10), Font("Arial", 8), Font("Arial", 16, QFont::Bold),
                           Font("DejaVu Sans", 9), Font("Liberation Serif", 12)};
    PageList pages;
    for (const QSizeF paper : {QSizeF(2100, 2970), QSizeF(2970, 2100)}) {
        auto page = std::make_shared<ReportPage>();
        page->PaperSize = paper;
        double y = 100;
        for (const QFont& font : fonts) {
            for (const QString& name : names) {
                const QRectF band(100, y, 1900, 60);
                page->AddFill(band, 0xffffffff);
                const QRectF left(100 + 26.46, y, 300, 60);
                page->AddFill(left, 0xffffffff);
                page->AddText(left, TextAlignment::Left, font, 0xff000000, name);
                const QRectF right(1500.3, y, 499.7, 60);
                page->AddFill(right, 0xffffffff);
                page->AddText(right, TextAlignment::Right, font, 0xff000000, "1,234 kb");
                y += 66.5;
            }
        }
        page->AddText(QRectF(100, y, 1900, 70), TextAlignment::Center, fonts[2], 0xff204080,
                      QStringLiteral("directory listing"));
        page->Finish();
        pages.push_back(page);
    }
    return pages;
}

// The old way: every page rendered onto Qt's PDF writer.
bool WriteWithQt(const QString& path, const PageList& pages) {
    QPdfWriter writer(path);
    const auto layout = [](const ReportPage& page) {
        return QPageLayout(QPageSize(QPageSize::A4),
                           page.PaperSize.width() > page.PaperSize.height() ? QPageLayout::Landscape
                                                                            : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0));
    };
    writer.setPageLayout(layout(*pages.front()));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(layout(*pages[i]));
            writer.newPage();
        }
        PageRenderer::Render(painter, *pages[i]);
    }
    return painter.end();
}

struct Word {
    QString Text;
    QRectF Box; // points
};

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::vector<Word> Words(const QString& path) {
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re"));
    std::vector<Word> words;
    for (const auto& m : word.globalMatch(Run("pdftotext", {"-bbox", path, "-"}))) {
        const double x0 = m.captured(1).toDouble();
        const double y0 = m.captured(2).toDouble();
        words.push_back({m.captured(5), QRectF(x0, y0, m.captured(3).toDouble() - x0,
                                               m.captured(4).toDouble() - y0)});
    }
    return words;
}

QStringList FontNames(const QString& path) {
    QStringList names;
    const QStringList lines = Run("pdffonts", {path}).split('\n');
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString name = lines[i].section(' ', 0, 0);
        if (!name.isEmpty())
            names << QString(name).remove(QRegularExpression("^[A-Z]{6}\\+")); // no subset tag
    }
    names.sort();
    return names;
}

bool HavePopplerTools() {
    return !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
           !QStandardPaths::findExecutable("pdffonts").isEmpty();
}

} // namespace

class PdfPageSinkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!HavePopplerTools() && qEnvironmentVariable("CI") != QLatin1String("true"))
            QSKIP("pdftotext and pdffonts (poppler-utils) are needed to read the PDFs back");
    }

    void wordsStandWhereQtPutsThem() {
        QTemporaryDir dir;
        if (qEnvironmentVariableIsSet("TARN_KEEP_PDFS"))
            dir.setAutoRemove(false);
        const QString ours = dir.filePath("ours.pdf");
        const QString qts = dir.filePath("qt.pdf");
        const PageList pages = Pages();
        const PdfExport::Result written = PdfExport::Write(ours, pages, "tarn");
        QVERIFY2(written.Ok, qPrintable(written.Error));
        QVERIFY(WriteWithQt(qts, pages));

        const std::vector<Word> expected = Words(qts);
        const std::vector<Word> actual = Words(ours);
        QVERIFY(expected.size() > 200);
        QCOMPARE(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const Word& e = expected[i];
            const Word& a = actual[i];
            const QString where =
                QStringLiteral(
                    "word %1 \"%2\" at (%3, %4)-(%5, %6), ours \"%7\" at (%8, %9)-(%10, %11)")
                    .arg(i)
                    .arg(e.Text)
                    .arg(e.Box.left())
                    .arg(e.Box.top())
                    .arg(e.Box.right())
                    .arg(e.Box.bottom())
                    .arg(a.Text)
                    .arg(a.Box.left())
                    .arg(a.Box.top())
                    .arg(a.Box.right())
                    .arg(a.Box.bottom());
            QVERIFY2(a.Text == e.Text, qPrintable(where));
            QVERIFY2(qAbs(a.Box.left() - e.Box.left()) <= Tolerance &&
                         qAbs(a.Box.right() - e.Box.right()) <= Tolerance &&
                         qAbs(a.Box.top() - e.Box.top()) <= Tolerance &&
                         qAbs(a.Box.bottom() - e.Box.bottom()) <= Tolerance,
                     qPrintable(where));
        }
        QCOMPARE(FontNames(ours), FontNames(qts));
        const QByteArray pdf = PdfInspection::ReadAll(ours);
        QCOMPARE(PdfInspection::MediaBoxes(pdf),
                 PdfInspection::MediaBoxes(PdfInspection::ReadAll(qts)));
        QCOMPARE(PdfInspection::Title(pdf), QStringLiteral("tarn"));
    }

    // Pages handed over one by one make the file only at Finish; without it nothing is left.
    void theFileAppearsOnlyWhenFinished() {
        QTemporaryDir dir;
        const QString path = dir.filePath("listing.pdf");
        {
            PdfPageSink sink(path, "tarn");
            sink.PageFinished(Pages().front());
            QVERIFY(!QFile::exists(path));
        }
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        PdfPageSink sink(path, "tarn");
        for (const auto& page : Pages())
            sink.PageFinished(page);
        const PdfExport::Result result = sink.Finish();
        QVERIFY2(result.Ok, qPrintable(result.Error));
        QCOMPARE(PdfInspection::PageCount(PdfInspection::ReadAll(path)), 2);
    }
};

QTEST_MAIN(PdfPageSinkTest)
#include "PdfPageSinkTest.moc"
