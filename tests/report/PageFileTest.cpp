// Reading page files: version 1 from its literal bytes (tarn writes only version 2 now, but
// every file it once saved still loads), refusal of each kind of damage, and the file handling
// of Load. Version 2 and its writer are in PageFileSinkTest.
#include "PageFile.h"
#include "ReportPage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <limits>

namespace {

using PageList = PageFile::PageList;

// The loader's size ceiling as these tests expect it: 256 × 1024 × 1024 = 268435456, the number
// that both size-limit tests find in the error.
constexpr qint64 MaxFileBytes = 256 * 1024 * 1024;

// One A4 page in version 1, as docs/page-file-format.md (section 7) shows it: the font Sans
// (10 pt, 400), a white fill at (100, 100) of 1900 x 40, the text "Hi" in black, left aligned in
// (100, 100, 500, 40), and the checksum.
const QByteArray SmallestVersion1 = QByteArray::fromHex("5441 524e 5041 4745 0100 0000 0100 0000"
                                                        "0000 0000 0068 a040 0000 0000 0034 a740"
                                                        "0100 0000 0400 0000 5361 6e73 0000 0000"
                                                        "0000 2440 9001 0002 0000 0000 0000 0000"
                                                        "0000 5940 0000 0000 0000 5940 0000 0000"
                                                        "00b0 9d40 0000 0000 0000 4440 ffff ffff"
                                                        "0100 0000 0000 0059 4000 0000 0000 0059"
                                                        "4000 0000 0000 407f 4000 0000 0000 0044"
                                                        "4000 0000 ff00 0000 0000 0200 0000 4800"
                                                        "6900 e228 50ec");

// Byte offsets in SmallestVersion1, for the inputs that patch it:
//   header: magic, version, page count;
//   page:   paper width and height, font count;
//   font:   family length (4), "Sans", point size, weight, style flags;
//           item count (2);
//   fill:   kind, x, y, width, height, colour;
//   text:   kind, x, y, width, height, colour, alignment, font index, text length (2), "Hi";
//   the checksum.
namespace At {
// The offsets follow from the field widths listed above. The magic takes 8 bytes, the same as the
// "TARNPAGE" that Version1WithDistinctFonts writes, so the version is at 8 and the page count at
// 12.
constexpr qsizetype Version = 8;
constexpr qsizetype PageCount = 12;
// The paper width and height are 8-byte doubles (16 and 24), so the 4-byte font count starts at
// 32.
constexpr qsizetype PaperWidth = 16;
constexpr qsizetype PaperHeight = 24;
constexpr qsizetype FontCount = 32;
constexpr qsizetype FamilyLength = 36;
constexpr qsizetype Family = 40;
// The weight is 2 bytes (52 to 54), and the style flags take the single byte before the item count
// at 55.
constexpr qsizetype PointSize = 44;
constexpr qsizetype Weight = 52;
constexpr qsizetype FontFlags = 54;
constexpr qsizetype ItemCount = 55;
// The 4-byte item count puts the first record at 59. Its kind is one byte, so x starts at 60, and
// four doubles later the colour starts at 92.
constexpr qsizetype FillKind = 59;
constexpr qsizetype FillX = 60;
constexpr qsizetype FillColour = 92;
// The fill ends after its 4-byte colour, at 96, where the text record's kind byte stands. The
// text's x is at 97, its y at 105 and its width at 113.
constexpr qsizetype TextY = 105;
constexpr qsizetype TextWidth = 113;
constexpr qsizetype Alignment = 133;
constexpr qsizetype FontIndex = 134;
// The stored length counts characters, not bytes: "Hi" has length 2 yet spans 142 to 146, two
// bytes each. That leaves the 4-byte checksum at 146 to 150.
constexpr qsizetype TextLength = 138;
constexpr qsizetype Text = 142;
// The whole file is 150 bytes, which is also why appending it to itself reports 150 bytes after
// the end.
constexpr qsizetype End = 150;
} // namespace At

// Sets each style property on its own, so that every flag the format stores can be given
// independently. The weight number is cast straight to QFont::Weight.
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

// One page with one record of every kind: the fixture whose bytes the bad inputs patch.
std::shared_ptr<ReportPage> SmallestPage() {
    // Must agree field for field with SmallestVersion1, because readsALiteralVersion1File compares
    // the page loaded from those bytes against this one through PageDifference.
    auto page = std::make_shared<ReportPage>();
    page->PaperSize = QSizeF(2100, 2970);
    page->AddFill(QRectF(100, 100, 1900, 40), 0xffffffff);
    page->AddText(QRectF(100, 100, 500, 40), TextAlignment::Left, MakeFont("Sans", 10, 400),
                  0xff000000, "Hi");
    return page;
}

// Compares bit patterns, not values: 0.0 and -0.0 count as different, and a NaN matches an
// identical NaN. A loader that flipped a sign or rounded a coordinate is therefore caught.
bool SameDouble(double a, double b) {
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

bool SameRect(const QRectF& a, const QRectF& b) {
    return SameDouble(a.x(), b.x()) && SameDouble(a.y(), b.y()) &&
           SameDouble(a.width(), b.width()) && SameDouble(a.height(), b.height());
}

// Checks the properties in a fixed order and returns the name of the first that differs, so a
// failure names one field. An empty string means the fonts agree.
QString FontDifference(const QFont& expected, const QFont& actual) {
    if (actual.family() != expected.family())
        return "family";
    if (!SameDouble(actual.pointSizeF(), expected.pointSizeF()))
        return "point size";
    if (actual.weight() != expected.weight())
        return "weight";
    if (actual.italic() != expected.italic())
        return "italic";
    if (actual.underline() != expected.underline())
        return "underline";
    if (actual.strikeOut() != expected.strikeOut())
        return "strike-out";
    return {};
}

// Compares every field whatever the kind, so a loaded fill must also leave its alignment, font
// index and text as AddFill leaves them.
QString ItemDifference(const PageItem& expected, const PageItem& actual) {
    if (actual.ItemKind != expected.ItemKind)
        return "kind";
    if (!SameRect(actual.Rect, expected.Rect))
        return "rect";
    if (actual.Colour != expected.Colour)
        return "colour";
    if (actual.Alignment != expected.Alignment)
        return "alignment";
    if (actual.FontIndex != expected.FontIndex)
        return "font index";
    if (actual.Text != expected.Text)
        return "text";
    return {};
}

// Names the first field that differs, exactly (coordinates bit for bit), or returns nothing.
QString PageDifference(const ReportPage& expected, const ReportPage& actual) {
    if (!SameDouble(actual.PaperSize.width(), expected.PaperSize.width()) ||
        !SameDouble(actual.PaperSize.height(), expected.PaperSize.height()))
        return "paper size";
    // The counts are compared first, so the loop below never indexes actual.Fonts past its end.
    // The item count check further down does the same for the items.
    if (actual.Fonts.size() != expected.Fonts.size())
        return "font count";
    for (std::size_t f = 0; f < expected.Fonts.size(); ++f) {
        if (QString field = FontDifference(expected.Fonts[f], actual.Fonts[f]); !field.isEmpty())
            return QString("font %1 %2").arg(f).arg(field);
    }
    // Items are compared in order through ToVector copies, so a reordering shows up as a
    // difference at the first index that moved.
    const std::vector<PageItem> expectedItems = expected.Items.ToVector();
    const std::vector<PageItem> actualItems = actual.Items.ToVector();
    if (actualItems.size() != expectedItems.size())
        return "item count";
    for (std::size_t i = 0; i < expectedItems.size(); ++i) {
        if (QString field = ItemDifference(expectedItems[i], actualItems[i]); !field.isEmpty())
            return QString("item %1 %2").arg(i).arg(field);
    }
    return {};
}

// Takes the bytes by value, so every row gets its own copy and SmallestVersion1 stays intact. The
// type argument chooses the width: Patched<quint32>(valid, At::PageCount, 2) overwrites bytes 12
// to 15. The checksum is left stale, so rows that expect a field error show that the loader
// reports that error rather than the mismatch.
template <typename T> QByteArray Patched(QByteArray bytes, qsizetype offset, T value) {
    qToLittleEndian(value, bytes.data() + offset);
    return bytes;
}

// Writes the raw IEEE bits, so NaN and the infinities reach the file exactly.
QByteArray PatchedDouble(const QByteArray& bytes, qsizetype offset, double value) {
    return Patched(bytes, offset, std::bit_cast<quint64>(value));
}

// The check value of this CRC-32 is 0xCBF43926 for "123456789"; written bit by bit here, apart
// from the loader's table-driven one, to hold the file to its written definition.
quint32 ReferenceCrc32(QByteArrayView bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The final inversion completes the standard CRC-32, which must give the check value named
    // above.
    return ~crc;
}

// Version 1 files built field by field, for limits that no small file reaches.
template <typename T> QByteArray Le(T value) {
    // Builds a fresh little-endian field of sizeof(T) bytes, for assembling whole files instead of
    // patching one.
    QByteArray bytes(sizeof(T), '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray WithChecksum(QByteArray bytes) {
    // Appends the CRC of everything before it as the last four bytes, the place where
    // SmallestVersion1 keeps its checksum (146 to 150).
    return bytes + Le<quint32>(ReferenceCrc32(bytes));
}

// Pages of fonts and no items, at most 256 fonts to a page; the fonts differ in their point
// size alone.
QByteArray Version1WithDistinctFonts(int count) {
    // Rounds up: 4096 fonts give 16 pages, and 4097 give 17, the last holding a single font.
    const int pageCount = (count + 255) / 256;
    QByteArray bytes = "TARNPAGE" + Le<quint32>(1) + Le<quint32>(pageCount);
    for (int first = 0; first < count; first += 256) {
        // Every page but the last carries exactly 256 fonts, the most a page may hold, so only the
        // file-wide count of fonts can exceed a limit.
        const int fonts = std::min(256, count - first);
        bytes += Le(std::bit_cast<quint64>(2100.0)) + Le(std::bit_cast<quint64>(2970.0));
        bytes += Le<quint32>(fonts);
        for (int f = first; f < first + fonts; ++f)
            bytes += Le<quint32>(4) + "Sans" + Le(std::bit_cast<quint64>(1 + 0.2 * f)) +
                     Le<quint16>(400) + QByteArray(1, '\0');
        // An item count of zero: each page holds fonts alone.
        bytes += Le<quint32>(0);
    }
    return WithChecksum(bytes);
}

} // namespace

// Each private slot runs as a test. Each _data slot feeds rows to the slot of the same name, which
// reads them through QFETCH.
class PageFileTest : public QObject {
    Q_OBJECT

private slots:
    void readsALiteralVersion1File();
    void refusesBadInput_data();
    void refusesBadInput();
    void refusesEveryTruncation();
    void refusesEveryOneByteChange();
    void loadOfMissingFileNamesIt();
    void loadOfDirectoryFails();
    void loadRefusesOversizedFileBySize();
    void loadOfEndlessDeviceStopsAtTheLimit();
    void loadRefusesBeyondTheLimits_data();
    void loadRefusesBeyondTheLimits();
    void loadedPagesHoldNoSpareMemory();
};

void PageFileTest::readsALiteralVersion1File() {
    QTemporaryDir dir;
    const QString path = dir.filePath("old.tarnpages");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A write of exactly At::End bytes confirms that the literal and the offset table agree in
    // length.
    QCOMPARE(file.write(SmallestVersion1), At::End);
    file.close();

    // Goes through Load, not LoadFromBytes, so reading from a real file on disk is covered too.
    const PageFile::LoadResult loaded = PageFile::Load(path);
    QVERIFY2(loaded.Ok(), qPrintable(loaded.Error));
    QCOMPARE(loaded.Pages.size(), 1u);
    QCOMPARE(PageDifference(*SmallestPage(), *loaded.Pages.front()), QString());
}
// Each row is the valid file with one field changed, or a whole foreign input. The reason must
// follow the file name at the start of the error.
void PageFileTest::refusesBadInput_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("reason");

    const QByteArray valid = SmallestVersion1;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    QTest::newRow("empty file") << QByteArray() << "empty file";
    QTest::newRow("foreign file") << QByteArray("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
                                  << "not a tarn page file";
    QTest::newRow("wrong magic") << Patched<quint8>(valid, 0, 'X') << "not a tarn page file";
    QTest::newRow("version 0") << Patched<quint32>(valid, At::Version, 0)
                               << "unsupported version 0";
    QTest::newRow("version 3") << Patched<quint32>(valid, At::Version, 3)
                               << "unsupported version 3";

    QTest::newRow("no pages") << Patched<quint32>(valid, At::PageCount, 0) << "damaged: no pages";
    QTest::newRow("huge page count")
        << Patched<quint32>(valid, At::PageCount, 0xffffffff) << "too large: page count 4294967295";
    // Within the limit, but 100 pages cannot fit in the 134 bytes after the header.
    QTest::newRow("page count beyond the data")
        << Patched<quint32>(valid, At::PageCount, 100) << "truncated: page count 100";
    // A count of 2 passes the estimate that refuses 100, so the loader reads on past the first
    // page and runs out only at the end of the data, at byte 150.
    QTest::newRow("one page more than there are")
        << Patched<quint32>(valid, At::PageCount, 2) << "truncated at byte 150";

    // The paper rows show that each side must be finite and above zero: NaN, zero and a negative
    // value are all refused.
    QTest::newRow("paper width NaN")
        << PatchedDouble(valid, At::PaperWidth, nan) << "damaged: page 1: paper size";
    QTest::newRow("paper height zero")
        << PatchedDouble(valid, At::PaperHeight, 0) << "damaged: page 1: paper size";
    QTest::newRow("paper height negative")
        << PatchedDouble(valid, At::PaperHeight, -2970) << "damaged: page 1: paper size";

    QTest::newRow("huge font count") << Patched<quint32>(valid, At::FontCount, 0xffffffff)
                                     << "too large: page 1: font count 4294967295";
    QTest::newRow("font count beyond the data")
        << Patched<quint32>(valid, At::FontCount, 200) << "truncated: page 1: font count 200";
    // 114 bytes follow the count: room for 7 fonts of at least 15 bytes, not for 8.
    QTest::newRow("font count just beyond the data")
        << Patched<quint32>(valid, At::FontCount, 8) << "truncated: page 1: font count 8";
    QTest::newRow("huge family length") << Patched<quint32>(valid, At::FamilyLength, 0xffffffff)
                                        << "too large: page 1, font 1: family length 4294967295";
    QTest::newRow("family length beyond the data")
        << Patched<quint32>(valid, At::FamilyLength, 1000)
        << "truncated: page 1, font 1: family length 1000";
    // Byte 41 is the second character of the family. A byte of 0xff never occurs in UTF-8.
    QTest::newRow("family not UTF-8") << Patched<quint8>(valid, At::Family + 1, 0xff)
                                      << "damaged: page 1, font 1: family name is not valid UTF-8";
    // 0xc3 at the family's last byte opens a two-byte sequence whose second byte would lie outside
    // the name, so the name ends mid-character.
    QTest::newRow("family cut inside a character")
        << Patched<quint8>(valid, At::Family + 3, 0xc3)
        << "damaged: page 1, font 1: family name is not valid UTF-8";
    QTest::newRow("point size NaN")
        << PatchedDouble(valid, At::PointSize, nan) << "damaged: page 1, font 1: point size";
    QTest::newRow("point size zero")
        << PatchedDouble(valid, At::PointSize, 0) << "damaged: page 1, font 1: point size";
    // The rows at 0 and 1001 bound the weight from both sides, while the fixture's 400 loads.
    QTest::newRow("weight 0") << Patched<quint16>(valid, At::Weight, 0)
                              << "damaged: page 1, font 1: weight 0";
    QTest::newRow("weight 1001") << Patched<quint16>(valid, At::Weight, 1001)
                                 << "damaged: page 1, font 1: weight 1001";
    // 0x08 is outside the flags the loader accepts, and the error states the value in decimal.
    QTest::newRow("unknown style flag") << Patched<quint8>(valid, At::FontFlags, 0x08)
                                        << "damaged: page 1, font 1: unknown style flags 8";

    QTest::newRow("huge item count") << Patched<quint32>(valid, At::ItemCount, 0xffffffff)
                                     << "too large: page 1: item count 4294967295";
    QTest::newRow("item count beyond the data")
        << Patched<quint32>(valid, At::ItemCount, 1000) << "truncated: page 1: item count 1000";
    // The fixture's two records, a fill and a text, show the known kinds; kind 2 is refused.
    QTest::newRow("unknown item kind") << Patched<quint8>(valid, At::FillKind, 2)
                                       << "damaged: page 1, item 1: unknown item kind 2";
    QTest::newRow("x NaN") << PatchedDouble(valid, At::FillX, nan)
                           << "damaged: page 1, item 1: coordinate not finite";
    QTest::newRow("y infinite") << PatchedDouble(valid, At::TextY, -infinity)
                                << "damaged: page 1, item 2: coordinate not finite";
    // 1e7 is finite, yet it is reported as not finite, so this check also bounds how large a
    // coordinate may be.
    QTest::newRow("width out of range") << PatchedDouble(valid, At::TextWidth, 1e7)
                                        << "damaged: page 1, item 2: coordinate not finite";
    QTest::newRow("unknown alignment") << Patched<quint8>(valid, At::Alignment, 3)
                                       << "damaged: page 1, item 2: unknown alignment 3";
    // Font indices start at zero, so with one font only index 0 is in range.
    QTest::newRow("font index past the table")
        << Patched<quint32>(valid, At::FontIndex, 1)
        << "damaged: page 1, item 2: font index 1 outside the page's 1 fonts";
    QTest::newRow("huge text length") << Patched<quint32>(valid, At::TextLength, 0xffffffff)
                                      << "too large: page 1, item 2: text length 4294967295";
    QTest::newRow("text length beyond the data") << Patched<quint32>(valid, At::TextLength, 100)
                                                 << "truncated: page 1, item 2: text length 100";

    // Damage that leaves every field valid is caught by the checksum.
    QTest::newRow("text changed") << Patched<quint8>(valid, At::Text, 'J')
                                  << "damaged: checksum mismatch";
    // Zeroing one byte of the white fill still gives a colour the loader accepts, so only the
    // checksum can catch the change.
    QTest::newRow("colour changed")
        << Patched<quint8>(valid, At::FillColour, 0) << "damaged: checksum mismatch";
    QTest::newRow("trailing garbage") << valid + "xyz"
                                      << "damaged: 3 bytes after the end";
    // The first copy parses and checks out. The repeated 150 bytes are then counted as surplus.
    QTest::newRow("file twice") << valid + valid << "damaged: 150 bytes after the end";
}

void PageFileTest::refusesBadInput() {
    QFETCH(QByteArray, input);
    QFETCH(QString, reason);

    // The name passed in serves only to label the error.
    const PageFile::LoadResult loaded = PageFile::LoadFromBytes(input, "bad.tarnpages");
    QVERIFY(!loaded.Ok());
    QVERIFY(loaded.Pages.empty());
    QVERIFY2(loaded.Error.startsWith("Cannot load \"bad.tarnpages\": " + reason),
             qPrintable(loaded.Error));
    // The error must fit on a single line.
    QVERIFY(!loaded.Error.contains('\n'));
}

// Tries every proper prefix from 1 to 149 bytes. Size 0 is left out because empty input reports
// "empty file" instead.
void PageFileTest::refusesEveryTruncation() {
    const QByteArray valid = SmallestVersion1;
    for (qsizetype size = 1; size < valid.size(); ++size) {
        const PageFile::LoadResult loaded = PageFile::LoadFromBytes(valid.first(size), "cut");
        QVERIFY2(loaded.Error.contains("truncated"), qPrintable(QString::number(size)));
        QVERIFY(loaded.Pages.empty());
    }
}

// The checksum detects every change of one byte that the field checks let through.
void PageFileTest::refusesEveryOneByteChange() {
    // Flips the low bit, the high bit and all bits of each byte in turn: 150 offsets × 3 = 450
    // loads, every one of which must fail with no pages.
    const QByteArray valid = SmallestVersion1;
    for (qsizetype offset = 0; offset < valid.size(); ++offset) {
        for (const quint8 flip : {0x01, 0x80, 0xff}) {
            QByteArray changed = valid;
            changed[offset] = static_cast<char>(changed[offset] ^ flip);
            const PageFile::LoadResult loaded = PageFile::LoadFromBytes(changed, "changed");
            QVERIFY2(!loaded.Ok() && loaded.Pages.empty(),
                     qPrintable(QString("offset %1, flip %2").arg(offset).arg(flip)));
        }
    }
}

void PageFileTest::loadOfMissingFileNamesIt() {
    QTemporaryDir dir;
    const QString path = dir.filePath("missing.tarnpages");
    const PageFile::LoadResult loaded = PageFile::Load(path);
    QVERIFY(!loaded.Ok());
    QVERIFY(loaded.Pages.empty());
    // Load must report the path in the platform's native separators.
    QVERIFY2(loaded.Error.startsWith("Cannot load \"" + QDir::toNativeSeparators(path) + "\": "),
             qPrintable(loaded.Error));
    QVERIFY(!loaded.Error.contains('\n'));
}

void PageFileTest::loadOfDirectoryFails() {
    QTemporaryDir dir;
    const PageFile::LoadResult loaded = PageFile::Load(dir.path());
    QVERIFY(!loaded.Ok());
    QVERIFY(loaded.Pages.empty());
    QVERIFY2(loaded.Error.contains(QDir::toNativeSeparators(dir.path())), qPrintable(loaded.Error));
}

// A sparse file just over the limit: refused by its size, before a byte of it is read.
void PageFileTest::loadRefusesOversizedFileBySize() {
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.tarnpages");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(SmallestVersion1) == At::End);
    // Extends the file to MaxFileBytes + 1 = 268435457 bytes. The error must state the limit, not
    // the file's size.
    QVERIFY(file.resize(MaxFileBytes + 1));
    file.close();

    const PageFile::LoadResult loaded = PageFile::Load(path);
    QVERIFY(loaded.Pages.empty());
    QVERIFY2(loaded.Error.endsWith("\": too large: more than 268435456 bytes"),
             qPrintable(loaded.Error));
}

// A device without a size is read in chunks up to the limit, so an endless one is refused
// rather than read until memory runs out.
void PageFileTest::loadOfEndlessDeviceStopsAtTheLimit() {
    // The test is skipped where the device is absent.
    if (!QFile::exists("/dev/zero"))
        QSKIP("needs /dev/zero, an endless device");
    // The device reports no size, so only the chunked read with its limit can stop the loader.
    const PageFile::LoadResult loaded = PageFile::Load("/dev/zero");
    QVERIFY(loaded.Pages.empty());
    QVERIFY2(loaded.Error.endsWith("\": too large: more than 268435456 bytes"),
             qPrintable(loaded.Error));
}

void PageFileTest::loadRefusesBeyondTheLimits_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("reason"); // empty: the file loads

    const QByteArray valid = SmallestVersion1;
    // 1025 is both over the family limit and beyond the data. The "too large" reason shows that
    // the limit is checked before the data.
    QTest::newRow("family of 1025 bytes") << Patched<quint32>(valid, At::FamilyLength, 1025)
                                          << "too large: page 1, font 1: family length 1025";
    QTest::newRow("257 fonts on a page")
        << Patched<quint32>(valid, At::FontCount, 257) << "too large: page 1: font count 257";
    // 256 is within the per-page limit, so this count passes it and fails on the data instead.
    QTest::newRow("256 fonts on a page, beyond the data")
        << Patched<quint32>(valid, At::FontCount, 256) << "truncated: page 1: font count 256";
    // 16 full pages of 256 fonts load, so the 4096 limit is inclusive.
    QTest::newRow("4096 different fonts") << Version1WithDistinctFonts(4096) << QString();
    // No page goes over 256 fonts, so only the file-wide count of distinct fonts refuses this
    // file.
    QTest::newRow("4097 different fonts")
        << Version1WithDistinctFonts(4097) << "too large: more than 4096 different fonts";
}

void PageFileTest::loadRefusesBeyondTheLimits() {
    QFETCH(QByteArray, input);
    QFETCH(QString, reason);
    const PageFile::LoadResult loaded = PageFile::LoadFromBytes(input, "bad.tarnpages");
    // An empty reason marks a row that must load.
    if (reason.isEmpty()) {
        QVERIFY2(loaded.Ok(), qPrintable(loaded.Error));
        return;
    }
    QVERIFY(loaded.Pages.empty());
    QVERIFY2(loaded.Error.startsWith("Cannot load \"bad.tarnpages\": " + reason),
             qPrintable(loaded.Error));
}

// A loaded page is finished: it keeps no spare capacity and none of what only adding needs, so
// it costs what a copy of it costs.
void PageFileTest::loadedPagesHoldNoSpareMemory() {
    const PageFile::LoadResult loaded = PageFile::LoadFromBytes(SmallestVersion1, "smallest");
    QVERIFY2(loaded.Ok(), qPrintable(loaded.Error));
    for (const auto& page : loaded.Pages)
        QCOMPARE(page->MemoryBytes(), ReportPage(*page).MemoryBytes());
}

QTEST_MAIN(PageFileTest)
#include "PageFileTest.moc"
