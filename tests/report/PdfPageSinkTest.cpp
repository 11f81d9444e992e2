// The PDF writer against Qt's: the same pages drawn by PageRenderer onto a QPdfWriter and written
// by PdfPageSink must read back (pdftotext -bbox) as the same words at the same places, within
// 0.05 mm, in the same fonts and on the same sheets, for TrueType and CFF fonts, fallback fonts,
// kerning, ligatures and marks. The file is checked by qpdf and its fonts by ots-sanitize.
#include "PdfPageSink.h"
#include "PageRenderer.h"
#include "PdfContents.h"
#include "PdfExport.h"
#include "PdfObjectWriter.h"
#include "PdfTestFonts.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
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

#include <algorithm>
#include <tuple>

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
// report's fonts (TrueType and CFF) with pairs that kern (AV, To, Wa, y.), accents precomposed
// and decomposed, marks without a precomposed form, a ligature in a font that makes one,
// characters the fonts lack and a tab (laid out by Qt), right-aligned figures; upright and
// landscape, a page per group of fonts.
PageList Pages() {
    const QStringList names = {
        QStringLiteral("AVATAR Tower WAVE Yoyo LTA y. P, V."),
        QStringLiteral("Größe – Café naïve façade Øre"),
        QStringLiteral("office profile affluent"),
        QStringLiteral("\u65e5\u672c \u0416\u0443\u043a \u03b1\u03b2 x\ty"),
        QStringLiteral("a(b)c\\d \u00a0x"),
        QStringLiteral("cafe\u0301 caf\u00e9 Q\u0307 x\u0307 y"),
        QStringLiteral("2 files (2.93kb), total: 7 files (6.44kb in 11 subdirs)")};
    const std::vector<std::vector<QFont>> groups = {
        {Font("Arial", 10), Font("Arial", 8), Font("Arial", 16, QFont::Bold),
         Font("DejaVu Sans", 9)},
        {Font("Liberation Serif", 12), Font("Cantarell", 9), Font("Noto Sans CJK JP", 9)}};
    PageList pages;
    for (const QSizeF paper : {QSizeF(2100, 2970), QSizeF(2970, 2100)}) {
        for (const std::vector<QFont>& fonts : groups) {
            auto page = std::make_shared<ReportPage>();
            page->PaperSize = paper;
            double y = 100;
            for (const QFont& font : fonts) {
                // Qt's PDF gives the figures of the CFF fonts no text, so that its words could
                // not be matched with ours: their lines keep to letters (what ours reads as is
                // tested on its own).
                const bool letters =
                    font.family() == "Cantarell" || font.family().startsWith("Noto");
                for (const QString& name : names) {
                    if (letters && name.contains(QRegularExpression("[0-9]")))
                        continue;
                    const QRectF band(100, y, 1900, 60);
                    page->AddFill(band, 0xffffffff);
                    const QRectF left(100 + 26.46, y, 300, 60);
                    page->AddFill(left, 0xffffffff);
                    page->AddText(left, TextAlignment::Left, font, 0xff000000, name);
                    const QRectF right(1500.3, y, 499.7, 60);
                    page->AddFill(right, 0xffffffff);
                    page->AddText(right, TextAlignment::Right, font, 0xff000000,
                                  letters ? "Wa kb" : "1,234 kb");
                    y += 66.5;
                }
            }
            page->AddText(QRectF(100, y, 1900, 70), TextAlignment::Center, fonts.back(), 0xff204080,
                          QStringLiteral("directory listing"));
            page->Finish();
            pages.push_back(page);
        }
    }
    return pages;
}

// One page with one run of text.
PageList OneRun(const QFont& font, const QString& text) {
    auto page = std::make_shared<ReportPage>();
    page->PaperSize = QSizeF(2100, 2970);
    page->AddText(QRectF(100, 100, 1900, 60), TextAlignment::Left, font, 0xff000000, text);
    page->Finish();
    return {page};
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
    int Page = 0;
    QString Text;
    QRectF Box; // points
};

struct ProgramRun {
    bool Ok = false; // ran and exited 0
    QByteArray Output;
};

ProgramRun RunProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ran = process.waitForFinished(60000);
    return {ran && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            process.readAllStandardOutput()};
}

QString Run(const QString& program, const QStringList& arguments) {
    const ProgramRun outcome = RunProgram(program, arguments);
    return outcome.Ok ? QString::fromUtf8(outcome.Output) : QString();
}

