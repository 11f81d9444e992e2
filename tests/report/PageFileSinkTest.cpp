// Version 2 of the page file, written by PageFileSink a page at a time and read by PageFile:
// every field round-trips exactly, the documented layout, refusal of each kind of damage, and a
// file that appears only when complete.
#include "PageFileSink.h"
#include "PageFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <bit>
#include <limits>

namespace {

using PageList = PageFile::PageList;

// Offsets in the encoding of SmallestPage(), as docs/page-file-format.md (section 8) lays it out:
// header, page marker, paper, font count, the font "Sans" (19 bytes), two colours, no values,
// the item count (2), the drawing length and the drawing: a fill record (10 bytes) and a text
// record (14 bytes); then the end marker, the page count and the checksum.
namespace At {
constexpr qsizetype Version = 8;
constexpr qsizetype Marker = 12;
constexpr qsizetype ColourCount = 52;
constexpr qsizetype ValueCount = 64;
constexpr qsizetype ItemCount = 68;
constexpr qsizetype DrawingLength = 72;
constexpr qsizetype FillKind = 76;
constexpr qsizetype FillColour = 77;
constexpr qsizetype FillX = 78;
constexpr qsizetype TextKind = 86;
constexpr qsizetype TextFont = 88;
constexpr qsizetype TextLength = 97;
constexpr qsizetype Text = 98;
constexpr qsizetype EndMarker = 100;
constexpr qsizetype PageCount = 101;
constexpr qsizetype Checksum = 105;
constexpr qsizetype End = 109;
} // namespace At

QFont MakeFont(const QString& family, double pointSize, int weight, bool italic = false) {
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(italic);
    return font;
}

std::shared_ptr<ReportPage> SmallestPage() {
    auto page = std::make_shared<ReportPage>();
    page->PaperSize = QSizeF(2100, 2970);
    page->AddFill(QRectF(100, 100, 1900, 40), 0xffffffff);
    page->AddText(QRectF(100, 100, 500, 40), TextAlignment::Left, MakeFont("Sans", 10, 400),
                  0xff000000, "Hi");
    return page;
}

// Values a drawing keeps exactly: fractions, -0.0, a denormal, the extremes; texts with every
// code unit, unpaired surrogates and NUL; a label's fill and text as one record.
PageList TrickyPages() {
    QString everyUnit(65'536, Qt::Uninitialized);
    for (int unit = 0; unit < 65'536; ++unit)
        everyUnit[unit] = QChar(static_cast<char16_t>(unit));
    const QFont body = MakeFont("DejaVu Sans", 10, 400);
    auto first = std::make_shared<ReportPage>();
    first->PaperSize = QSizeF(2100, 2970);
    first->AddFill(QRectF(0.1 + 0.2, -0.0, 1900.05, 4e-320), 0x80123456);
    first->AddFill(QRectF(63.5, 211, 950, 40), 0xffffffff);
    first->AddText(QRectF(63.5, 211, 950, 40), TextAlignment::Right,
                   MakeFont(QString::fromUtf8("Ünïcødé 字体"), 7.25, 700, true), 0xff000000,
                   QString::fromUtf8("Größe – 日本語 😀"));
    first->AddText(QRectF(-1e6, 1e6, 0, -3.5), TextAlignment::Center, body, 0xff000000,
                   QString("a") + QChar(u'\0') + QChar(0xD800) + "b" + QChar(0xDC00) +
                       QChar(0xDBFF));
    first->AddText(QRectF(1, 2, 3, 4), TextAlignment::Left, body, 0xff000000, everyUnit);
    first->AddText(QRectF(1, 2, 3, 4), TextAlignment::Left, body, 0xff000000, QString());
    auto blank = std::make_shared<ReportPage>();
    blank->PaperSize = QSizeF(1, 100'000);
    return {first, blank};
}

bool SameDouble(double a, double b) {
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

QString PageDifference(const ReportPage& expected, const ReportPage& actual) {
    if (!SameDouble(actual.PaperSize.width(), expected.PaperSize.width()) ||
        !SameDouble(actual.PaperSize.height(), expected.PaperSize.height()))
        return "paper size";
    if (actual.Fonts != expected.Fonts)
        return "fonts";
    const std::vector<PageItem> e = expected.Items.ToVector();
    const std::vector<PageItem> a = actual.Items.ToVector();
    if (a.size() != e.size() || actual.ItemCount() != expected.ItemCount())
        return "item count";
    for (std::size_t i = 0; i < e.size(); ++i) {
        const QRectF& r = e[i].Rect;
        const QRectF& s = a[i].Rect;
        if (a[i].ItemKind != e[i].ItemKind || !SameDouble(s.x(), r.x()) ||
            !SameDouble(s.y(), r.y()) || !SameDouble(s.width(), r.width()) ||
            !SameDouble(s.height(), r.height()) || a[i].Colour != e[i].Colour ||
            a[i].Alignment != e[i].Alignment || a[i].FontIndex != e[i].FontIndex ||
            a[i].Text != e[i].Text)
            return QString("item %1").arg(i);
    }
    return {};
}

PageFile::SaveResult SaveStreaming(const QString& path, const PageList& pages) {
    PageFileSink sink(path);
    for (const auto& page : pages)
        sink.PageFinished(page);
    return sink.Finish();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray StreamedBytes(const PageList& pages) {
    QTemporaryDir dir;
    const QString path = dir.filePath("pages.tarnpages");
    return SaveStreaming(path, pages).Ok() ? ReadFile(path) : QByteArray();
}

// Bit by bit, apart from the loader's table-driven CRC-32 (check value 0xCBF43926).
quint32 ReferenceCrc32(QByteArrayView bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

template <typename T> QByteArray Patched(QByteArray bytes, qsizetype offset, T value) {
    qToLittleEndian(value, bytes.data() + offset);
    return bytes;
}

QByteArray Replaced(QByteArray bytes, qsizetype offset, qsizetype length, QByteArrayView with) {
    return bytes.replace(offset, length, with.toByteArray());
}

} // namespace

Q_DECLARE_METATYPE(PageFile::PageList)

class PageFileSinkTest : public QObject {
    Q_OBJECT

private slots:
    void roundTripKeepsEveryField() {
        QTemporaryDir dir;
        const QString path = dir.filePath("report.tarnpages");
        const PageList pages = TrickyPages();
        const PageFile::SaveResult saved = SaveStreaming(path, pages);
        QVERIFY2(saved.Ok(), qPrintable(saved.Error));
        const PageFile::LoadResult loaded = PageFile::Load(path);
        QVERIFY2(loaded.Ok(), qPrintable(loaded.Error));
        QCOMPARE(loaded.Pages.size(), pages.size());
        for (std::size_t p = 0; p < pages.size(); ++p)
            QCOMPARE(PageDifference(*pages[p], *loaded.Pages[p]), QString());
        QCOMPARE(StreamedBytes(loaded.Pages), ReadFile(path));
        // The same pages through version 1 load as the same pages.
        const QString old = dir.filePath("old.tarnpages");
        QVERIFY(PageFile::Save(old, pages).Ok());
        const PageFile::LoadResult fromOld = PageFile::Load(old);
        QVERIFY2(fromOld.Ok(), qPrintable(fromOld.Error));
        for (std::size_t p = 0; p < pages.size(); ++p)
            QCOMPARE(PageDifference(*fromOld.Pages[p], *loaded.Pages[p]), QString());
    }

    void writesTheDocumentedLayout() {
        const QByteArray bytes = StreamedBytes({SmallestPage()});
        QCOMPARE(bytes.size(), At::End);
        QCOMPARE(bytes.first(8), QByteArray("TARNPAGE"));
        QCOMPARE(qFromLittleEndian<quint32>(bytes.data() + At::Version), 2u);
        QCOMPARE(bytes.at(At::Marker), '\1');
        QCOMPARE(qFromLittleEndian<quint32>(bytes.data() + At::ColourCount), 2u);
        QCOMPARE(qFromLittleEndian<quint32>(bytes.data() + At::ValueCount), 0u);
        QCOMPARE(qFromLittleEndian<quint32>(bytes.data() + At::ItemCount), 2u);
        QCOMPARE(qFromLittleEndian<quint32>(bytes.data() + At::DrawingLength), 24u);
        QCOMPARE(bytes.mid(At::FillKind, 10),
                 QByteArray("\x00\x00\x90\x03\x90\x03\xb0\x3b\xa0\x01", 10));
        QCOMPARE(bytes.at(At::TextKind), '\1');
        QCOMPARE(bytes.at(At::TextLength), '\2');
        QCOMPARE(bytes.mid(At::Text, 2), QByteArray("Hi"));
        QCOMPARE(bytes.at(At::EndMarker), '\0');
        QCOMPARE(qFromLittleEndian<quint32>(bytes.data() + At::PageCount), 1u);
        QCOMPARE(qFromLittleEndian<quint32>(bytes.data() + At::Checksum),
                 ReferenceCrc32(bytes.first(At::Checksum)));
        QVERIFY(PageFile::LoadFromBytes(bytes, "x").Ok());
    }

    void refusesBadInput_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("reason");
        const QByteArray valid = StreamedBytes({SmallestPage()});
        QCOMPARE(valid.size(), At::End);
        const QByteArray header = valid.first(At::Marker);

        QTest::newRow("unknown marker")
            << Patched<quint8>(valid, At::Marker, 2) << "damaged: unknown record 2 after page 0";
        QTest::newRow("no pages") << header + QByteArray("\0\0\0\0\0\0\0\0\0", 9)
                                  << "damaged: no pages";
        QTest::newRow("end counts wrong") << Patched<quint32>(valid, At::PageCount, 2)
                                          << "damaged: the end says 2 pages, the file holds 1";
        QTest::newRow("colour count beyond the data")
            << Patched<quint32>(valid, At::ColourCount, 100'000)
            << "truncated: page 1: colour count 100000";
        QTest::newRow("huge value count") << Patched<quint32>(valid, At::ValueCount, 0xffffffff)
                                          << "too large: page 1: value count 4294967295";
        QTest::newRow("item count wrong") << Patched<quint32>(valid, At::ItemCount, 3)
                                          << "damaged: page 1: 2 items, the page says 3";
        QTest::newRow("drawing beyond the data") << Patched<quint32>(valid, At::DrawingLength, 1000)
                                                 << "truncated: page 1: drawing length 1000";
        QTest::newRow("unknown item kind") << Patched<quint8>(valid, At::FillKind, 7)
                                           << "damaged: page 1, item 1: unknown item kind";
        QTest::newRow("colour index past the table")
            << Patched<quint8>(valid, At::FillColour, 2)
            << "damaged: page 1, item 1: colour index outside the page's table";
        QTest::newRow("value index past the table")
            << Patched<quint8>(valid, At::FillX, 0x91)
            << "damaged: page 1, item 1: value index outside the page's table";
        QTest::newRow("number not in its shortest form")
            << Patched<quint32>(Replaced(valid, At::FillColour, 1, QByteArray("\x80\x00", 2)),
                                At::DrawingLength, 25)
            << "damaged: page 1, item 1: number not in its shortest form";
        QTest::newRow("font index past the table")
            << Patched<quint8>(valid, At::TextFont, 1)
            << "damaged: page 1, item 2: font index 1 outside the page's 1 fonts";
        QTest::newRow("text past the drawing") << Patched<quint8>(valid, At::TextLength, 9)
                                               << "damaged: page 1, item 2: text runs past";
        QTest::newRow("text not UTF-8") << Replaced(valid, At::Text, 2, "\xc3\x28")
                                        << "damaged: page 1, item 2: text is not well formed";
        QTest::newRow("surrogate pair in two sequences")
            << Patched<quint32>(
                   Patched<quint32>(Replaced(valid, At::Text, 2, "\xed\xa0\x80\xed\xb0\x80"),
                                    At::DrawingLength, 28),
                   At::ItemCount, 2)
                   .replace(At::TextLength, 1, "\x06")
            << "damaged: page 1, item 2: text is not well formed";
        QTest::newRow("text changed")
            << Patched<quint8>(valid, At::Text, 'J') << "damaged: checksum mismatch";
        QTest::newRow("trailing garbage") << valid + "xyz"
                                          << "damaged: 3 bytes after the end";
    }

    void refusesBadInput() {
        QFETCH(QByteArray, input);
        QFETCH(QString, reason);
        const PageFile::LoadResult loaded = PageFile::LoadFromBytes(input, "bad.tarnpages");
        QVERIFY(loaded.Pages.empty());
        QVERIFY2(loaded.Error.startsWith("Cannot load \"bad.tarnpages\": " + reason),
                 qPrintable(loaded.Error));
    }

    void refusesEveryTruncationAndEveryOneByteChange() {
        const QByteArray valid = StreamedBytes({SmallestPage()});
        for (qsizetype size = 1; size < valid.size(); ++size) {
            const PageFile::LoadResult loaded = PageFile::LoadFromBytes(valid.first(size), "cut");
            QVERIFY2(loaded.Error.contains("truncated"), qPrintable(QString::number(size)));
        }
        for (qsizetype offset = 0; offset < valid.size(); ++offset) {
            for (const quint8 flip : {0x01, 0x80, 0xff}) {
                QByteArray changed = valid;
                changed[offset] = static_cast<char>(changed[offset] ^ flip);
                QVERIFY2(PageFile::LoadFromBytes(changed, "changed").Pages.empty(),
                         qPrintable(QString("offset %1, flip %2").arg(offset).arg(flip)));
            }
        }
    }

    // A failure at any point leaves no new file, and an earlier one as it was.
    void failureLeavesNothing_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<PageList>("pages");
        QTest::addColumn<QString>("reason");
        auto bad = SmallestPage();
        bad->AddFill(QRectF(0, std::numeric_limits<double>::quiet_NaN(), 1, 1), 0);
        QTest::newRow("no pages") << "report.tarnpages" << PageList{} << "no pages to save";
        QTest::newRow("a page that breaks the rules")
            << "report.tarnpages" << PageList{SmallestPage(), bad}
            << "page 2, item 3: coordinate not finite or out of range";
        QTest::newRow("missing directory")
            << "missing/report.tarnpages" << PageList{SmallestPage()} << "";
    }

    void failureLeavesNothing() {
        QFETCH(QString, target);
        QFETCH(PageList, pages);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(target);
        QFile earlier(dir.filePath("report.tarnpages"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();

        const PageFile::SaveResult saved = SaveStreaming(path, pages);
        QVERIFY(!saved.Ok());
        QVERIFY2(saved.Error.startsWith("Cannot save \"" + QDir::toNativeSeparators(path) +
                                        "\": " + reason),
                 qPrintable(saved.Error));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.tarnpages"});
        QCOMPARE(ReadFile(dir.filePath("report.tarnpages")), QByteArray("earlier"));
    }
};

QTEST_MAIN(PageFileSinkTest)
#include "PageFileSinkTest.moc"
