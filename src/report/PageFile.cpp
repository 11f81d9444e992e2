/*
 * Turns the bytes of a page file into finished pages, or into one line saying why they are
 * refused. Load reads the file under a size limit and passes it to LoadFromBytes, which runs a
 * PageDecoder over the whole buffer. The decoder reads forward through a ByteReader: first the
 * magic and version, then the pages in that version's layout, then a checksum over everything
 * before it. Each reading step returns false after storing the first reason in Failure_, so the
 * reason travels back to Decode unchanged, and Refused puts the file's name in front of it.
 */
#include "PageFile.h"

#include "PageFileFormat.h"
#include "Wtf8.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <variant>

using namespace PageFileFormat;

namespace {

using PageList = PageFile::PageList;

// Reads the format's numbers from a byte range; a read that does not fit fails and consumes
// nothing.
class ByteReader {
public:
    // Holds a view, not a copy, so the bytes must outlive the reader.
    explicit ByteReader(QByteArrayView bytes) : Bytes_(bytes) {}

    qsizetype Offset() const { return Offset_; }
    qsizetype Remaining() const { return Bytes_.size() - Offset_; }

    template <typename T> bool Read(T& value) { return ReadNumber(Bytes_, Offset_, value); }
    bool ReadRaw(qsizetype size, QByteArrayView& raw) {
        // A negative size is refused too, so the offset never moves backwards.
        if (size < 0 || size > Remaining())
            return false;
        raw = Bytes_.sliced(Offset_, size);
        Offset_ += size;
        return true;
    }

private:
    QByteArrayView Bytes_;
    qsizetype Offset_ = 0;
};

// Decodes a whole file. Every Read... function returns false after recording the first reason
// the input is refused; nothing it built is handed out then.
class PageDecoder {
public:
    // Whole_ keeps the full buffer for the checksum, the font record keys and the truncation
    // message, while In_ walks through it.
    explicit PageDecoder(QByteArrayView bytes) : Whole_(bytes), In_(bytes) {}

    // The pages, or the reason (one line, without the file's name) the input is refused.
    std::variant<PageList, QString> Decode();

private:
    bool ReadVersion(quint32& version);
    bool ReadPages1(PageList& pages);
    bool ReadPages2(PageList& pages);
    bool ReadPage(quint32 pageNo, ReportPage& page);
    bool ReadPage2(quint32 pageNo, ReportPage& page);
    bool ReadFonts(quint32 pageNo, ReportPage& page);
    bool ReadFont(quint32 pageNo, quint32 fontNo, QFont& font);
    bool ReadItem(quint32 pageNo, quint32 itemNo, ReportPage& page);
    bool CheckDrawing(quint32 pageNo, const ReportPage& page, quint32 recordCount,
                      std::size_t& items);
    bool ReadChecksum();

    // A failed read becomes a truncation failure; a successful one returns true without touching
    // Failure_.
    template <typename T> bool Read(T& value) { return In_.Read(value) || Truncated(); }
    bool CheckCount(quint32 count, quint32 limit, qint64 minBytesEach, const QString& what);

    bool Fail(QString reason) {
        Failure_ = std::move(reason);
        return false;
    }
    bool Damaged(const QString& reason) { return Fail(QStringLiteral("damaged: ") + reason); }
    // Reports the file's full length, not the offset reached: a 40-byte file cut off inside a page
    // says "truncated at byte 40".
    bool Truncated() { return Fail(QStringLiteral("truncated at byte %1").arg(Whole_.size())); }