std::vector<Word> Words(const QString& path) {
    static const QRegularExpression element(QStringLiteral(
        R"re(<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re"));
    std::vector<Word> words;
    int page = 0;
    for (const auto& m : element.globalMatch(Run("pdftotext", {"-bbox", path, "-"}))) {
        if (m.captured(0).startsWith("<page")) {
            ++page;
            continue;
        }
        const double x0 = m.captured(1).toDouble();
        const double y0 = m.captured(2).toDouble();
        words.push_back(
            {page, m.captured(5),
             QRectF(x0, y0, m.captured(3).toDouble() - x0, m.captured(4).toDouble() - y0)});
    }
    return words;
}

// Words as both writers can be held to, in the order of pages, lines and places on them: their
// letters without marks, compatibility characters as what they stand for. Qt's map reads
// ligatures and some CJK glyphs as compatibility characters and loses or splits off some marks
// (the reader then makes a word of a mark alone); what ours reads as is tested on its own.
std::vector<Word> Comparable(std::vector<Word> words) {
    std::vector<Word> letters;
    for (Word& word : words) {
        QString text;
        for (const QChar c : word.Text.normalized(QString::NormalizationForm_KD)) {
            if (c.category() != QChar::Mark_NonSpacing)
                text += c;
        }
        if (!text.isEmpty())
            letters.push_back({word.Page, text, word.Box});
    }
    std::stable_sort(letters.begin(), letters.end(), [](const Word& a, const Word& b) {
        return std::tuple(a.Page, std::lround(a.Box.bottom()), a.Box.left()) <
               std::tuple(b.Page, std::lround(b.Box.bottom()), b.Box.left());
    });
    return letters;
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

QString MissingTool() {
    for (const char* tool : {"pdftotext", "pdffonts", "pdftoppm", "qpdf", "ots-sanitize"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool;
    }
    return {};
}

QString MissingFont() {
    const QStringList families = QFontDatabase::families();
    for (const char* family : {"Liberation Sans", "DejaVu Sans", "Cantarell", "Noto Sans CJK JP"}) {
        if (!families.contains(family))
            return family;
    }
    return {};
}

// What qpdf finds wrong in the file, or nothing.
QString QpdfProblems(const QString& path) {
    const ProgramRun check = RunProgram("qpdf", {"--check", path});
    if (check.Ok && !check.Output.contains("WARNING"))
        return {};
    return QString::fromUtf8(check.Output);
}

// The embedded font programs: FontFile2 (TrueType) or FontFile3 (OpenType), each with the
// number of its stream object.
std::vector<std::pair<QByteArray, int>> FontPrograms(const QByteArray& pdf) {
    static const QRegularExpression reference(QStringLiteral("/(FontFile[23]) ([0-9]+) 0 R"));
    std::vector<std::pair<QByteArray, int>> programs;
    for (const auto& m : reference.globalMatch(QString::fromLatin1(pdf)))
        programs.emplace_back(m.captured(1).toLatin1(), m.captured(2).toInt());
    return programs;
}

// What ots-sanitize finds wrong in a font program of the file, or nothing.
QString FontProblems(const QString& pdf, int object, const QString& scratch) {
    const ProgramRun data = RunProgram(
        "qpdf", {"--show-object=" + QString::number(object), "--filtered-stream-data", pdf});
    if (!data.Ok || data.Output.isEmpty())
        return QStringLiteral("object %1 cannot be read").arg(object);
    QFile file(scratch);
    if (!file.open(QIODevice::WriteOnly) || file.write(data.Output) != data.Output.size())
        return QStringLiteral("cannot write %1").arg(scratch);
    file.close();
    const ProgramRun check = RunProgram("ots-sanitize", {scratch, "/dev/null"});
    return check.Ok ? QString() : QString::fromUtf8(check.Output);
}

struct Picture {
    int Width = 0;
    QByteArray Pixels; // one byte per pixel, row by row
};

// Each page rendered at 100 dpi in grey, as poppler draws it.
QList<Picture> Rendered(const QString& pdf, const QString& prefix) {
    Run("pdftoppm", {"-r", "100", "-gray", pdf, prefix});
    QList<Picture> pages;
    for (int page = 1;; ++page) {
        QFile file(prefix + "-" + QString::number(page) + ".pgm");
        if (!file.open(QIODevice::ReadOnly))
            return pages;
        const QByteArray pgm = file.readAll();
        // "P5\n<width> <height>\n255\n" then the pixels.
        const QList<QByteArray> lines = pgm.left(64).split('\n');
        qsizetype header = 0;
        for (int line = 0; line < 3; ++line)
            header = pgm.indexOf('\n', header) + 1;
        pages.append({lines.value(1).split(' ').front().toInt(), pgm.mid(header)});
    }
}

// Pixels of ours that are far (more than half the range) from the pixel at the same place in
// theirs and from each of its eight neighbours.
qsizetype DifferingPixels(const Picture& ours, const Picture& theirs) {
    const qsizetype width = ours.Width;
    const qsizetype height = width > 0 ? ours.Pixels.size() / width : 0;
    const auto at = [&](const Picture& picture, qsizetype x, qsizetype y) {
        return int(quint8(picture.Pixels[y * width + x]));
    };
    qsizetype differing = 0;
    for (qsizetype y = 0; y < height; ++y) {
        for (qsizetype x = 0; x < width; ++x) {
            const int value = at(ours, x, y);
            bool near = false;
            for (qsizetype ny = std::max<qsizetype>(0, y - 1);
                 !near && ny <= std::min(height - 1, y + 1); ++ny) {
                for (qsizetype nx = std::max<qsizetype>(0, x - 1);
                     !near && nx <= std::min(width - 1, x + 1); ++nx)
                    near = qAbs(value - at(theirs, nx, ny)) <= 128;
            }
            differing += near ? 0 : 1;
        }
    }
    return differing;
}

} // namespace

class PdfPageSinkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            return;
        if (const QString tool = MissingTool(); !tool.isEmpty())
            QSKIP(qPrintable(tool + " (poppler-utils, qpdf, opentype-sanitizer) is needed to "
                                    "read the PDFs back"));
        if (const QString font = MissingFont(); !font.isEmpty())
            QSKIP(qPrintable("the font " + font +
                             " (fonts-liberation, fonts-dejavu-core, "
                             "fonts-cantarell, fonts-noto-cjk) is needed"));
    }

    void wordsStandWhereQtPutsThem() {
        QTemporaryDir dir;
        if (qEnvironmentVariableIsSet("TARN_KEEP_PDFS"))
            dir.setAutoRemove(false);
        const QString ours = dir.filePath("ours.pdf");
        const QString qts = dir.filePath("qt.pdf");
        const PageList pages = Pages();
        const Outcome written = PdfExport::Write(ours, pages, "tarn");
        QVERIFY2(written.Ok(), qPrintable(written.Error));
        QVERIFY(WriteWithQt(qts, pages));

        const std::vector<Word> expected = Comparable(Words(qts));
        const std::vector<Word> actual = Comparable(Words(ours));
        QVERIFY(expected.size() > 400);
        std::size_t sameText = 0;
        for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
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
            // Where a glyph shows several characters (an en dash and a figure dash), Qt's map may
            // name the other one.
            QVERIFY2(a.Page == e.Page && a.Text.size() == e.Text.size(), qPrintable(where));
            sameText += a.Text == e.Text ? 1 : 0;
            QVERIFY2(qAbs(a.Box.left() - e.Box.left()) <= Tolerance &&
                         qAbs(a.Box.right() - e.Box.right()) <= Tolerance &&
                         qAbs(a.Box.top() - e.Box.top()) <= Tolerance &&
                         qAbs(a.Box.bottom() - e.Box.bottom()) <= Tolerance,
                     qPrintable(where));
        }
        QCOMPARE(actual.size(), expected.size());
        QVERIFY2(sameText > 0.97 * expected.size(), qPrintable(QString::number(sameText)));
        QCOMPARE(FontNames(ours), FontNames(qts));
        const QByteArray pdf = PdfInspection::ReadAll(ours);
        QCOMPARE(PdfInspection::MediaBoxes(pdf),
                 PdfInspection::MediaBoxes(PdfInspection::ReadAll(qts)));
        QCOMPARE(PdfInspection::Title(pdf), QStringLiteral("tarn"));
    }

    // Text that pdftotext extracts is the text of the run: a glyph maps to the characters of its
    // cluster, and a glyph that shows other characters elsewhere (the same "é" for a precomposed
    // and a decomposed accent) carries its own text.
    void textReadsAsWritten_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // a tab is a gap between words

        const QString cafe = QStringLiteral("caf\u00e9 cafe\u0301");
        QTest::newRow("DejaVu, both forms of é") << "DejaVu Sans" << cafe << cafe;
        QTest::newRow("DejaVu, decomposed first")
            << "DejaVu Sans" << QStringLiteral("cafe\u0301 caf\u00e9")
            << QStringLiteral("cafe\u0301 caf\u00e9");
        QTest::newRow("Liberation, marks on their own")
            << "Liberation Sans" << QStringLiteral("x\u0323\u0301y Q\u0307 \u1ec7")
            << QStringLiteral("x\u0323\u0301y Q\u0307 \u1ec7");
        QTest::newRow("Liberation, both forms of é") << "Liberation Sans" << cafe << cafe;
        QTest::newRow("Cantarell (CFF), both forms of é") << "Cantarell" << cafe << cafe;
        QTest::newRow("Cantarell, kerning") << "Cantarell"
                                            << "AVATAR Tower"
                                            << "AVATAR Tower";
        QTest::newRow("DejaVu Serif, ligatures") << "DejaVu Serif"
                                                 << "office affluent"
                                                 << "office affluent";
        QTest::newRow("Noto Sans CJK (CFF)")
            << "Noto Sans CJK JP"
            << QStringLiteral("\u65e5\u672c\u8a9e\u306e\u30d5\u30a9\u30eb\u30c0 A")
            << QStringLiteral("\u65e5\u672c\u8a9e\u306e\u30d5\u30a9\u30eb\u30c0 A");
        QTest::newRow("Noto Sans CJK, figures") << "Noto Sans CJK JP"
                                                << "2 files (2.93kb), 1,234"
                                                << "2 files (2.93kb), 1,234";
        QTest::newRow("DejaVu, CJK from a fallback")
            << "DejaVu Sans" << QStringLiteral("x\u65e5\u672cy \u0416\u0443\u043a \u03b1\u03b2")
            << QStringLiteral("x\u65e5\u672cy \u0416\u0443\u043a \u03b1\u03b2");
        QTest::newRow("DejaVu, a tab") << "DejaVu Sans"
                                       << "x\ty"
                                       << "x y";
    }

    void textReadsAsWritten() {
        QFETCH(QString, family);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        if (qEnvironmentVariableIsSet("TARN_KEEP_PDFS"))
            dir.setAutoRemove(false);
        const QString path = dir.filePath("run.pdf");
        const Outcome written = PdfExport::Write(path, OneRun(Font(family, 9), text), "tarn");
        QVERIFY2(written.Ok(), qPrintable(written.Error));
        const QString extracted = Run("pdftotext", {path, "-"}).simplified();
        QCOMPARE(extracted, expected);
    }

    // What a strict reader needs, beyond what a viewer repairs: qpdf finds no fault in the
    // file, and every embedded font program passes ots-sanitize, TrueType ones as FontFile2 and
    // CFF ones (Cantarell, Noto Sans CJK regular and bold) as OpenType in FontFile3.
    void theFileHoldsTogether() {
        QTemporaryDir dir;
        const QString path = dir.filePath("ours.pdf");
        const Outcome written = PdfExport::Write(path, Pages(), "tarn");
        QVERIFY2(written.Ok(), qPrintable(written.Error));
        const QString problems = QpdfProblems(path);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        const auto programs = FontPrograms(PdfInspection::ReadAll(path));
        for (const auto& [kind, object] : programs) {
            const QString fault = FontProblems(path, object, dir.filePath("font"));
            QVERIFY2(fault.isEmpty(),
                     qPrintable(QStringLiteral("font program %1: %2").arg(object).arg(fault)));
        }
        // Each font's kind as a reader takes it: pdffonts names the font, then its type.
        QStringList kinds;
        for (const QString& line : Run("pdffonts", {path}).split('\n').mid(2)) {
            if (line.isEmpty())
                continue;
            const QString name = line.section(' ', 0, 0).remove(QRegularExpression("^[A-Z]{6}\\+"));
            const bool cff = name.startsWith("Cantarell") || name.startsWith("NotoSansCJK");
            kinds << name + (line.contains(cff ? "CID Type 0C (OT)" : "CID TrueType")
                                 ? ""
                                 : " wrong type");
        }
        QCOMPARE(kinds.filter(" wrong type"), QStringList());
        QCOMPARE(qsizetype(programs.size()), kinds.size());
        QVERIFY(kinds.size() >= 6);
        QCOMPARE(std::count_if(programs.begin(), programs.end(),
                               [](const auto& program) { return program.first == "FontFile3"; }),
                 3); // Cantarell, Noto Sans CJK regular and bold
    }

    // Drawn by a viewer, the pages look as Qt's do: the glyphs of the subsets, their accents
    // included, at Qt's places. A pixel counts as differing only when no pixel next to it in
    // Qt's page is close, since edges of glyphs may round differently (Qt converts CFF outlines).
    void pagesLookAsQtDrawsThem() {
        QTemporaryDir dir;
        const QString ours = dir.filePath("ours.pdf");
        const QString qts = dir.filePath("qt.pdf");
        const PageList pages = Pages();
        QVERIFY(PdfExport::Write(ours, pages, "tarn").Ok());
        QVERIFY(WriteWithQt(qts, pages));
        const QList<Picture> expected = Rendered(qts, dir.filePath("qt"));
        const QList<Picture> actual = Rendered(ours, dir.filePath("ours"));
        QCOMPARE(actual.size(), qsizetype(pages.size()));
        QCOMPARE(expected.size(), qsizetype(pages.size()));
        for (qsizetype page = 0; page < expected.size(); ++page) {
            QCOMPARE(actual[page].Pixels.size(), expected[page].Pixels.size());
            const qsizetype differing = DifferingPixels(actual[page], expected[page]);
            QVERIFY2(differing <= 20,
                     qPrintable(QString("page %1: %2 pixels differ").arg(page + 1).arg(differing)));
        }
    }

    // Two writes of the same pages give the same bytes: no time, no order of a hash, no address
    // reaches the file, also when runs need fallback fonts.
    void theSamePagesGiveTheSameBytes() {
        QTemporaryDir dir;
        const PageList pages = Pages();
        QVERIFY(PdfExport::Write(dir.filePath("1.pdf"), pages, "tarn").Ok());
        QVERIFY(PdfExport::Write(dir.filePath("2.pdf"), pages, "tarn").Ok());
        QCOMPARE(PdfInspection::ReadAll(dir.filePath("2.pdf")),
                 PdfInspection::ReadAll(dir.filePath("1.pdf")));
    }

    // A run in a font that cannot be embedded (a bitmap font: Qt draws it, a PDF cannot hold
    // it) fails the file instead of leaving the run out: the error names the font, and no file
    // is left behind.
    void aFontThatCannotBeEmbeddedFailsTheFile() {
        const QString family = PdfTestFonts::BitmapFamily();
        QVERIFY(!family.isEmpty());
        QCOMPARE(QFontInfo(QFont(family)).family(), family);
        QTemporaryDir dir;
        const QString path = dir.filePath("listing.pdf");
        PageList pages = Pages();
        pages.push_back(OneRun(Font(family, 9), "AAA").front());
        const Outcome written = PdfExport::Write(path, pages, "tarn");
        QVERIFY(!written.Ok());
        QVERIFY2(written.Error.contains(family), qPrintable(written.Error));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // Objects numbered before they are written, written out of order, a stream kept as it is
    // and one compressed: the table finds each, and each stream's length ends it.
    void objectsAreFoundWhateverTheirOrder() {
        QTemporaryDir dir;
        const QString path = dir.filePath("objects.pdf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        PdfObjectWriter pdf(file);
        const int catalog = pdf.Reserve();
        const int info = pdf.Reserve();
        const int plain = pdf.Reserve();
        const int packed = pdf.Reserve();
        const int tree = pdf.Reserve();
        QCOMPARE(QList<int>({catalog, info, plain, packed, tree}), QList<int>({1, 2, 3, 4, 5}));
        pdf.Stream(packed, " /Kind /Packed", QByteArray(500, 'x'), true);
        pdf.Object(info, "<< /Producer (tarn) >>");
        pdf.Stream(plain, {}, "BT ET", false);
        pdf.Object(tree, "<< /Type /Pages /Kids [] /Count 0 >>");
        pdf.Object(catalog, "<< /Type /Catalog /Pages 5 0 R >>");
        pdf.Finish(catalog, info);
        QVERIFY(pdf.Ok());
        file.close();

        const QString problems = QpdfProblems(path);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        const auto stream = [&](int object, const char* mode) {
            return RunProgram("qpdf", {"--show-object=" + QString::number(object), mode, path})
                .Output;
        };
        QCOMPARE(stream(packed, "--filtered-stream-data"), QByteArray(500, 'x'));
        QVERIFY(stream(packed, "--raw-stream-data").size() < 100);
        QCOMPARE(stream(plain, "--raw-stream-data"), QByteArray("BT ET"));
        const QByteArray bytes = PdfInspection::ReadAll(path);
        QVERIFY(bytes.startsWith("%PDF-1.6\n")); // OpenType font programs need 1.6
        QVERIFY(bytes.contains("<< /Kind /Packed /Filter /FlateDecode /Length "));
        QVERIFY(bytes.contains("<< /Length 5 >>\nstream\nBT ET\nendstream"));
        QVERIFY(bytes.contains("trailer\n<< /Size 6 /Root 1 0 R /Info 2 0 R >>\nstartxref\n"));
    }

    // A device that refuses a write makes the writer fail, and it stays failed.
    void aRefusedWriteIsReported() {
        QBuffer readOnly;
        QVERIFY(readOnly.open(QIODevice::ReadOnly));
        PdfObjectWriter pdf(readOnly);
        QVERIFY(!pdf.Ok());
        pdf.Object(pdf.Reserve(), "<< >>");
        pdf.Finish(1, 1);
        QVERIFY(!pdf.Ok());
    }

    // A fill's colour takes the shortest operator that gives it: grey only when all three
    // channels agree, and a graphics state for any alpha below opaque.
    void coloursTakeTheirOperator_data() {
        QTest::addColumn<uint>("colour");
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<bool>("translucent");
        QTest::newRow("grey") << uint(0xff808080) << QByteArray(" g\n") << false;
        QTest::newRow("red equal to green") << uint(0xffe0e040) << QByteArray(" rg\n") << false;
        QTest::newRow("translucent") << uint(0x80204080) << QByteArray(" rg\n") << true;
    }

    void coloursTakeTheirOperator() {
        QFETCH(uint, colour);
        QFETCH(QByteArray, operation);
        QFETCH(bool, translucent);
        QTemporaryDir dir;
        auto page = std::make_shared<ReportPage>();
        page->PaperSize = QSizeF(2100, 2970);
        page->AddFill(QRectF(100, 100, 1900, 60), colour);
        page->Finish();
        const QString path = dir.filePath("fill.pdf");
        QVERIFY(PdfExport::Write(path, PageList{page}, "tarn").Ok());
        const QString plain = dir.filePath("plain.pdf");
        Run("qpdf", {"--qdf", "--object-streams=disable", path, plain});
        const QByteArray pdf = PdfInspection::ReadAll(plain);
        QVERIFY2(pdf.contains(operation), pdf.constData());
        QCOMPARE(pdf.contains(" gs\n"), translucent);
    }

    void numbersAreWrittenShortAndExact_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("zero") << 0.0 << QByteArray("0");
        QTest::newRow("whole") << 842.0 << QByteArray("842");
        QTest::newRow("tenths") << 1.5 << QByteArray("1.5");
        QTest::newRow("hundredths") << 595.28 << QByteArray("595.28");
        QTest::newRow("a leading zero") << 10.05 << QByteArray("10.05");
        QTest::newRow("rounded to whole") << 0.996 << QByteArray("1");
        QTest::newRow("half a hundredth") << 0.125 << QByteArray("0.13");
        QTest::newRow("negative half a hundredth") << -0.125 << QByteArray("-0.13");
        QTest::newRow("negative") << -0.25 << QByteArray("-0.25");
        QTest::newRow("negative whole") << -12.0 << QByteArray("-12");
        QTest::newRow("negative that rounds to zero") << -0.004 << QByteArray("0");
    }

    void numbersAreWrittenShortAndExact() {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QByteArray out = "x ";
        PdfObjectWriter::AppendNumber(out, value);
        QCOMPARE(out, "x " + text);
    }

    void textStringsEscapeWhatALiteralStringMustNot() {
        const QString text = QString::fromUtf8("a(b)\\\r\n") + QChar(0x2829) + QChar(0x5C0D);
        // Each unit as its two bytes, high first; a special byte escaped wherever it stands.
        const QList<QByteArray> units = {QByteArray("\0a", 2),
                                         QByteArray("\0\\050", 5),
                                         QByteArray("\0b", 2),
                                         QByteArray("\0\\051", 5),
                                         QByteArray("\0\\134", 5),
                                         QByteArray("\0\\015", 5),
                                         QByteArray("\0\\012", 5),
                                         "\\050\\051",
                                         "\\134\\015"};
        QCOMPARE(PdfObjectWriter::TextString(text), "(\xfe\xff" + units.join() + ")");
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
        const Outcome result = sink.Finish();
        QVERIFY2(result.Ok(), qPrintable(result.Error));
        QCOMPARE(PdfInspection::PageCount(PdfInspection::ReadAll(path)), int(Pages().size()));
    }
};

QTEST_MAIN(PdfPageSinkTest)
#include "PdfPageSinkTest.moc"
