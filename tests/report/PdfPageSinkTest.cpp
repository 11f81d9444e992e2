// The PDF writer against Qt's: the same pages drawn by PageRenderer onto a QPdfWriter and written
// by PdfPageSink must read back (pdftotext -bbox) as the same words at the same places, within
// 0.05 mm, in the same fonts and on the same sheets.
#include "PdfPageSink.h"
#include "PageRenderer.h"
#include "PdfContents.h"
#include "PdfExport.h"
#include "PdfObjectWriter.h"

#include <QBuffer>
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
#include <QtEndian>

#include <algorithm>
#include <map>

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
           !QStandardPaths::findExecutable("pdffonts").isEmpty() &&
           !QStandardPaths::findExecutable("pdftoppm").isEmpty();
}

// --- the file's structure, read as a strict reader would, without the repairs of a viewer ---

quint16 U16(QByteArrayView bytes, qsizetype at) {
    return at + 2 <= bytes.size() ? qFromBigEndian<quint16>(bytes.data() + at) : 0;
}
quint32 U32(QByteArrayView bytes, qsizetype at) {
    return at + 4 <= bytes.size() ? qFromBigEndian<quint32>(bytes.data() + at) : 0;
}

struct PdfStream {
    QByteArray Dictionary;
    QByteArray Data; // decompressed when the dictionary names FlateDecode
};

long long IntegerAfter(const QByteArray& text, const QByteArray& key) {
    const qsizetype at = text.indexOf(key);
    return at < 0 ? -1 : text.mid(at + key.size()).split(' ').front().trimmed().toLongLong();
}

// Every stream of the file, each checked against its /Length; a fault is added to faults.
std::vector<PdfStream> Streams(const QByteArray& pdf, QStringList& faults) {
    std::vector<PdfStream> streams;
    const QByteArray start = ">>\nstream\n";
    for (qsizetype at = pdf.indexOf(start); at >= 0; at = pdf.indexOf(start, at + 1)) {
        const qsizetype open = pdf.lastIndexOf("<<", at);
        PdfStream stream{pdf.mid(open, at + 2 - open), {}};
        const long long length = IntegerAfter(stream.Dictionary, "/Length ");
        const qsizetype data = at + start.size();
        if (pdf.mid(data + length, 11) != "\nendstream\n") {
            faults << "stream at " + QString::number(data) + ": /Length does not end it";
            continue;
        }
        stream.Data = pdf.mid(data, length);
        if (stream.Dictionary.contains("/FlateDecode")) {
            // qUncompress wants the size first; it grows a buffer that is too small.
            QByteArray sized(4, '\0');
            qToBigEndian<quint32>(static_cast<quint32>(length), sized.data());
            stream.Data = qUncompress(sized + stream.Data);
            if (stream.Data.isEmpty())
                faults << "stream at " + QString::number(data) + " does not inflate";
        }
        streams.push_back(stream);
    }
    return streams;
}

// The cross-reference table: one entry per object, each at its "n 0 obj", and startxref at it.
QStringList CrossReferenceFaults(const QByteArray& pdf) {
    QStringList faults;
    const qsizetype startxref = pdf.lastIndexOf("startxref\n");
    const long long xref = pdf.mid(startxref + 10).split('\n').front().toLongLong();
    if (!pdf.mid(xref).startsWith("xref\n0 "))
        return {"startxref does not point at the table"};
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    const int count = lines[1].split(' ').back().toInt();
    if (lines[2] != "0000000000 65535 f ")
        faults << "entry 0 is not the free head";
    for (int object = 1; object < count; ++object) {
        const QByteArray& entry = lines[2 + object];
        const long long offset = entry.left(10).toLongLong();
        if (entry.size() != 19 || !entry.endsWith(" 00000 n ") ||
            !pdf.mid(offset).startsWith(QByteArray::number(object) + " 0 obj\n"))
            faults << QString("object %1: entry \"%2\"").arg(object).arg(QString(entry));
    }
    if (lines[2 + count] != "trailer" || IntegerAfter(pdf.mid(xref), "/Size ") != count)
        faults << "the trailer's /Size is not the table's";
    if (!pdf.endsWith("\n%%EOF\n"))
        faults << "no %%EOF at the end";
    return faults;
}

// The size of one component record of a composite glyph: flags, glyph index, two arguments
// (bytes or words) and the scale, if any (one, two or four values).
qsizetype ComponentBytes(quint16 flags) {
    const qsizetype scale = (flags & 0x0008) ? 2 : (flags & 0x0040) ? 4 : (flags & 0x0080) ? 8 : 0;
    return 4 + ((flags & 0x0001) ? 4 : 2) + scale;
}