    QByteArrayView Whole_;
    ByteReader In_;
    QHash<QByteArray, QFont> FontsByRecord_; // equal records share one QFont across all pages
    QString Failure_;
};

std::variant<PageList, QString> PageDecoder::Decode() {
    quint32 version = 0;
    // Decode stops at the first refusal, and the pages built so far are dropped along with the
    // local list.
    if (!ReadVersion(version))
        return Failure_;
    PageList pages;
    // ReadVersion has already refused every other value, so anything that is not Version1 is read
    // as Version2. The checksum is read only after all pages, because it covers every byte before
    // it.
    if (!(version == Version1 ? ReadPages1(pages) : ReadPages2(pages)) || !ReadChecksum())
        return Failure_;
    return pages;
}

bool PageDecoder::ReadVersion(quint32& version) {
    if (Whole_.isEmpty())
        return Fail(QStringLiteral("empty file"));
    // Only the bytes present are compared with the magic. A file that begins like one but is
    // shorter, such as the magic's first three bytes alone, is reported as truncated, not as
    // another kind of file.
    const QByteArrayView head = Whole_.first(std::min(Whole_.size(), Magic.size()));
    if (!Magic.startsWith(head))
        return Fail(QStringLiteral("not a tarn page file"));
    QByteArrayView magic;
    // Consumed only to advance the reader; the check above has already matched these bytes.
    if (!In_.ReadRaw(Magic.size(), magic))
        return Truncated();
    if (!Read(version))
        return false;
    if (version != Version1 && version != Version2)
        return Fail(QStringLiteral("unsupported version %1").arg(version));
    return true;
}

bool PageDecoder::ReadPages1(PageList& pages) {
    quint32 pageCount = 0;
    if (!Read(pageCount))
        return false;
    // An empty version 1 file is refused before the count check, whatever follows the count.
    if (pageCount == 0)
        return Damaged(QStringLiteral("no pages"));
    // Tying the count to the bytes left also bounds the reserve below, so a forged count cannot
    // allocate beyond what the file could hold.
    if (!CheckCount(pageCount, MaxPages, MinPageBytes, QStringLiteral("page count")))
        return false;
    pages.reserve(pageCount);
    for (quint32 pageNo = 1; pageNo <= pageCount; ++pageNo) {
        auto page = std::make_shared<ReportPage>();
        if (!ReadPage(pageNo, *page))
            return false;
        // Each version 1 page is finished as soon as its items are in, before the next page is
        // read.
        page->Finish();
        pages.push_back(std::move(page));
    }
    return true;
}

// Pages follow one another, each after a marker, until the end marker, which holds their count.
bool PageDecoder::ReadPages2(PageList& pages) {
    for (;;) {
        quint8 marker = 0;
        if (!Read(marker))
            return false;
        if (marker == MarkerEnd)
            break;
        if (marker != MarkerPage)
            return Damaged(
                QStringLiteral("unknown record %1 after page %2").arg(marker).arg(pages.size()));
        // Checked before the page is built, so at most MaxPages pages are accepted however many
        // markers the file repeats.
        if (pages.size() == MaxPages)
            return Fail(QStringLiteral("too large: more than %1 pages").arg(MaxPages));
        auto page = std::make_shared<ReportPage>();
        // Page numbers in messages count from 1: the first page after the header is page 1.
        if (!ReadPage2(static_cast<quint32>(pages.size() + 1), *page))
            return false;
        pages.push_back(std::move(page));
    }
    quint32 pageCount = 0;
    if (!Read(pageCount))
        return false;
    // The count after the end marker is read before these checks, so a file cut right after the
    // marker is reported as truncated, not damaged.
    if (pages.empty())
        return Damaged(QStringLiteral("no pages"));
    // An end marker that says 3 after two pages gives "the end says 3 pages, the file holds 2".
    if (pageCount != pages.size())
        return Damaged(QStringLiteral("the end says %1 pages, the file holds %2")
                           .arg(pageCount)
                           .arg(pages.size()));
    return true;
}

bool PageDecoder::CheckCount(quint32 count, quint32 limit, qint64 minBytesEach,
                             const QString& what) {
    // The limit is tested first, so the message names a too-large count even when the bytes would
    // be missing as well.
    if (count > limit)
        return Fail(QStringLiteral("too large: %1 %2, at most %3").arg(what).arg(count).arg(limit));
    // Taken in 64 bits so that a large 32-bit count times its minimum size does not wrap. For
    // example, 1000 items of at least 20 bytes need 20000 bytes; with 500 left, the input is
    // refused before anything is reserved or read.
    const qint64 needed = qint64(count) * minBytesEach;
    if (needed > In_.Remaining())
        return Fail(QStringLiteral("truncated: %1 %2 needs at least %3 bytes, %4 remain")
                        .arg(what)
                        .arg(count)
                        .arg(needed)
                        .arg(In_.Remaining()));
    return true;
}

bool PageDecoder::ReadPage(quint32 pageNo, ReportPage& page) {
    double width = 0;
    double height = 0;
    if (!Read(width) || !Read(height))
        return false;
    // The paper size is checked before anything drawn on the page is read.
    if (!IsPaperExtent(width) || !IsPaperExtent(height))
        return Damaged(PageWhere(pageNo) + QStringLiteral("paper size out of range"));
    page.PaperSize = QSizeF(width, height);
    if (!ReadFonts(pageNo, page))
        return false;

    quint32 itemCount = 0;
    if (!Read(itemCount) ||
        !CheckCount(itemCount, MaxItemsPerPage, MinItemBytes, PageWhere(pageNo) + "item count"))
        return false;
    // Items are read in order, and item numbers in messages count from 1.
    for (quint32 itemNo = 1; itemNo <= itemCount; ++itemNo) {
        if (!ReadItem(pageNo, itemNo, page))
            return false;
    }
    return true;
}

bool PageDecoder::ReadFonts(quint32 pageNo, ReportPage& page) {
    quint32 fontCount = 0;
    if (!Read(fontCount) ||
        !CheckCount(fontCount, MaxFontsPerPage, MinFontBytes, PageWhere(pageNo) + "font count"))
        return false;
    // The reserve is bounded because CheckCount has already tied fontCount to the bytes left.
    page.Fonts.reserve(fontCount);
    for (quint32 fontNo = 1; fontNo <= fontCount; ++fontNo) {
        QFont font;
        if (!ReadFont(pageNo, fontNo, font))
            return false;
        page.Fonts.push_back(std::move(font));
    }
    return true;
}

bool PageDecoder::ReadPage2(quint32 pageNo, ReportPage& page) {
    double width = 0;
    double height = 0;
    if (!Read(width) || !Read(height))
        return false;
    if (!IsPaperExtent(width) || !IsPaperExtent(height))
        return Damaged(PageWhere(pageNo) + QStringLiteral("paper size out of range"));
    page.PaperSize = QSizeF(width, height);
    if (!ReadFonts(pageNo, page))
        return false;

    // Version 2 keeps a page's drawing as tables: colours, coordinate values, then a block of
    // records that refer to them.
    ReportPage::Encoded drawing;
    quint32 colourCount = 0;
    if (!Read(colourCount) || !CheckCount(colourCount, MaxColoursPerPage, MinColourBytes,
                                          PageWhere(pageNo) + "colour count"))
        return false;
    drawing.Colours.resize(colourCount);
    for (QRgb& colour : drawing.Colours)
        Read(colour);
    quint32 valueCount = 0;
    if (!Read(valueCount) ||
        !CheckCount(valueCount, MaxValuesPerPage, MinValueBytes, PageWhere(pageNo) + "value count"))
        return false;
    drawing.Values.resize(valueCount);
    for (quint32 v = 0; v < valueCount; ++v) {
        Read(drawing.Values[v]);
        // Each value is checked as it is read, so every value the records can refer to has passed
        // IsCoordinate.
        if (!IsCoordinate(drawing.Values[v]))
            return Damaged(PageWhere(pageNo) +
                           QStringLiteral("value %1 not finite or out of range").arg(v + 1));
    }
    quint32 recordCount = 0;
    quint32 drawingBytes = 0;
    if (!Read(recordCount) ||
        !CheckCount(recordCount, MaxItemsPerPage, MinRecordBytes, PageWhere(pageNo) + "item count"))
        return false;
    // The drawing length is bounded both by the file limit and by the bytes left, counting one
    // byte each.
    if (!Read(drawingBytes) ||
        !CheckCount(drawingBytes, MaxFileBytes, 1, PageWhere(pageNo) + "drawing length"))
        return false;
    QByteArrayView records;
    In_.ReadRaw(drawingBytes, records);
    drawing.Records.assign(records.begin(), records.end());
    // RecordCount is the header's claim; CheckDrawing compares it with the number of records
    // actually read.
    drawing.RecordCount = recordCount;
    // The reader in CheckDrawing walks the page's own encoding, so the drawing is adopted before
    // the check.
    page.AdoptEncoded(std::move(drawing));
    std::size_t items = 0;
    if (!CheckDrawing(pageNo, page, recordCount, items))
        return false;
    // The item count is only known after the check, so the encoding is taken back out, given the
    // count and adopted again.
    ReportPage::Encoded checked = page.TakeEncoded();
    checked.ItemCount = items;
    page.AdoptEncoded(std::move(checked));
    return true;
}

// Reads every record once before the page is trusted: the reader checks the numbers and the
// indexes into the page's tables; here the fonts, the texts and the coordinates.
bool PageDecoder::CheckDrawing(quint32 pageNo, const ReportPage& page, quint32 recordCount,
                               std::size_t& items) {
    ReportPage::ItemReader reader(page);
    ReportPage::ItemView item;
    while (reader.Next(item)) {
        const QString where = ItemWhere(pageNo, static_cast<quint32>(reader.Records()));
        // Fills are checked only for their rectangle; text items also need a font index in range
        // and well-formed text.
        if (!IsRect(item.Rect))
            return Damaged(where + QStringLiteral("coordinate not finite or out of range"));
        // Counts the items whose rectangle passed; the total becomes the page's ItemCount.
        ++items;
        if (item.ItemKind == PageItem::Kind::Fill)
            continue;
        if (item.FontIndex >= page.Fonts.size())
            return Damaged(where + QStringLiteral("font index %1 outside the page's %2 fonts")
                                       .arg(item.FontIndex)
                                       .arg(page.Fonts.size()));
        qsizetype units = 0;
        if (!Wtf8::Validate(item.Utf8, units))
            return Damaged(where + QStringLiteral("text is not well formed"));
        // Units are UTF-16 code units as counted by Wtf8::Validate, the same unit that version 1's
        // text length counts.
        if (units > MaxTextUnits)
            return Fail(QStringLiteral("too large: ") + where +
                        QStringLiteral("text longer than %1 UTF-16 code units").arg(MaxTextUnits));
    }
    // An empty error string means Next stopped at the end of the records. Otherwise the string
    // names what stopped it, and the item number given is the one after the last record read.
    if (*reader.Error() != '\0')
        return Damaged(ItemWhere(pageNo, static_cast<quint32>(reader.Records() + 1)) +
                       QString::fromLatin1(reader.Error()));
    // Catches a block that ends early or late against the header: for example, 4 records read
    // where the page says 5.
    if (reader.Records() != recordCount)
        return Damaged(
            PageWhere(pageNo) +
            QStringLiteral("%1 items, the page says %2").arg(reader.Records()).arg(recordCount));
    return true;
}

bool PageDecoder::ReadFont(quint32 pageNo, quint32 fontNo, QFont& font) {
    // The start offset is kept so the whole font record, from the family length to the flags, can
    // serve as the cache key.
    const qsizetype start = In_.Offset();
    const QString where = FontWhere(pageNo, fontNo);
    quint32 familyBytes = 0;
    QByteArrayView familyUtf8;
    if (!Read(familyBytes) || !CheckCount(familyBytes, MaxFamilyBytes, 1, where + "family length"))
        return false;
    if (!In_.ReadRaw(familyBytes, familyUtf8))
        return Truncated();
    double pointSize = 0;
    quint16 weight = 0;
    quint8 flags = 0;
    if (!Read(pointSize) || !Read(weight) || !Read(flags))
        return false;
    if (!IsPointSize(pointSize))
        return Damaged(where + QStringLiteral("point size out of range"));
    if (!IsWeight(weight))
        return Damaged(where + QStringLiteral("weight %1 out of range").arg(weight));
    if ((flags & ~KnownFontFlags) != 0)
        return Damaged(where + QStringLiteral("unknown style flags %1").arg(flags));

    // Only records that passed every check are in the map, so a hit needs no second decoding.
    const QByteArray record = Whole_.sliced(start, In_.Offset() - start).toByteArray();
    // A repeated record, whether on this page or an earlier one, reuses the stored font and does
    // not count toward MaxDistinctFonts.
    if (const auto known = FontsByRecord_.constFind(record); known != FontsByRecord_.cend()) {
        font = *known;
        return true;
    }
    // Only new records count toward the limit: a hundred pages repeating one font record use a
    // single entry.
    if (FontsByRecord_.size() >= MaxDistinctFonts)
        return Fail(TooManyFontsReason());
    // Stateless: a sequence cut at the end is an error; a leading U+FEFF is part of the name.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString family = utf8.decode(familyUtf8);
    if (utf8.hasError())
        return Damaged(where + QStringLiteral("family name is not valid UTF-8"));
    font.setFamily(family);
    font.setPointSizeF(pointSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(flags & FontItalic);
    font.setUnderline(flags & FontUnderline);
    font.setStrikeOut(flags & FontStrikeOut);
    FontsByRecord_.insert(record, font);
    return true;
}

bool PageDecoder::ReadItem(quint32 pageNo, quint32 itemNo, ReportPage& page) {
    // Version 1 text items must name a font that has already been read into this page's font
    // table.
    const std::size_t fontCount = page.Fonts.size();
    const QString where = ItemWhere(pageNo, itemNo);
    quint8 kindCode = 0;
    if (!Read(kindCode))
        return false;
    const std::optional<PageItem::Kind> kind = KindFromCode(kindCode);
    if (!kind)
        return Damaged(where + QStringLiteral("unknown item kind %1").arg(kindCode));
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    quint32 colour = 0;
    if (!Read(x) || !Read(y) || !Read(width) || !Read(height) || !Read(colour))
        return false;
    const QRectF rect(x, y, width, height);
    if (!IsRect(rect))
        return Damaged(where + QStringLiteral("coordinate not finite or out of range"));
    // A fill has only its rectangle and colour; nothing more of its record follows.
    if (*kind == PageItem::Kind::Fill) {
        page.AddFill(rect, colour);
        return true;
    }

    quint8 alignmentCode = 0;
    quint32 fontIndex = 0;
    quint32 units = 0;
    if (!Read(alignmentCode) || !Read(fontIndex))
        return false;
    const std::optional<TextAlignment> alignment = AlignmentFromCode(alignmentCode);
    if (!alignment)
        return Damaged(where + QStringLiteral("unknown alignment %1").arg(alignmentCode));
    if (fontIndex >= fontCount)
        return Damaged(where + QStringLiteral("font index %1 outside the page's %2 fonts")
                                   .arg(fontIndex)
                                   .arg(fontCount));
    QByteArrayView utf16;
    // At two bytes per code unit, the text length is bounded by the bytes left before anything is
    // copied.
    if (!Read(units) || !CheckCount(units, MaxTextUnits, 2, where + "text length"))
        return false;
    // Multiplied in qsizetype, so a unit count up to MaxTextUnits cannot wrap.
    if (!In_.ReadRaw(2 * qsizetype(units), utf16))
        return Truncated();
    // Code units are copied as they are, unpaired surrogates included, so every text round-trips.
    QString text(units, Qt::Uninitialized);
    // Converts from little-endian on any host, filling the uninitialised string one code unit for
    // one.
    qFromLittleEndian<quint16>(utf16.data(), units, text.data());
    page.AddText(rect, *alignment, fontIndex, colour, text);
    return true;
}

bool PageDecoder::ReadChecksum() {
    // The checksum covers every byte from the magic up to, but not including, the stored value.
    const qsizetype covered = In_.Offset();
    quint32 stored = 0;
    if (!Read(stored))
        return false;
    // Trailing bytes are refused before the checksum is compared, so extra data after a valid
    // checksum makes the file damaged rather than accepted.
    if (In_.Remaining() > 0)
        return Damaged(QStringLiteral("%1 bytes after the end of the data").arg(In_.Remaining()));
    if (stored != Crc32(Whole_.first(covered)))
        return Damaged(QStringLiteral("checksum mismatch"));
    return true;
}

// --- files ----------------------------------------------------------------------------------

PageFile::LoadResult Refused(const QString& name, const QString& reason) {
    // Every refusal reads "Cannot load", then the path with the platform's separators, then the
    // reason, for example Cannot load "a.pages": checksum mismatch.
    return {
        Outcome::Failed(
            QStringLiteral("Cannot load \"%1\": %2").arg(QDir::toNativeSeparators(name), reason)),
        {}};
}

// Reads up to the size limit. Devices without a size (pipes, character devices) are read in
// chunks, so an endless one ends at the limit rather than exhausting memory.
std::variant<QByteArray, QString> ReadWholeFile(QFile& file) {
    constexpr qsizetype ChunkBytes = 1024 * 1024;
    // A file whose reported size is over the limit is refused before anything is read; for a
    // device without a size, the loop below enforces the limit.
    if (file.size() > MaxFileBytes)
        return FileTooLargeReason();
    QByteArray bytes;
    bytes.reserve(file.size() + 1);
    for (;;) {
        const qsizetype filled = bytes.size();
        // The buffer grows one chunk at a time and shrinks back to what was read. A 2.5 MiB file
        // takes reads of 1, 1 and 0.5 MiB, then a fourth read that returns 0.
        bytes.resize(filled + ChunkBytes);
        const qint64 got = file.read(bytes.data() + filled, ChunkBytes);
        if (got < 0)
            return file.errorString();
        bytes.resize(filled + got);
        // Checked after every chunk, so no more than one chunk past the limit is ever held.
        if (bytes.size() > MaxFileBytes)
            return FileTooLargeReason();
        // A read of zero bytes marks the end of the file.
        if (got == 0)
            return bytes;
    }
}

} // namespace

PageFile::LoadResult PageFile::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Refused(path, file.errorString());
    std::variant<QByteArray, QString> read = ReadWholeFile(file);
    if (const auto* reason = std::get_if<QString>(&read))
        return Refused(path, *reason);
    // The path doubles as the source name in messages.
    return LoadFromBytes(std::get<QByteArray>(read), path);
}

PageFile::LoadResult PageFile::LoadFromBytes(QByteArrayView bytes, const QString& sourceName) {
    // Bytes that come from any source face the same limit as a file read from disk.
    if (bytes.size() > MaxFileBytes)
        return Refused(sourceName, FileTooLargeReason());
    std::variant<PageList, QString> decoded = PageDecoder(bytes).Decode();
    if (const auto* reason = std::get_if<QString>(&decoded))
        return Refused(sourceName, *reason);
    return {Outcome::Done(), std::move(std::get<PageList>(decoded))};
}
