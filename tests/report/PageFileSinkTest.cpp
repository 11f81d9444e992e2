// Version 2 of the page file, written by PageFileWriter a page at a time through PageFileSink
// and read by PageFile: every field round-trips exactly, the literal bytes of a small file,
// refusal of each kind of damage, the limits, and a file that appears only when complete.
#include "PageFileSink.h"
#include "PageFile.h"
#include "PageFileWriter.h"

#include <QDirIterator>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <bit>
#include <limits>
#include <optional>

#include <csignal>
#include <sys/resource.h>

namespace {

using PageList = PageFile::PageList;

// SmallestPage() in version 2, as docs/page-file-format.md (section 8.7) shows it: the header,
// the page marker, the paper, one font (Sans, 10 pt, 400), two colours, no values, two items in
// a drawing of 24 bytes (a fill record and a text record), then the end marker, the page count
// and the checksum.
const QByteArray SmallestVersion2 = QByteArray::fromHex("5441 524e 5041 4745 0200 0000 0100 0000"
                                                        "0000 68a0 4000 0000 0000 34a7 4001 0000"
                                                        "0004 0000 0053 616e 7300 0000 0000 0024"
                                                        "4090 0100 0200 0000 ffff ffff 0000 00ff"
                                                        "0000 0000 0200 0000 1800 0000 0000 9003"
                                                        "9003 b03b a001 0101 0090 0390 03d0 0fa0"
                                                        "0102 4869 0001 0000 0022 d27f 46");

// Offsets in SmallestVersion2, for the inputs that patch it.
namespace At {
// Each offset is where a field of SmallestVersion2 begins. Patched overwrites sizeof(T) bytes from
// there, so the rows patch the counts, lengths and page count as quint32 and the rest as single
// bytes.
constexpr qsizetype Marker = 12;
constexpr qsizetype ColourCount = 52;
constexpr qsizetype ValueCount = 64;
constexpr qsizetype ItemCount = 68;
constexpr qsizetype DrawingLength = 72;
// FillKind to Text lie inside the 24-byte drawing, which starts at DrawingLength + 4 = 76 and ends
// before 100. After the single end byte at 100, the page count starts at 101.
constexpr qsizetype FillKind = 76;
constexpr qsizetype FillColour = 77;
constexpr qsizetype FillX = 78;
constexpr qsizetype TextFont = 88;
constexpr qsizetype TextLength = 97;
constexpr qsizetype Text = 98;
constexpr qsizetype PageCount = 101;
} // namespace At

// The cast lets weights such as 1 and 1000, used below, be passed although they are not named
// QFont::Weight enumerators.
QFont MakeFont(const QString& family, double pointSize, int weight, bool italic = false,
               bool underline = false, bool strikeOut = false) {
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    return font;
}

// AddText takes the font itself, so this call is what gives the page its one-font table.
std::shared_ptr<ReportPage> SmallestPage() {
    auto page = std::make_shared<ReportPage>();
    page->PaperSize = QSizeF(2100, 2970);
    page->AddFill(QRectF(100, 100, 1900, 40), 0xffffffff);
    page->AddText(QRectF(100, 100, 500, 40), TextAlignment::Left, MakeFont("Sans", 10, 400),
                  0xff000000, "Hi");
    return page;
}

// Values a drawing keeps exactly: fractions, -0.0, a denormal, the extremes; texts with every
// code unit, unpaired surrogates and NUL; a label's fill and text as one record; fonts at the
// edges of their fields, with every style flag, a family in several scripts and one that starts
// with U+FEFF.
PageList TrickyPages() {
    // Qt::Uninitialized allocates the 65 536 code units without filling them. The loop sets each
    // to its own index, 0 to 0xFFFF, which puts NUL and every lone surrogate into one text exactly
    // at the 65 536-unit limit that acceptsTheLongestText shows to be inclusive.
    QString everyUnit(65'536, Qt::Uninitialized);
    for (int unit = 0; unit < 65'536; ++unit)
        everyUnit[unit] = QChar(static_cast<char16_t>(unit));
    const QFont body = MakeFont("DejaVu Sans", 10, 400);
    auto first = std::make_shared<ReportPage>();
    first->PaperSize = QSizeF(2100, 2970);
    // 0.1 + 0.2 is not exactly 0.3, -0.0 differs from 0.0 only in its sign bit, and 4e-320 is
    // below the smallest normal double. All three survive only if coordinates are stored bit for
    // bit, which SameDouble checks.
    first->AddFill(QRectF(0.1 + 0.2, -0.0, 1900.05, 4e-320), 0x80123456);
    first->AddFill(QRectF(63.5, 211, 950, 40), 0xffffffff);
    first->AddText(QRectF(63.5, 211, 950, 40), TextAlignment::Right,
                   MakeFont(QString::fromUtf8("Ünïcødé 字体"), 7.25, 700, true), 0xff000000,
                   QString::fromUtf8("Größe – 日本語 😀"));
    // An x of -1e6 and a y of 1e6 sit on the coordinate edges: -1e6 - 0.5 and 1e6 + 0.5 are
    // refused by the tests below.
    first->AddText(QRectF(-1e6, 1e6, 0, -3.5), TextAlignment::Center, body, 0xff000000,
                   QString("a") + QChar(u'\0') + QChar(0xD800) + "b" + QChar(0xDC00) +
                       QChar(0xDBFF));
    // The full text and the empty one share rectangle, alignment and font, so the empty string
    // must come back as an item of its own.
    first->AddText(QRectF(1, 2, 3, 4), TextAlignment::Left, body, 0xff000000, everyUnit);
    first->AddText(QRectF(1, 2, 3, 4), TextAlignment::Left, body, 0xff000000, QString());
    first->AddText(QRectF(5, 6, 7, 8), TextAlignment::Left,
                   MakeFont(QString::fromUtf8("Ünïcødé 字体 \uFFFD"), 7.25, 1, false, true, true),
                   0xffff0000, QString::fromUtf8("bad\uFFFDname"));
    first->AddText(QRectF(5, 6, 7, 8), TextAlignment::Right,
                   MakeFont(QChar(0xFEFF) + QString("Marked"), 1000, 1000, true, true), 0xff000000,
                   "marked");
    // Shares fonts with the first page, as every page of one report does.
    auto landscape = std::make_shared<ReportPage>();
    landscape->PaperSize = QSizeF(2970, 2100);
    landscape->AddText(QRectF(100, 140, 2770, 40), TextAlignment::Left, body, 0xff000000, "x");
    auto blank = std::make_shared<ReportPage>();
    // A height of 100 000 is the largest paper accepted: 100 000.5 is refused as "paper size out
    // of range" by both the reader and the writer below.
    blank->PaperSize = QSizeF(1, 100'000);
    return {first, landscape, blank};
}

// Compares bit patterns, not values, so 0.0 and -0.0 count as different and a NaN matches a NaN
// with the same bits. == would miss both in a round trip.
bool SameDouble(double a, double b) {
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

// Returns an empty string when the pages match, else the name of the first field that differs, so
// QCOMPARE against QString() shows where a round trip drifted. Items are counted both through
// ToVector and through ItemCount, and both must agree with the expected page.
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

// Passes the pages to the sink one at a time in order, null entries included, as a report pass
// would. PageFinished returns nothing, so a failure on any page surfaces only in what Finish
// returns.
Outcome SaveStreaming(const QString& path, const PageList& pages) {
    PageFileSink sink(path);
    for (const auto& page : pages)
        sink.PageFinished(page);
    return sink.Finish();
}

// An empty array stands for a file that could not be opened, so a comparison with "earlier" also
// fails when the file was removed.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Lists every entry under root, hidden, system and nested ones included, and sorts them. Two
// listings are then equal only when nothing was added, removed or renamed, whatever order the
// directory gives.
QStringList EntriesBelow(const QString& root) {
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    entries.sort();
    return entries;
}

// Each font gets the point size 1 + 0.2 × its number counted across calls, so fonts from different
// calls never coincide: first = 256 with f = 0 gives 52.2, and number 4096 gives 820.2. The fonts
// go straight into the table with no item using them.
std::shared_ptr<ReportPage> PageWithFonts(int count, int first = 0) {
    auto page = std::make_shared<ReportPage>();
    page->PaperSize = QSizeF(2100, 2970);
    for (int f = 0; f < count; ++f)
        page->Fonts.push_back(MakeFont("Sans", 1 + 0.2 * (first + f), 400));
    return page;
}

// Pages holding count distinct fonts, at most 256 to a page.
PageList PagesWithDistinctFonts(int count) {
    PageList pages;
    for (int first = 0; first < count; first += 256)
        pages.push_back(PageWithFonts(std::min(256, count - first), first));
    return pages;
}

// The temporary folder and the file in it go away when dir leaves scope, after the bytes were
// read. A failed save gives an empty array, so comparisons against real bytes fail.
QByteArray StreamedBytes(const PageList& pages) {
    QTemporaryDir dir;
    const QString path = dir.filePath("pages.tarnpages");
    return SaveStreaming(path, pages).Ok() ? ReadFile(path) : QByteArray();
}

// Bit by bit, apart from the loader's table-driven CRC-32 (check value 0xCBF43926).
quint32 ReferenceCrc32(QByteArrayView bytes) {
    // The reflected CRC-32: start at all ones, and for each bit shift right, XOR-ing in 0xEDB88320
    // when the bit shifted out was 1; invert at the end. 0u - (crc & 1u) is all ones when the low
    // bit is 1 and zero otherwise, which applies the polynomial without a branch.
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Takes the bytes by value and overwrites sizeof(T) bytes at offset in little-endian order. The
// length stays as it was and the checksum is left untouched.
template <typename T> QByteArray Patched(QByteArray bytes, qsizetype offset, T value) {
    qToLittleEndian(value, bytes.data() + offset);
    return bytes;
}

// Unlike Patched, this can change the length, as when 2 bytes of text become 6. Rows that grow a
// drawing therefore also patch its length field.
QByteArray Replaced(QByteArray bytes, qsizetype offset, qsizetype length, QByteArrayView with) {
    return bytes.replace(offset, length, with.toByteArray());
}

// --- version 2 files built field by field, for inputs that the writer never makes ----------

template <typename T> QByteArray Le(T value) {
    QByteArray bytes(sizeof(T), '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}
// A double as the little-endian bytes of its IEEE-754 bit pattern, so NaN and -0.0 are written
// exactly as they are.
QByteArray LeDouble(double value) {
    return Le(std::bit_cast<quint64>(value));
}

// A number of the drawing (LEB128), and the code of a whole number of tenths.
QByteArray Number(quint32 value) {
    // Seven bits at a time, low group first, with the top bit set on every byte but the last. 300
    // gives 0xAC 0x02, and anything below 0x80 gives a single byte.
    QByteArray bytes;
    for (; value >= 0x80; value >>= 7)
        bytes += static_cast<char>(value | 0x80);
    return bytes + static_cast<char>(value);
}
// Zigzag maps the signed tenths to unsigned (0 to 0, -1 to 1, 1 to 2), and the outer shift leaves
// the lowest bit 0 before the LEB128 step. So Whole(1) is Number(4), Whole(-1) is Number(2), and
// Whole(0) is the single byte 0 used for every zero field below.
QByteArray Whole(qint32 tenths) {
    return Number(((static_cast<quint32>(tenths) << 1) ^ static_cast<quint32>(tenths >> 31)) << 1);
}

// A fill record in colour 0 at x, and a text record in colour 0, font 0, at (0, 0).
QByteArray FillAt(const QByteArray& x) {
    // Kind byte 0, colour number, the given x, then three zero wholes. x comes as bytes, so a row
    // can put there a whole out of range or, as with Number(3), an index into the value table.
    return QByteArray(1, '\0') + Number(0) + x + Whole(0) + Whole(0) + Whole(0);
}
QByteArray TextRecord(const QByteArray& utf8) {
    // Kind byte 1, two zero numbers, four zero wholes, the UTF-8 byte length as a number, then the
    // bytes. The length counts bytes, so a four-byte emoji adds 4 to it but only 2 to the UTF-16
    // units the text limit counts.
    return "\x01" + Number(0) + Number(0) + Whole(0) + Whole(0) + Whole(0) + Whole(0) +
           Number(static_cast<quint32>(utf8.size())) + utf8;
}

// WithFont false leaves the font table empty. Values fills the page's value table. Drawing and
// Items are written as given, so the item count may disagree with the records.
struct PageFields {
    bool WithFont = true; // "Sans", 10 pt, 400
    QList<double> Values;
    QByteArray Drawing;
    quint32 Items = 0;
};

// One page record after its marker: A4, the font table, the colours black and white.
QByteArray PageRecord(const PageFields& page) {
    // Field order: marker 1, width and height as doubles, then the font count and fonts (name
    // length, name, point size, weight, a single zero byte). Then the colour count and colours,
    // the value count and values, the item count, the drawing length and the drawing.
    QByteArray bytes = "\x01" + LeDouble(2100) + LeDouble(2970);
    bytes += Le<quint32>(page.WithFont ? 1 : 0);
    if (page.WithFont)
        bytes += Le<quint32>(4) + "Sans" + LeDouble(10) + Le<quint16>(400) + QByteArray(1, '\0');
    bytes += Le<quint32>(2) + Le<quint32>(0xff000000) + Le<quint32>(0xffffffff);
    bytes += Le<quint32>(static_cast<quint32>(page.Values.size()));
    for (const double value : page.Values)
        bytes += LeDouble(value);
    bytes += Le<quint32>(page.Items) + Le<quint32>(static_cast<quint32>(page.Drawing.size()));
    return bytes + page.Drawing;
}

// The whole file: header, page records, the end with the count, and a correct checksum, so that
// what is refused is refused by its field.
QByteArray V2File(const QByteArray& pageRecords, quint32 pageCount) {
    // Magic, version 2, the page records, end byte 0 and the page count, then a CRC-32 over every
    // byte before it. A row that changes bytes afterwards leaves that checksum stale.
    QByteArray bytes =
        "TARNPAGE" + Le<quint32>(2) + pageRecords + QByteArray(1, '\0') + Le<quint32>(pageCount);
    return bytes + Le<quint32>(ReferenceCrc32(bytes));
}
QByteArray V2File(const PageFields& page) {
    return V2File(PageRecord(page), 1);
}

// Turns a writer result into text for QCOMPARE: no reason means the page or end was accepted.
QString Refusal(const std::optional<QString>& reason) {
    return reason.value_or(QStringLiteral("accepted"));
}

// The smallest page record: no fonts, colours, values or items.
QByteArray BlankPageRecord() {
    // Marker and two doubles for the paper, then 20 zero bytes for the five 32-bit counts
    // PageRecord writes (fonts, colours, values, items, drawing length). That makes a record of 37
    // bytes.
    return "\x01" + LeDouble(2100) + LeDouble(2970) + QByteArray(20, '\0');
}

} // namespace

// QTest::addColumn and QFETCH need these types registered with the meta-type system.
Q_DECLARE_METATYPE(PageFile::PageList)
Q_DECLARE_METATYPE(std::shared_ptr<ReportPage>)

class PageFileSinkTest : public QObject {
    Q_OBJECT

private slots:
    // Writes TrickyPages through the streaming sink, loads the file by path, and checks each page
    // bit for bit before the re-save check.
    void roundTripKeepsEveryField() {
        QTemporaryDir dir;
        const QString path = dir.filePath("report.tarnpages");
        const PageList pages = TrickyPages();
        const Outcome saved = SaveStreaming(path, pages);
        QVERIFY2(saved.Ok(), qPrintable(saved.Error));
        const PageFile::LoadResult loaded = PageFile::Load(path);
        QVERIFY2(loaded.Ok(), qPrintable(loaded.Error));
        QCOMPARE(loaded.Pages.size(), pages.size());
        for (std::size_t p = 0; p < pages.size(); ++p)
            QCOMPARE(PageDifference(*pages[p], *loaded.Pages[p]), QString());
        // A second save of what was loaded gives the same bytes: nothing drifts from load to load.
        QCOMPARE(StreamedBytes(loaded.Pages), ReadFile(path));
    }

    // A loaded page keeps no spare capacity and none of what only adding needs.
    void loadedPagesHoldNoSpareMemory() {
        const PageFile::LoadResult loaded =
            PageFile::LoadFromBytes(StreamedBytes(TrickyPages()), "tricky");
        QVERIFY2(loaded.Ok(), qPrintable(loaded.Error));
        // A copy of each loaded page is the yardstick: the loaded page must report no more memory
        // than its copy does.
        for (const auto& page : loaded.Pages)
            QCOMPARE(page->MemoryBytes(), ReportPage(*page).MemoryBytes());
    }

    // The writer makes exactly the documented bytes, and the reader reads them back.
    void writesAndReadsTheLiteralFile() {
        // Hex with a space between groups makes a failing comparison show which bytes differ.
        QCOMPARE(StreamedBytes({SmallestPage()}).toHex(' '), SmallestVersion2.toHex(' '));
        const PageFile::LoadResult loaded = PageFile::LoadFromBytes(SmallestVersion2, "smallest");
        QVERIFY2(loaded.Ok(), qPrintable(loaded.Error));
        QCOMPARE(loaded.Pages.size(), 1u);
        QCOMPARE(PageDifference(*SmallestPage(), *loaded.Pages.front()), QString());
    }

    void refusesBadInput_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("reason");
        const QByteArray valid = SmallestVersion2;
        const QByteArray header = valid.first(At::Marker);

        // Patched leaves the checksum as it was, yet each row but "text changed" gets its field's
        // own reason, so those checks are reported ahead of the checksum. "text changed" alters
        // only a text byte, which nothing but the checksum catches.
        QTest::newRow("unknown marker")
            << Patched<quint8>(valid, At::Marker, 2) << "damaged: unknown record 2 after page 0";
        // The 12-byte header, then nine zero bytes: an end byte straight away, a page count of 0
        // and a zero checksum. The reason given is the missing pages.
        QTest::newRow("no pages") << header + QByteArray("\0\0\0\0\0\0\0\0\0", 9)
                                  << "damaged: no pages";
        QTest::newRow("end counts wrong") << Patched<quint32>(valid, At::PageCount, 2)
                                          << "damaged: the end says 2 pages, the file holds 1";
        // 100 000 is reported as "truncated", not "too large": it is checked against the bytes
        // left, while 0xffffffff in the next row passes the limit itself.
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
        // The one-byte colour number becomes 0x80 0x00, a two-byte LEB128 form of the same 0. The
        // drawing length goes from 24 to 25, so only the overlong form is wrong.
        QTest::newRow("number not in its shortest form")
            << Patched<quint32>(Replaced(valid, At::FillColour, 1, QByteArray("\x80\x00", 2)),
                                At::DrawingLength, 25)
            << "damaged: page 1, item 1: number not in its shortest form";
        QTest::newRow("font index past the table")
            << Patched<quint8>(valid, At::TextFont, 1)
            << "damaged: page 1, item 2: font index 1 outside the page's 1 fonts";
        // A length of 9 from the text's start at 98 would end at 107, past the drawing's end at
        // 100.
        QTest::newRow("text past the drawing") << Patched<quint8>(valid, At::TextLength, 9)
                                               << "damaged: page 1, item 2: text runs past";
        // 0xC3 opens a two-byte sequence, and 0x28 is not a continuation byte.
        QTest::newRow("text not UTF-8") << Replaced(valid, At::Text, 2, "\xc3\x28")
                                        << "damaged: page 1, item 2: text is not well formed";
        // The two halves of one surrogate pair, each as its own three-byte sequence, replace "Hi".
        // That grows the text by 4, so the drawing length goes from 24 to 28 and the length byte
        // to 6, while the item count stays 2. UTF-8 allows no encoded surrogates, so this is
        // refused although the pair is valid in UTF-16.
        QTest::newRow("surrogate pair in two sequences")
            << Patched<quint32>(
                   Patched<quint32>(Replaced(valid, At::Text, 2, "\xed\xa0\x80\xed\xb0\x80"),
                                    At::DrawingLength, 28),
                   At::ItemCount, 2)
                   .replace(At::TextLength, 1, "\x06")
            << "damaged: page 1, item 2: text is not well formed";
        QTest::newRow("text changed")
            << Patched<quint8>(valid, At::Text, 'J') << "damaged: checksum mismatch";
        // Three bytes after the checksum, counted in the error.
        QTest::newRow("trailing garbage") << valid + "xyz"
                                          << "damaged: 3 bytes after the end";
    }

    // The error names the input by the label passed to LoadFromBytes, and startsWith lets the
    // loader add detail after the reason. A refused file gives no pages at all, not the ones read
    // before the fault.
    void refusesBadInput() {
        QFETCH(QByteArray, input);
        QFETCH(QString, reason);
        const PageFile::LoadResult loaded = PageFile::LoadFromBytes(input, "bad.tarnpages");
        QVERIFY(loaded.Pages.empty());
        QVERIFY2(loaded.Error.startsWith("Cannot load \"bad.tarnpages\": " + reason),
                 qPrintable(loaded.Error));
    }

    void refusesEveryTruncationAndEveryOneByteChange() {
        const QByteArray valid = SmallestVersion2;
        // Every proper prefix, from 1 byte to all but the last, must be reported as truncated, not
        // as damaged or accepted.
        for (qsizetype size = 1; size < valid.size(); ++size) {
            const PageFile::LoadResult loaded = PageFile::LoadFromBytes(valid.first(size), "cut");
            QVERIFY2(loaded.Error.contains("truncated"), qPrintable(QString::number(size)));
        }
        // Each byte is flipped in its lowest bit, its highest bit and all bits. The checksum
        // covers every byte before it, and a flipped checksum byte no longer matches, so each
        // change must leave Pages empty.
        for (qsizetype offset = 0; offset < valid.size(); ++offset) {
            for (const quint8 flip : {0x01, 0x80, 0xff}) {
                QByteArray changed = valid;
                changed[offset] = static_cast<char>(changed[offset] ^ flip);
                QVERIFY2(PageFile::LoadFromBytes(changed, "changed").Pages.empty(),
                         qPrintable(QString("offset %1, flip %2").arg(offset).arg(flip)));
            }
        }
    }

    // Files that only a damaged or hostile writer makes, each complete and with a correct
    // checksum: the field that breaks a rule names the reason.
    void refusesCraftedInput_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("reason");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Wraps the given values, drawing and item count into a whole file with the one Sans font,
        // black and white, and a checksum over it.
        const auto page = [](QList<double> values, QByteArray drawing, quint32 items) {
            PageFields fields;
            fields.Values = std::move(values);
            fields.Drawing = std::move(drawing);
            fields.Items = items;
            return V2File(fields);
        };
        // A fill whose x is the inline zero whole, so it needs no value table, in colour 0 of the
        // two.
        const QByteArray fill = FillAt(Whole(0));

        // 13 is where the paper width begins, after the 12-byte header and the marker. 21, eight
        // bytes on, is the height.
        QTest::newRow("paper width not finite") << Replaced(page({}, {}, 0), 13, 8, LeDouble(nan))
                                                << "damaged: page 1: paper size out of range";
        QTest::newRow("paper higher than 10 m")
            << Replaced(page({}, {}, 0), 21, 8, LeDouble(100'000.5))
            << "damaged: page 1: paper size out of range";
        QTest::newRow("value not finite")
            << page({nan}, fill, 1) << "damaged: page 1: value 1 not finite or out of range";
        // Value 1, 0.5, is accepted; value 2, -1e6 - 0.5, is just past the edge, and the error
        // numbers values from 1.
        QTest::newRow("value out of range")
            << page({0.5, -1e6 - 0.5}, fill, 1)
            << "damaged: page 1: value 2 not finite or out of range";
        QTest::newRow("inline coordinate beyond the limit")
            << page({}, FillAt(Whole(1'000'001)), 1)
            << "damaged: page 1, item 1: coordinate out of range";
        // The first fill is valid, so the error names item 2, whose Number(3) points past the
        // one-entry value table.
        QTest::newRow("value index past the table")
            << page({0.5}, fill + FillAt(Number(3)), 2)
            << "damaged: page 1, item 2: value index outside the page's table";
        // The reader counts records by parsing the drawing: two fills against 1 and one fill
        // against 2 are both refused, with the parsed count named first.
        QTest::newRow("more records than counted")
            << page({}, fill + fill, 1) << "damaged: page 1: 2 items, the page says 1";
        QTest::newRow("fewer records than counted")
            << page({}, fill, 2) << "damaged: page 1: 1 items, the page says 2";
        // chopped(1) drops the last zero whole, so the record's final field lies beyond the
        // drawing's end.
        QTest::newRow("a record cut at the drawing's end")
            << page({}, fill.chopped(1), 1)
            << "damaged: page 1, item 1: record runs past the end of the drawing";
        // 65 537 ASCII bytes are 65 537 code units, one past the limit. In the next row 65 535
        // units plus a four-byte emoji, a surrogate pair, also make 65 537.
        QTest::newRow("text longer than the limit")
            << page({}, TextRecord(QByteArray(65'537, 'x')), 1)
            << "too large: page 1, item 1: text longer than 65536 UTF-16 code units";
        QTest::newRow("text longer than the limit by a pair")
            << page({}, TextRecord(QByteArray(65'535, 'x') + "\xf0\x9f\x98\x80"), 1)
            << "too large: page 1, item 1: text longer than 65536 UTF-16 code units";
        // Without a font table, the font index 0 that TextRecord writes names no font.
        PageFields noFonts;
        noFonts.WithFont = false;
        noFonts.Drawing = TextRecord("x");
        noFonts.Items = 1;
        QTest::newRow("text on a page without fonts")
            << V2File(noFonts)
            << "damaged: page 1, item 1: font index 0 outside the page's 0 fonts";

        // Counts are checked against their limit and the bytes left before they size anything.
        const QByteArray valid = V2File(PageFields{});
        // In V2File(PageFields{}), the 12-byte header, the marker and two 8-byte doubles put the
        // font count at 29. After that count come the 4 + 4 + 8 + 2 + 1 = 19 bytes of the font,
        // then two 4-byte colours after their count. The end's 1 + 4 + 4 = 9 bytes follow the
        // drawing length.
        constexpr qsizetype FontCount = 29;
        constexpr qsizetype ColourCount = FontCount + 4 + 19;
        constexpr qsizetype ValueCount = ColourCount + 12;
        constexpr qsizetype ItemCount = ValueCount + 4;
        constexpr qsizetype DrawingLength = ItemCount + 4;
        QCOMPARE(valid.size(), DrawingLength + 4 + 9);
        QTest::newRow("huge font count") << Patched<quint32>(valid, FontCount, 0xffffffff)
                                         << "too large: page 1: font count 4294967295";
        QTest::newRow("font count beyond the data")
            << Patched<quint32>(valid, FontCount, 4) << "truncated: page 1: font count 4";
        QTest::newRow("huge colour count") << Patched<quint32>(valid, ColourCount, 0xffffffff)
                                           << "too large: page 1: colour count 4294967295";
        QTest::newRow("value count beyond the data")
            << Patched<quint32>(valid, ValueCount, 4) << "truncated: page 1: value count 4";
        QTest::newRow("huge item count") << Patched<quint32>(valid, ItemCount, 0xffffffff)
                                         << "too large: page 1: item count 4294967295";
        // Three records need 18 bytes; the 2-byte drawing and the end leave 15.
        PageFields twoBytes;
        twoBytes.Drawing = QByteArray(2, '\0');
        QTest::newRow("item count just beyond the data")
            << Patched<quint32>(V2File(twoBytes), ItemCount, 3)
            << "truncated: page 1: item count 3";
        QTest::newRow("huge drawing length") << Patched<quint32>(valid, DrawingLength, 0xffffffff)
                                             << "too large: page 1: drawing length 4294967295";
        // A drawing length of 9 with nothing written claims exactly the end byte, page count and
        // checksum, leaving no end to read.
        QTest::newRow("drawing that swallows the end")
            << Patched<quint32>(valid, DrawingLength, 9) << "damaged: page 1";
        // Byte 7 stands where the next page's marker 1 or the end byte 0 must come.
        QTest::newRow("unknown record after a page") << V2File(PageRecord(PageFields{}) + "\x07", 1)
                                                     << "damaged: unknown record 7 after page 1";
        QTest::newRow("end counts too few") << V2File(BlankPageRecord() + BlankPageRecord(), 1)
                                            << "damaged: the end says 1 pages, the file holds 2";
        // Dropping 5 bytes removes the checksum and the last byte of the page count.
        QTest::newRow("cut inside the end") << valid.chopped(5) << "truncated";
    }

    void refusesCraftedInput() {
        QFETCH(QByteArray, input);
        QFETCH(QString, reason);
        const PageFile::LoadResult loaded = PageFile::LoadFromBytes(input, "bad.tarnpages");
        QVERIFY(loaded.Pages.empty());
        QVERIFY2(loaded.Error.startsWith("Cannot load \"bad.tarnpages\": " + reason),
                 qPrintable(loaded.Error));
    }

    // The limits are inclusive: a text of exactly 65 536 code units, a pair counting two.
    void acceptsTheLongestText() {
        auto page = std::make_shared<ReportPage>();
        page->PaperSize = QSizeF(2100, 2970);
        // 65 534 'x' plus one emoji of two code units make exactly 65 536, so a pair counts as two
        // units, not as one character or four bytes.
        page->AddText(QRectF(0, 0, 1, 1), TextAlignment::Left, MakeFont("Sans", 10, 400), 0,
                      QString(65'534, 'x') + QStringLiteral("😀"));
        const PageFile::LoadResult loaded = PageFile::LoadFromBytes(StreamedBytes({page}), "long");
        QVERIFY2(loaded.Ok(), qPrintable(loaded.Error));
        const std::vector<PageItem> items = loaded.Pages.front()->Items.ToVector();
        QCOMPARE(items.size(), 1u);
        QCOMPARE(items.front().Text, QString(65'534, 'x') + QStringLiteral("😀"));
        QCOMPARE(loaded.Pages.front()->ItemCount(), 1u);
    }

    // Up to 100 000 pages load; the marker of one more is refused before its page is read.
    void pageCountLimit() {
        auto blank = std::make_shared<ReportPage>();
        blank->PaperSize = QSizeF(2100, 2970);
        // One blank page shared by all 100 000 entries; the sink writes it once for each.
        const QByteArray saved = StreamedBytes(PageList(100'000, blank));
        const PageFile::LoadResult most = PageFile::LoadFromBytes(saved, "most");
        QVERIFY2(most.Ok(), qPrintable(most.Error));
        QCOMPARE(most.Pages.size(), 100'000u);
        QByteArray pages;
        const QByteArray record = BlankPageRecord();
        // 100 001 records of 37 bytes each are 3 700 037 bytes, reserved up front so the loop does
        // not grow the array step by step.
        pages.reserve(100'001 * record.size());
        for (int p = 0; p < 100'000; ++p)
            pages += record;
        // The count says 100 001 and the marker of page 100 001 has no body after it. Had the
        // limit waited for the page, the error would be truncation, so "too large" shows the check
        // happens at the marker.
        const PageFile::LoadResult more =
            PageFile::LoadFromBytes(V2File(pages + "\x01", 100'001), "more");
        QVERIFY2(more.Error.endsWith(": too large: more than 100000 pages"),
                 qPrintable(more.Error));
        QVERIFY(more.Pages.empty());
    }

    // The encoder keeps to the same limit, and after refusing a page refuses everything after.
    void encoderStopsAtTheFirstRefusal() {
        PageFileWriter encoder;
        // Header comes first; Page returns no reason for each accepted page, so the loop fails at
        // the first of the 100 000 pages refused.
        QVERIFY(!encoder.Header().isEmpty());
        auto blank = std::make_shared<ReportPage>();
        blank->PaperSize = QSizeF(2100, 2970);
        QByteArray record;
        for (int p = 0; p < 100'000; ++p) {
            if (const auto reason = encoder.Page(blank.get(), record))
                QFAIL(qPrintable(QString("page %1: %2").arg(p + 1).arg(*reason)));
        }
        // Page 100 001 is refused for the count. From then on every Page and End returns the
        // earlier refusal.
        QCOMPARE(Refusal(encoder.Page(blank.get(), record)),
                 QString("too large: more than 100000 pages"));
        QCOMPARE(Refusal(encoder.Page(blank.get(), record)),
                 QString("an earlier page was refused"));
        QByteArray end;
        QCOMPARE(Refusal(encoder.End(end)), QString("an earlier page was refused"));

        PageFileWriter second;
        second.Header();
        // A null page is refused as missing and also closes the writer to later pages.
        QCOMPARE(Refusal(second.Page(nullptr, record)), QString("page 1: missing"));
        QCOMPARE(Refusal(second.Page(blank.get(), record)), QString("an earlier page was refused"));
    }

    // A page that the reader would refuse is refused by the writer, before a byte is written.
    void encoderRefusesWhatTheReaderRefuses_data() {
        QTest::addColumn<std::shared_ptr<ReportPage>>("page");
        QTest::addColumn<QString>("reason");
        const auto page = [] {
            auto made = std::make_shared<ReportPage>();
            made->PaperSize = QSizeF(2100, 2970);
            return made;
        };
        auto paper = page();
        paper->PaperSize = QSizeF(2100, 100'000.5);
        QTest::newRow("paper too high") << paper << "page 1: paper size out of range";
        auto value = page();
        // A width of 1e6 + 0.5 is just past the edge. The writer says "not finite or out of range"
        // where the reader says "out of range", and its reasons carry no "damaged:" prefix.
        value->AddFill(QRectF(0, 0, 1e6 + 0.5, 1), 0);
        QTest::newRow("coordinate beyond the limit")
            << value << "page 1, item 1: coordinate not finite or out of range";
        auto font = page();
        // This AddText takes a font index, not a QFont, so no font enters the table and index 0
        // has nothing to name.
        font->AddText(QRectF(0, 0, 1, 1), TextAlignment::Left, 0, 0, "x");
        QTest::newRow("font index past the table")
            << font << "page 1, item 1: font index 0 outside the page's 0 fonts";
        auto filledFont = page();
        filledFont->Fonts.push_back(MakeFont("Sans", 10, 400));
        filledFont->AddFill(QRectF(0, 0, 1, 1), 0);
        // The fill is item 1, so the text with index 1 in a one-font table is item 2.
        filledFont->AddText(QRectF(0, 0, 1, 1), TextAlignment::Left, 1, 0, "x");
        QTest::newRow("font index past the table in a label")
            << filledFont << "page 1, item 2: font index 1 outside the page's 1 fonts";
        auto longText = page();
        longText->Fonts.push_back(MakeFont("Sans", 10, 400));
        longText->AddText(QRectF(0, 0, 1, 1), TextAlignment::Left, 0, 0,
                          QString(65'535, 'x') + QStringLiteral("😀"));
        QTest::newRow("text longer than the limit by a pair")
            << longText << "page 1, item 1: text longer than 65536 UTF-16 code units";
        auto broken = page();
        ReportPage::Encoded encoded;
        encoded.Colours = {0};
        // AdoptEncoded installs a drawing without AddFill or AddText, so only the writer can catch
        // it. In the FillAt layout the second number is the colour, and 1 is past the one-entry
        // colour table.
        encoded.Records = {0, 1, 0, 0, 0, 0};
        encoded.RecordCount = 1;
        broken->AdoptEncoded(std::move(encoded));
        QTest::newRow("a malformed drawing")
            << broken << "page 1: colour index outside the page's table";
        auto unused = page();
        ReportPage::Encoded withNaN;
        withNaN.Colours = {0};
        withNaN.Values = {std::numeric_limits<double>::quiet_NaN()};
        // All-zero records make a fill with inline zero fields, so the NaN sits only in the value
        // table, and the writer still refuses it.
        withNaN.Records = {0, 0, 0, 0, 0, 0};
        withNaN.RecordCount = 1;
        unused->AdoptEncoded(std::move(withNaN));
        auto badText = page();
        badText->Fonts.push_back(MakeFont("Sans", 10, 400));
        ReportPage::Encoded withBadText;
        withBadText.Colours = {0};
        // In the TextRecord layout: kind 1, two zero numbers, four zero wholes, length 2, then
        // 0xC3 0x28, the broken sequence of the "text not UTF-8" row.
        withBadText.Records = {1, 0, 0, 0, 0, 0, 0, 2, 0xc3, 0x28};
        withBadText.RecordCount = 1;
        badText->AdoptEncoded(std::move(withBadText));
        QTest::newRow("a text that is not well formed")
            << badText << "page 1, item 1: text is not well formed";
        QTest::newRow("a value that no item uses")
            << unused << "page 1: coordinate not finite or out of range";
    }

    void encoderRefusesWhatTheReaderRefuses() {
        QFETCH(std::shared_ptr<ReportPage>, page);
        QFETCH(QString, reason);
        PageFileWriter encoder;
        encoder.Header();
        // Known bytes in record show that a refused page leaves the output as it was.
        QByteArray record = "untouched";
        QCOMPARE(Refusal(encoder.Page(page.get(), record)), reason);
        QCOMPARE(record, QByteArray("untouched"));
    }

    // The item limit counts records: a page of 1 000 000 is written, one more is refused.
    void encoderKeepsToTheRecordLimit() {
        auto page = std::make_shared<ReportPage>();
        page->PaperSize = QSizeF(2100, 2970);
        // y = record % 2970 keeps each fill on the paper, and each fill is one record.
        for (int record = 0; record < 1'000'000; ++record)
            page->AddFill(QRectF(0, record % 2970, 10, 1), 0xff000000);
        PageFileWriter encoder;
        encoder.Header();
        QByteArray record;
        QCOMPARE(Refusal(encoder.Page(page.get(), record)), QString("accepted"));
        page->AddFill(QRectF(0, 0, 1, 1), 0);
        // A fresh writer keeps the grown page as page 1, so the message names 1 000 001 items.
        PageFileWriter beyond;
        beyond.Header();
        QCOMPARE(Refusal(beyond.Page(page.get(), record)),
                 QString("page 1: 1000001 items, at most 1000000"));
    }

    // A fill names no font: a page of fills alone, without a font table, is written and read.
    void fillsNeedNoFont() {
        auto page = std::make_shared<ReportPage>();
        page->PaperSize = QSizeF(2100, 2970);
        // Fills alone leave the font table empty; PageDifference compares fonts, so a font gained
        // on load would show.
        page->AddFill(QRectF(10, 20, 30, 40.5), 0xff00ff00);
        page->AddFill(QRectF(0, 0, 2100, 2970), 0x80ffffff);
        const QByteArray bytes = StreamedBytes({page});
        const PageFile::LoadResult loaded = PageFile::LoadFromBytes(bytes, "fills");
        QVERIFY2(loaded.Ok(), qPrintable(loaded.Error));
        QCOMPARE(PageDifference(*page, *loaded.Pages.front()), QString());
    }

    // A finished sink takes no more pages, and cannot be finished twice.
    void aFinishedSinkIsClosed() {
        QTemporaryDir dir;
        const QString path = dir.filePath("report.tarnpages");
        PageFileSink sink(path);
        sink.PageFinished(SmallestPage());
        const Outcome saved = sink.Finish();
        QVERIFY2(saved.Ok(), qPrintable(saved.Error));
        // Kept to show that the second Finish changes nothing on disk.
        const QByteArray bytes = ReadFile(path);
        sink.PageFinished(SmallestPage());
        const Outcome again = sink.Finish();
        QCOMPARE(again.Error, "Cannot save \"" + QDir::toNativeSeparators(path) +
                                  "\": the file was finished already");
        QCOMPARE(ReadFile(path), bytes);
        QCOMPARE(PageFile::LoadFromBytes(bytes, "x").Pages.size(), 1u);
    }

    // A file that cannot be opened fails the sink at its first page, so that a pass can stop
    // early, and Finish gives that reason.
    void aSinkThatCannotOpenItsFileFailsAtOnce() {
        QTemporaryDir dir;
        const QString path = dir.filePath("missing/report.tarnpages");
        PageFileSink sink(path);
        // Construction does not fail: the file is only opened when the first page arrives.
        QVERIFY(!sink.Failed());
        sink.PageFinished(SmallestPage());
        QVERIFY(sink.Failed());
        const Outcome saved = sink.Finish();
        QVERIFY(saved.Error.startsWith("Cannot save \"" + QDir::toNativeSeparators(path) + "\": "));
        // Not even a partial or temporary file is left in the folder.
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // After a refused page the sink writes nothing more: no page gets past the first failure.
    void aFailedSinkTakesNoMorePages() {
        QTemporaryDir dir;
        const QString path = dir.filePath("report.tarnpages");
        PageFileSink sink(path);
        sink.PageFinished(SmallestPage());
        QVERIFY(!sink.Failed());
        // A null page 2 fails the sink; the page after it must not be written.
        sink.PageFinished(nullptr);
        QVERIFY(sink.Failed());
        sink.PageFinished(SmallestPage());
        const Outcome saved = sink.Finish();
        QCOMPARE(saved.Error,
                 "Cannot save \"" + QDir::toNativeSeparators(path) + "\": page 2: missing");
        // Even page 1 never reaches a file, and no temporary file remains.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // A failure at any point leaves no new file, and an earlier one as it was: pages that break
    // the format's rules are refused (before the file is opened, or at the first such page), and
    // so are places that cannot hold the file. Root may write anywhere, so the places are ones
    // that permissions do not decide.
    void failureLeavesNothing_data() {
        QTest::addColumn<QString>("target"); // in a folder of "report.tarnpages", "file", "dir"
        QTest::addColumn<PageList>("pages");
        QTest::addColumn<QString>("reason");
        const auto withItem = [](auto addItem) {
            auto page = SmallestPage();
            addItem(*page);
            return PageList{page};
        };
        // SmallestPage() with its text in the given font slot of a one-font table.
        const auto withText = [](std::uint32_t fontIndex, const QString& text) {
            auto page = std::make_shared<ReportPage>();
            page->PaperSize = QSizeF(2100, 2970);
            page->Fonts.push_back(MakeFont("Sans", 10, 400));
            page->AddFill(QRectF(100, 100, 1900, 40), 0xffffffff);
            page->AddText(QRectF(100, 100, 500, 40), TextAlignment::Left, fontIndex, 0xff000000,
                          text);
            return PageList{page};
        };
        // A font sized in pixels reports a point size of -1, which the writer refuses. It is font
        // 2 because SmallestPage's text already put Sans first.
        QFont pixelSized("Sans");
        pixelSized.setPixelSize(12);
        const QString file = "report.tarnpages";
        const double nan = std::numeric_limits<double>::quiet_NaN();

        QTest::newRow("no pages") << file << PageList{} << "no pages to save";
        QTest::newRow("null page")
            << file << PageList{SmallestPage(), nullptr} << "page 2: missing";
        QTest::newRow("paper size zero")
            << file << withItem([](ReportPage& page) { page.PaperSize = QSizeF(0, 2970); })
            << "page 1: paper size out of range";
        QTest::newRow("NaN coordinate on a later page")
            << file << PageList{SmallestPage(), withItem([nan](ReportPage& page) {
                                                    page.AddFill(QRectF(0, nan, 1, 1), 0);
                                                }).front()}
            << "page 2, item 3: coordinate not finite or out of range";
        QTest::newRow("font index past the table")
            << file << withText(1, "Hi")
            << "page 1, item 2: font index 1 outside the page's 1 fonts";
        QTest::newRow("text too long")
            << file << withText(0, QString(65'537, 'x'))
            << "page 1, item 2: text longer than 65536 UTF-16 code units";
        QTest::newRow("font in pixels") << file << withItem([&pixelSized](ReportPage& page) {
            page.AddText(QRectF(0, 0, 10, 10), TextAlignment::Left, pixelSized, 0, "px");
        }) << "page 1, font 2: point size out of range";
        // With an empty reason, any operating-system message after the common prefix is accepted.
        QTest::newRow("missing directory")
            << "missing/report.tarnpages" << PageList{SmallestPage()} << "";
        QTest::newRow("below a file") << "file/report.tarnpages" << PageList{SmallestPage()} << "";
        // "dir" exists as a folder, so the target path is a directory.
        QTest::newRow("a directory") << "dir" << PageList{SmallestPage()} << "";
    }

    void failureLeavesNothing() {
        QFETCH(QString, target);
        QFETCH(PageList, pages);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // An earlier file at the usual target, a plain file to nest a path under, and a folder to
        // write onto.
        WriteFile(dir.filePath("report.tarnpages"), "earlier");
        WriteFile(dir.filePath("file"), "not a directory");
        QVERIFY(QDir(dir.path()).mkdir("dir"));
        const QStringList before = EntriesBelow(dir.path());
        const QString path = dir.filePath(target);

        const Outcome saved = SaveStreaming(path, pages);
        QVERIFY(!saved.Ok());
        QVERIFY2(saved.Error.startsWith("Cannot save \"" + QDir::toNativeSeparators(path) +
                                        "\": " + reason),
                 qPrintable(saved.Error));
        // The error must fit on one line.
        QVERIFY(!saved.Error.contains('\n'));
        QCOMPARE(EntriesBelow(dir.path()), before);
        QCOMPARE(ReadFile(dir.filePath("report.tarnpages")), QByteArray("earlier"));
    }

    // The disk fills while the last bytes go out: the file is small enough to stay in the
    // write buffer, so it is the flush at Finish that fails (a file-size limit below its size
    // stands in for the full disk). The failure is reported and nothing is renamed into place.
    void aFailedLastFlushLeavesNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath("report.tarnpages");
        WriteFile(path, "earlier");
        PageFileSink sink(path);
        sink.PageFinished(SmallestPage());
        QVERIFY(!sink.Failed());

        // Only rlim_cur, the soft limit, drops to 64 bytes, below the 109 bytes of the file.
        // SIGXFSZ, which by default ends the process when a write passes the limit, is ignored so
        // the write fails with an error instead.
        rlimit before{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
        rlimit small = before;
        small.rlim_cur = 64;
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        const Outcome saved = sink.Finish();
        // Restored before any check, so a failing QVERIFY cannot leave the limit or the signal
        // handler set for later tests.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY2(saved.Error.startsWith("Cannot save \"" + QDir::toNativeSeparators(path) + "\": "),
                 qPrintable(saved.Error));
        // The earlier file keeps its content and no temporary file stays beside it.
        QCOMPARE(ReadFile(path), QByteArray("earlier"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.tarnpages"});
    }

    // Each limit of the format once at its value (the file is written and loads) and once beyond
    // it (the writer refuses the pages and no file is made).
    void limitsAtTheirValueAndBeyond_data() {
        QTest::addColumn<PageList>("pages");
        QTest::addColumn<QString>("refusal"); // empty: written and loaded

        auto longFamily = std::make_shared<ReportPage>();
        longFamily->PaperSize = QSizeF(2100, 2970);
        longFamily->Fonts.push_back(MakeFont(QString(1024, 'f'), 10, 400));
        // A copy with one more 'f'. ASCII letters are one byte each in UTF-8, so 1025 letters are
        // 1025 bytes.
        auto longerFamily = std::make_shared<ReportPage>(*longFamily);
        longerFamily->Fonts.front().setFamily(QString(1025, 'f'));
        QTest::newRow("family of 1024 bytes") << PageList{longFamily} << QString();
        QTest::newRow("family of 1025 bytes")
            << PageList{longerFamily} << "page 1, font 1: family name longer than 1024 bytes";

        QTest::newRow("256 fonts on a page") << PageList{PageWithFonts(256)} << QString();
        QTest::newRow("257 fonts on a page")
            << PageList{PageWithFonts(257)} << "page 1: 257 fonts, at most 256";
        QTest::newRow("4096 different fonts") << PagesWithDistinctFonts(4096) << QString();
        QTest::newRow("4097 different fonts")
            << PagesWithDistinctFonts(4097) << "too large: more than 4096 different fonts";
    }

    void limitsAtTheirValueAndBeyond() {
        QFETCH(PageList, pages);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString path = dir.filePath("limits.tarnpages");
        const Outcome saved = SaveStreaming(path, pages);
        if (!refusal.isEmpty()) {
            QCOMPARE(saved.Error,
                     "Cannot save \"" + QDir::toNativeSeparators(path) + "\": " + refusal);
            // No earlier file exists here, so a refusal must leave the path absent.
            QVERIFY(!QFile::exists(path));
            return;
        }
        QVERIFY2(saved.Ok(), qPrintable(saved.Error));
        const PageFile::LoadResult loaded = PageFile::Load(path);
        QVERIFY2(loaded.Ok(), qPrintable(loaded.Error));
        QCOMPARE(loaded.Pages.size(), pages.size());
        // Only the last page is compared; for the font rows it holds the last fonts made.
        QCOMPARE(PageDifference(*pages.back(), *loaded.Pages.back()), QString());
    }

    // Every page of a report repeats its fonts: however often a record recurs, it counts once,
    // and every page gets the font back.
    void equalFontRecordsCountOnce() {
        // 4097 entries of one page with the same Sans font. If each copy counted as a different
        // font, the total would pass the 4096 limit.
        const PageList pages(4097, SmallestPage());
        const PageFile::LoadResult loaded =
            PageFile::LoadFromBytes(StreamedBytes(pages), "repeated");
        QVERIFY2(loaded.Ok(), qPrintable(loaded.Error));
        QCOMPARE(loaded.Pages.size(), pages.size());
        QCOMPARE(PageDifference(*pages.front(), *loaded.Pages.front()), QString());
        QCOMPARE(PageDifference(*pages.back(), *loaded.Pages.back()), QString());
    }
};

QTEST_MAIN(PageFileSinkTest)
#include "PageFileSinkTest.moc"