quint32 TableChecksum(QByteArrayView table) {
    quint32 sum = 0;
    for (qsizetype at = 0; at < table.size(); at += 4) {
        QByteArray word = table.sliced(at, std::min<qsizetype>(4, table.size() - at)).toByteArray();
        word.resize(4, '\0');
        sum += U32(word, 0);
    }
    return sum;
}

// What a TrueType reader relies on in an embedded subset: the table directory and its search
// fields, every checksum, long loca offsets that rise to the end of glyf, and composite glyphs
// whose components are kept.
QStringList FontProgramFaults(const QByteArray& font) {
    QStringList faults;
    const int tables = U16(font, 4);
    int power = 1;
    int log2 = 0;
    while (power * 2 <= tables) {
        power *= 2;
        ++log2;
    }
    if (U16(font, 6) != 16 * power || U16(font, 8) != log2 ||
        U16(font, 10) != 16 * (tables - power))
        faults << "search fields of the table directory";
    std::map<QByteArray, QByteArrayView> byTag;
    QByteArray previous;
    for (int t = 0; t < tables; ++t) {
        const qsizetype entry = 12 + 16 * t;
        const QByteArray tag = font.mid(entry, 4);
        const quint32 offset = U32(font, entry + 8);
        const quint32 length = U32(font, entry + 12);
        if (tag <= previous)
            faults << "tables out of order at " + QString(tag);
        previous = tag;
        if (offset % 4 != 0 || offset + qsizetype(length) > font.size()) {
            faults << "table " + QString(tag) + " outside the font";
            continue;
        }
        QByteArray table = font.mid(offset, length);
        byTag[tag] = QByteArrayView(font).sliced(offset, length);
        if (tag == "head")
            table.replace(8, 4, QByteArray(4, '\0'));
        if (TableChecksum(table) != U32(font, entry + 4))
            faults << "checksum of " + QString(tag);
    }
    if (TableChecksum(font) != 0xB1B0AFBA)
        faults << "checkSumAdjustment";
    const QByteArrayView loca = byTag["loca"];
    const QByteArrayView glyf = byTag["glyf"];
    const int glyphs = U16(byTag["maxp"], 4);
    if (U16(byTag["head"], 50) != 1 || loca.size() != 4 * (glyphs + 1)) {
        faults << "loca is not long offsets for every glyph";
        return faults;
    }
    for (int g = 0; g < glyphs; ++g) {
        const quint32 from = U32(loca, 4 * g);
        const quint32 to = U32(loca, 4 * g + 4);
        if (to < from || to > glyf.size()) {
            faults << QString("glyph %1 outside glyf").arg(g);
            return faults;
        }
        const QByteArrayView glyph = glyf.sliced(from, to - from);
        if (glyph.size() < 10 || static_cast<qint16>(U16(glyph, 0)) >= 0)
            continue;
        // A composite: component records, each followed by another while flag 0x20 is set.
        for (qsizetype at = 10;;) {
            const quint16 flags = U16(glyph, at);
            const quint16 component = U16(glyph, at + 2);
            if (component >= glyphs || U32(loca, 4 * component + 4) == U32(loca, 4 * component))
                faults << QString("glyph %1: component %2 is not kept").arg(g).arg(component);
            at += ComponentBytes(flags);
            if (!(flags & 0x0020) || at >= glyph.size())
                break;
        }
    }
    if (U32(loca, 4 * glyphs) != glyf.size())
        faults << "loca does not end at the end of glyf";
    return faults;
}

// Each page rendered at 100 dpi in grey, as poppler draws it, one byte per pixel.
QList<QByteArray> Rendered(const QString& pdf, const QString& prefix) {
    Run("pdftoppm", {"-r", "100", "-gray", pdf, prefix});
    QList<QByteArray> pages;
    for (int page = 1;; ++page) {
        QFile file(prefix + "-" + QString::number(page) + ".pgm");
        if (!file.open(QIODevice::ReadOnly))
            return pages;
        const QByteArray pgm = file.readAll();
        // "P5\n<width> <height>\n255\n" then the pixels.
        qsizetype header = 0;
        for (int line = 0; line < 3; ++line)
            header = pgm.indexOf('\n', header) + 1;
        pages << pgm.mid(header);
    }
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
        const Outcome written = PdfExport::Write(ours, pages, "tarn");
        QVERIFY2(written.Ok(), qPrintable(written.Error));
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

    // What a strict reader needs, beyond what a viewer repairs: a cross-reference table that
    // finds every object, streams whose /Length ends them, and embedded font subsets that are
    // sound TrueType, their size given as /Length1.
    void theFileHoldsTogether() {
        QTemporaryDir dir;
        const QString path = dir.filePath("ours.pdf");
        const Outcome written = PdfExport::Write(path, Pages(), "tarn");
        QVERIFY2(written.Ok(), qPrintable(written.Error));
        const QByteArray pdf = PdfInspection::ReadAll(path);
        QVERIFY(pdf.startsWith("%PDF-1.4\n"));
        QStringList faults = CrossReferenceFaults(pdf);
        const std::vector<PdfStream> streams = Streams(pdf, faults);
        int fontPrograms = 0;
        for (const PdfStream& stream : streams) {
            const long long length1 = IntegerAfter(stream.Dictionary, "/Length1 ");
            if (length1 < 0)
                continue;
            ++fontPrograms;
            if (length1 != stream.Data.size())
                faults << "/Length1 is not the font's size";
            faults << FontProgramFaults(stream.Data);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
        QCOMPARE(fontPrograms, 4); // Arial, Arial bold, DejaVu Sans, Liberation Serif
    }

    // Drawn by a viewer, the pages look as Qt's do: the glyphs of the subsets, their accents
    // included, at Qt's places. A few pixels at the edges of glyphs may round differently.
    void pagesLookAsQtDrawsThem() {
        QTemporaryDir dir;
        const QString ours = dir.filePath("ours.pdf");
        const QString qts = dir.filePath("qt.pdf");
        const PageList pages = Pages();
        QVERIFY(PdfExport::Write(ours, pages, "tarn").Ok());
        QVERIFY(WriteWithQt(qts, pages));
        const QList<QByteArray> expected = Rendered(qts, dir.filePath("qt"));
        const QList<QByteArray> actual = Rendered(ours, dir.filePath("ours"));
        QCOMPARE(actual.size(), 2);
        QCOMPARE(expected.size(), 2);
        for (qsizetype page = 0; page < expected.size(); ++page) {
            QCOMPARE(actual[page].size(), expected[page].size());
            qsizetype differing = 0;
            for (qsizetype i = 0; i < expected[page].size(); ++i) {
                if (qAbs(int(quint8(actual[page][i])) - int(quint8(expected[page][i]))) > 128)
                    ++differing;
            }
            QVERIFY2(differing <= 20,
                     qPrintable(QString("page %1: %2 pixels differ").arg(page + 1).arg(differing)));
        }
    }

    // Objects numbered before they are written, written out of order, a stream kept as it is
    // and one compressed: the table finds each, and each stream's length ends it.
    void objectsAreFoundWhateverTheirOrder() {
        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        PdfObjectWriter pdf(buffer);
        const int catalog = pdf.Reserve();
        const int info = pdf.Reserve();
        const int plain = pdf.Reserve();
        const int packed = pdf.Reserve();
        QCOMPARE(QList<int>({catalog, info, plain, packed}), QList<int>({1, 2, 3, 4}));
        pdf.Stream(packed, " /Kind /Packed", QByteArray(500, 'x'), true);
        pdf.Object(info, "<< /Producer (tarn) >>");
        pdf.Stream(plain, {}, "BT ET", false);
        pdf.Object(catalog, "<< /Type /Catalog >>");
        pdf.Finish(catalog, info);
        QVERIFY(pdf.Ok());

        const QByteArray bytes = buffer.data();
        QStringList faults = CrossReferenceFaults(bytes);
        const std::vector<PdfStream> streams = Streams(bytes, faults);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
        QCOMPARE(streams.size(), 2u);
        QCOMPARE(streams[0].Data, QByteArray(500, 'x'));
        QVERIFY(streams[0].Dictionary.contains("/Kind /Packed /Filter /FlateDecode /Length "));
        QCOMPARE(streams[1].Data, QByteArray("BT ET"));
        QCOMPARE(streams[1].Dictionary, QByteArray("<< /Length 5 >>"));
        QVERIFY(bytes.contains("trailer\n<< /Size 5 /Root 1 0 R /Info 2 0 R >>\nstartxref\n"));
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
        QCOMPARE(PdfInspection::PageCount(PdfInspection::ReadAll(path)), 2);
    }
};

QTEST_MAIN(PdfPageSinkTest)
#include "PdfPageSinkTest.moc"
