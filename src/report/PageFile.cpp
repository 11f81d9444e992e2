#include "PageFile.h"

#include "Wtf8.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <variant>

namespace {

// Fixed values and limits of the format; docs/page-file-format.md gives the reasons. Version 1
// has the page count up front and plain records; version 2 streams pages of compact drawings
// and ends with the count.
constexpr QByteArrayView Magic("TARNPAGE");
constexpr quint32 Version1 = 1;
constexpr quint32 Version2 = 2;

constexpr qint64 MaxFileBytes = 256 * 1024 * 1024;
constexpr quint32 MaxPages = 100'000;
constexpr quint32 MaxFontsPerPage = 256;
constexpr qsizetype MaxDistinctFonts = 4096;
constexpr quint32 MaxItemsPerPage = 1'000'000;
constexpr quint32 MaxFamilyBytes = 1024;
constexpr quint32 MaxTextUnits = 65'536;
constexpr double MaxPaperExtent = 100'000; // 10 m in tenths of a millimetre
constexpr double MaxCoordinate = 1'000'000;
constexpr double MaxPointSize = 1000;
constexpr quint32 MaxColoursPerPage = 2'000'000;
constexpr quint32 MaxValuesPerPage = 4'000'000;
constexpr int MinWeight = 1;
constexpr int MaxWeight = 1000;

// The smallest encoding of each record. A count is checked against them before it sizes an
// allocation, so memory stays proportional to the input's length.
constexpr qint64 MinPageBytes = 2 * 8 + 4 + 4;
constexpr qint64 MinFontBytes = 4 + 8 + 2 + 1;
constexpr qint64 MinItemBytes = 1 + 4 * 8 + 4;
// Version 2: a fill record of one-byte numbers.
constexpr qint64 MinRecordBytes = 1 + 1 + 4;
constexpr qint64 EndBytes = 1 + 4 + 4;
constexpr quint8 MarkerEnd = 0;
constexpr quint8 MarkerPage = 1;

// Record codes belong to the format, not to the enumerators of ReportPage.h, whose order may
// change without changing a file.
constexpr quint8 KindFill = 0;
constexpr quint8 KindText = 1;
constexpr quint8 AlignLeft = 0;
constexpr quint8 AlignRight = 1;
constexpr quint8 AlignCenter = 2;
constexpr quint8 FontItalic = 0x01;
constexpr quint8 FontUnderline = 0x02;
constexpr quint8 FontStrikeOut = 0x04;
constexpr quint8 KnownFontFlags = FontItalic | FontUnderline | FontStrikeOut;

using PageList = PageFile::PageList;

// --- field rules shared by the writer and the reader, so that every saved file loads ----------

bool IsPaperExtent(double value) {
    return value > 0 && value <= MaxPaperExtent;
}
bool IsCoordinate(double value) {
    return std::isfinite(value) && std::abs(value) <= MaxCoordinate;
}
bool IsPointSize(double value) {
    return value > 0 && value <= MaxPointSize;
}
bool IsWeight(int value) {
    return value >= MinWeight && value <= MaxWeight;
}

bool IsRect(const QRectF& rect) {
    return IsCoordinate(rect.x()) && IsCoordinate(rect.y()) && IsCoordinate(rect.width()) &&
           IsCoordinate(rect.height());
}

std::optional<quint8> KindCode(PageItem::Kind kind) {
    switch (kind) {
    case PageItem::Kind::Fill:
        return KindFill;
    case PageItem::Kind::Text:
        return KindText;
    }
    return std::nullopt;
}

std::optional<PageItem::Kind> KindFromCode(quint8 code) {
    switch (code) {
    case KindFill:
        return PageItem::Kind::Fill;
    case KindText:
        return PageItem::Kind::Text;
    }
    return std::nullopt;
}

std::optional<quint8> AlignmentCode(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::Left:
        return AlignLeft;
    case TextAlignment::Right:
        return AlignRight;
    case TextAlignment::Center:
        return AlignCenter;
    }
    return std::nullopt;
}

std::optional<TextAlignment> AlignmentFromCode(quint8 code) {
    switch (code) {
    case AlignLeft:
        return TextAlignment::Left;
    case AlignRight:
        return TextAlignment::Right;
    case AlignCenter:
        return TextAlignment::Center;
    }
    return std::nullopt;
}

QString PageWhere(quint32 page) {
    return QStringLiteral("page %1: ").arg(page);
}
QString FontWhere(quint32 page, quint32 font) {
    return QStringLiteral("page %1, font %2: ").arg(page).arg(font);
}
QString ItemWhere(quint32 page, quint32 item) {
    return QStringLiteral("page %1, item %2: ").arg(page).arg(item);
}

QString TooManyFontsReason() {
    return QStringLiteral("too large: more than %1 different fonts").arg(MaxDistinctFonts);
}
QString FileTooLargeReason() {
    return QStringLiteral("too large: more than %1 bytes").arg(MaxFileBytes);
}

// The CRC-32 of zlib and PNG (reflected polynomial 0xEDB88320), so that any tool can check a file.
constexpr std::array<quint32, 256> MakeCrc32Table() {
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < table.size(); ++n) {
        quint32 c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<quint32, 256> Crc32Table = MakeCrc32Table();

// Continues the CRC-32 of earlier bytes (0 for none) over more bytes.
quint32 Crc32(QByteArrayView bytes, quint32 earlier = 0) {
    quint32 crc = earlier ^ 0xFFFFFFFFu;
    for (char byte : bytes)
        crc = Crc32Table[(crc ^ static_cast<quint8>(byte)) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// --- writing --------------------------------------------------------------------------------

class ByteWriter {
public:
    void U8(quint8 value) { bytes.append(static_cast<char>(value)); }
    void U16(quint16 value) { AppendLittleEndian(value); }
    void U32(quint32 value) { AppendLittleEndian(value); }
    void F64(double value) { AppendLittleEndian(std::bit_cast<quint64>(value)); }
    void Raw(QByteArrayView raw) { bytes.append(raw); }
    void Raw(const void* data, qsizetype size) {
        bytes.append(static_cast<const char*>(data), size);
    }
    void Utf16(const QString& text) {
        const qsizetype start = bytes.size();
        bytes.resize(start + 2 * text.size());
        qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data() + start);
    }

    qsizetype Size() const { return bytes.size(); }
    QByteArrayView View() const { return bytes; }
    QByteArray Take() { return std::move(bytes); }

private:
    template <typename T> void AppendLittleEndian(T value) {
        char raw[sizeof(T)];
        qToLittleEndian(value, raw);
        bytes.append(raw, sizeof(T));
    }

    QByteArray bytes;
};

// The font record of both versions, or the reason the font cannot be written.
std::optional<QString> FontRecord(quint32 pageNo, quint32 fontNo, const QFont& font,
                                  QByteArray& record) {
    const QByteArray family = font.family().toUtf8();
    if (family.size() > MaxFamilyBytes)
        return FontWhere(pageNo, fontNo) +
               QStringLiteral("family name longer than %1 bytes").arg(MaxFamilyBytes);
    // A font sized in pixels reports no point size (-1): the page would not print the same.
    if (!IsPointSize(font.pointSizeF()))
        return FontWhere(pageNo, fontNo) + QStringLiteral("point size out of range");
    if (!IsWeight(font.weight()))
        return FontWhere(pageNo, fontNo) + QStringLiteral("weight out of range");
    const quint8 flags = (font.italic() ? FontItalic : 0) | (font.underline() ? FontUnderline : 0) |
                         (font.strikeOut() ? FontStrikeOut : 0);
    ByteWriter out;
    out.U32(static_cast<quint32>(family.size()));
    out.Raw(family);
    out.F64(font.pointSizeF());
    out.U16(static_cast<quint16>(font.weight()));
    out.U8(flags);
    record = out.Take();
    return std::nullopt;
}

// The fonts of the pages written so far: the reader's limit counts distinct font records.
class DistinctFonts {
public:
    std::optional<QString> Add(QByteArray record) {
        if (Known_.contains(record))
            return std::nullopt;
        Known_.insert(std::move(record));
        if (Known_.size() > MaxDistinctFonts)
            return TooManyFontsReason();
        return std::nullopt;
    }

private:
    QSet<QByteArray> Known_;
};

std::optional<QString> EncodeFonts(quint32 pageNo, const ReportPage& page, ByteWriter& out,
                                   DistinctFonts& distinct) {
    if (page.Fonts.size() > MaxFontsPerPage)
        return PageWhere(pageNo) +
               QStringLiteral("%1 fonts, at most %2").arg(page.Fonts.size()).arg(MaxFontsPerPage);
    out.U32(static_cast<quint32>(page.Fonts.size()));
    for (std::size_t f = 0; f < page.Fonts.size(); ++f) {
        QByteArray record;
        if (auto reason = FontRecord(pageNo, static_cast<quint32>(f + 1), page.Fonts[f], record))
            return reason;
        out.Raw(record);
        if (auto reason = distinct.Add(std::move(record)))
            return reason;
    }
    return std::nullopt;
}

std::optional<QString> CheckPaper(quint32 pageNo, const ReportPage& page) {
    if (!IsPaperExtent(page.PaperSize.width()) || !IsPaperExtent(page.PaperSize.height()))
        return PageWhere(pageNo) + QStringLiteral("paper size out of range");
    return std::nullopt;
}

// The rules of an item that both versions share; text is given as its length in code units.
std::optional<QString> CheckItem(quint32 pageNo, quint32 itemNo, PageItem::Kind kind,
                                 const QRectF& rect, std::uint32_t fontIndex, qsizetype textUnits,
                                 std::size_t fontCount) {
    if (!IsRect(rect))
        return ItemWhere(pageNo, itemNo) + QStringLiteral("coordinate not finite or out of range");
    if (kind == PageItem::Kind::Fill)
        return std::nullopt;
    if (fontIndex >= fontCount)
        return ItemWhere(pageNo, itemNo) +
               QStringLiteral("font index %1 outside the page's %2 fonts")
                   .arg(fontIndex)
                   .arg(fontCount);
    if (textUnits > MaxTextUnits)
        return ItemWhere(pageNo, itemNo) +
               QStringLiteral("text longer than %1 UTF-16 code units").arg(MaxTextUnits);
    return std::nullopt;
}

// Version 1: checks the pages against the format's rules while it writes them; the first rule
// broken is the reason, and no bytes are kept.
class PageEncoder {
public:
    // Returns the reason the pages cannot be written, or nothing when Take() holds the file.
    std::optional<QString> Encode(const PageList& pages);
    QByteArray Take() { return out.Take(); }

private:
    std::optional<QString> EncodePage(quint32 pageNo, const ReportPage& page);
    std::optional<QString> EncodeItem(quint32 pageNo, quint32 itemNo, const PageItem& item,
                                      std::size_t fontCount);

    ByteWriter out;
    DistinctFonts distinctFonts;
};

std::optional<QString> PageEncoder::Encode(const PageList& pages) {
    if (pages.empty())
        return QStringLiteral("no pages to save");
    if (pages.size() > MaxPages)
        return QStringLiteral("too large: %1 pages, at most %2").arg(pages.size()).arg(MaxPages);
    out.Raw(Magic);
    out.U32(Version1);
    out.U32(static_cast<quint32>(pages.size()));
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const auto pageNo = static_cast<quint32>(p + 1);
        if (!pages[p])
            return PageWhere(pageNo) + QStringLiteral("missing");
        if (auto reason = EncodePage(pageNo, *pages[p]))
            return reason;
        if (out.Size() > MaxFileBytes)
            return FileTooLargeReason();
    }
    out.U32(Crc32(out.View()));
    if (out.Size() > MaxFileBytes)
        return FileTooLargeReason();
    return std::nullopt;
}

std::optional<QString> PageEncoder::EncodePage(quint32 pageNo, const ReportPage& page) {
    if (auto reason = CheckPaper(pageNo, page))
        return reason;
    if (page.ItemCount() > MaxItemsPerPage)
        return PageWhere(pageNo) +
               QStringLiteral("%1 items, at most %2").arg(page.ItemCount()).arg(MaxItemsPerPage);
    out.F64(page.PaperSize.width());
    out.F64(page.PaperSize.height());
    if (auto reason = EncodeFonts(pageNo, page, out, distinctFonts))
        return reason;
    const std::vector<PageItem> items = page.Items.ToVector();
    out.U32(static_cast<quint32>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (auto reason =
                EncodeItem(pageNo, static_cast<quint32>(i + 1), items[i], page.Fonts.size()))
            return reason;
    }
    return std::nullopt;
}

std::optional<QString> PageEncoder::EncodeItem(quint32 pageNo, quint32 itemNo, const PageItem& item,
                                               std::size_t fontCount) {
    const std::optional<quint8> kind = KindCode(item.ItemKind);
    if (!kind)
        return ItemWhere(pageNo, itemNo) + QStringLiteral("unknown item kind");
    if (auto reason = CheckItem(pageNo, itemNo, item.ItemKind, item.Rect, item.FontIndex,
                                item.Text.size(), fontCount))
        return reason;
    out.U8(*kind);
    out.F64(item.Rect.x());
    out.F64(item.Rect.y());
    out.F64(item.Rect.width());
    out.F64(item.Rect.height());
    out.U32(item.Colour);
    if (*kind == KindFill)
        return std::nullopt;
    const std::optional<quint8> alignment = AlignmentCode(item.Alignment);
    if (!alignment)
        return ItemWhere(pageNo, itemNo) + QStringLiteral("unknown alignment");
    out.U8(*alignment);
    out.U32(item.FontIndex);
    out.U32(static_cast<quint32>(item.Text.size()));
    out.Utf16(item.Text);
    return std::nullopt;
}

// Version 2: one page record, the page's drawing as it stands in memory, after the checks that
// the reader makes.
std::optional<QString> EncodePage2(quint32 pageNo, const ReportPage& page, ByteWriter& out,
                                   DistinctFonts& distinct) {
    if (auto reason = CheckPaper(pageNo, page))
        return reason;
    if (page.RecordCount() > MaxItemsPerPage)
        return PageWhere(pageNo) +
               QStringLiteral("%1 items, at most %2").arg(page.RecordCount()).arg(MaxItemsPerPage);
    ReportPage::ItemReader reader(page);
    ReportPage::ItemView item;
    for (quint32 itemNo = 1; reader.Next(item); ++itemNo) {
        qsizetype units = 0;
        if (item.ItemKind == PageItem::Kind::Text && !Wtf8::Validate(item.Utf8, units))
            return ItemWhere(pageNo, itemNo) + QStringLiteral("text is not well formed");
        if (auto reason = CheckItem(pageNo, itemNo, item.ItemKind, item.Rect, item.FontIndex, units,
                                    page.Fonts.size()))
            return reason;
    }
    if (*reader.Error() != '\0')
        return PageWhere(pageNo) + QString::fromLatin1(reader.Error());
    for (const double value : page.Values()) {
        if (!IsCoordinate(value))
            return PageWhere(pageNo) + QStringLiteral("coordinate not finite or out of range");
    }
    out.U8(MarkerPage);
    out.F64(page.PaperSize.width());
    out.F64(page.PaperSize.height());
    if (auto reason = EncodeFonts(pageNo, page, out, distinct))
        return reason;
    out.U32(static_cast<quint32>(page.Colours().size()));
    for (const QRgb colour : page.Colours())
        out.U32(colour);
    out.U32(static_cast<quint32>(page.Values().size()));
    for (const double value : page.Values())
        out.F64(value);
    out.U32(static_cast<quint32>(page.RecordCount()));
    out.U32(static_cast<quint32>(page.Records().size()));
    out.Raw(page.Records().data(), qsizetype(page.Records().size()));
    return std::nullopt;
}

// --- reading --------------------------------------------------------------------------------

// Reads little-endian fields from a byte range; a read that does not fit fails and consumes
// nothing.
class ByteReader {
public:
    explicit ByteReader(QByteArrayView bytes) : bytes(bytes) {}

    qsizetype Offset() const { return offset; }
    qsizetype Remaining() const { return bytes.size() - offset; }

    bool Read(quint8& value) { return ReadLittleEndian(value); }
    bool Read(quint16& value) { return ReadLittleEndian(value); }
    bool Read(quint32& value) { return ReadLittleEndian(value); }
    bool Read(double& value) {
        quint64 raw = 0;
        if (!ReadLittleEndian(raw))
            return false;
        value = std::bit_cast<double>(raw);
        return true;
    }
    bool ReadRaw(qsizetype size, QByteArrayView& raw) {
        if (size < 0 || size > Remaining())
            return false;
        raw = bytes.sliced(offset, size);
        offset += size;
        return true;
    }

private:
    template <typename T> bool ReadLittleEndian(T& value) {
        if (Remaining() < qsizetype(sizeof(T)))
            return false;
        value = qFromLittleEndian<T>(bytes.data() + offset);
        offset += sizeof(T);
        return true;
    }

    QByteArrayView bytes;
    qsizetype offset = 0;
};

// Decodes a whole file. Every Read... function returns false after recording the first reason
// the input is refused; nothing it built is handed out then.
class PageDecoder {
public:
    explicit PageDecoder(QByteArrayView bytes) : whole(bytes), in(bytes) {}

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

    template <typename T> bool Read(T& value) { return in.Read(value) || Truncated(); }
    bool CheckCount(quint32 count, quint32 limit, qint64 minBytesEach, const QString& what);

    bool Fail(QString reason) {
        failure = std::move(reason);
        return false;
    }
    bool Damaged(const QString& reason) { return Fail(QStringLiteral("damaged: ") + reason); }
    bool Truncated() { return Fail(QStringLiteral("truncated at byte %1").arg(whole.size())); }

    QByteArrayView whole;
    ByteReader in;
    QHash<QByteArray, QFont> fontsByRecord; // equal records share one QFont across all pages
    QString failure;
};

std::variant<PageList, QString> PageDecoder::Decode() {
    quint32 version = 0;
    if (!ReadVersion(version))
        return failure;
    PageList pages;
    if (!(version == Version1 ? ReadPages1(pages) : ReadPages2(pages)) || !ReadChecksum())
        return failure;
    return pages;
}

bool PageDecoder::ReadVersion(quint32& version) {
    if (whole.isEmpty())
        return Fail(QStringLiteral("empty file"));
    const QByteArrayView head = whole.first(std::min(whole.size(), Magic.size()));
    if (!Magic.startsWith(head))
        return Fail(QStringLiteral("not a tarn page file"));
    QByteArrayView magic;
    if (!in.ReadRaw(Magic.size(), magic))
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
    if (pageCount == 0)
        return Damaged(QStringLiteral("no pages"));
    if (!CheckCount(pageCount, MaxPages, MinPageBytes, QStringLiteral("page count")))
        return false;
    pages.reserve(pageCount);
    for (quint32 pageNo = 1; pageNo <= pageCount; ++pageNo) {
        auto page = std::make_shared<ReportPage>();
        if (!ReadPage(pageNo, *page))
            return false;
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
        if (pages.size() == MaxPages)
            return Fail(QStringLiteral("too large: more than %1 pages").arg(MaxPages));
        auto page = std::make_shared<ReportPage>();
        if (!ReadPage2(static_cast<quint32>(pages.size() + 1), *page))
            return false;
        pages.push_back(std::move(page));
    }
    quint32 pageCount = 0;
    if (!Read(pageCount))
        return false;
    if (pages.empty())
        return Damaged(QStringLiteral("no pages"));
    if (pageCount != pages.size())
        return Damaged(QStringLiteral("the end says %1 pages, the file holds %2")
                           .arg(pageCount)
                           .arg(pages.size()));
    return true;
}

bool PageDecoder::CheckCount(quint32 count, quint32 limit, qint64 minBytesEach,
                             const QString& what) {
    if (count > limit)
        return Fail(QStringLiteral("too large: %1 %2, at most %3").arg(what).arg(count).arg(limit));
    const qint64 needed = qint64(count) * minBytesEach;
    if (needed > in.Remaining())
        return Fail(QStringLiteral("truncated: %1 %2 needs at least %3 bytes, %4 remain")
                        .arg(what)
                        .arg(count)
                        .arg(needed)
                        .arg(in.Remaining()));
    return true;
}

bool PageDecoder::ReadPage(quint32 pageNo, ReportPage& page) {
    double width = 0;
    double height = 0;
    if (!Read(width) || !Read(height))
        return false;
    if (!IsPaperExtent(width) || !IsPaperExtent(height))
        return Damaged(PageWhere(pageNo) + QStringLiteral("paper size out of range"));
    page.PaperSize = QSizeF(width, height);
    if (!ReadFonts(pageNo, page))
        return false;

    quint32 itemCount = 0;
    if (!Read(itemCount) ||
        !CheckCount(itemCount, MaxItemsPerPage, MinItemBytes, PageWhere(pageNo) + "item count"))
        return false;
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

    ReportPage::Encoded drawing;
    quint32 colourCount = 0;
    if (!Read(colourCount) ||
        !CheckCount(colourCount, MaxColoursPerPage, 4, PageWhere(pageNo) + "colour count"))
        return false;
    drawing.Colours.resize(colourCount);
    for (QRgb& colour : drawing.Colours)
        Read(colour);
    quint32 valueCount = 0;
    if (!Read(valueCount) ||
        !CheckCount(valueCount, MaxValuesPerPage, 8, PageWhere(pageNo) + "value count"))
        return false;
    drawing.Values.resize(valueCount);
    for (quint32 v = 0; v < valueCount; ++v) {
        Read(drawing.Values[v]);
        if (!IsCoordinate(drawing.Values[v]))
            return Damaged(PageWhere(pageNo) +
                           QStringLiteral("value %1 not finite or out of range").arg(v + 1));
    }
    quint32 recordCount = 0;
    quint32 drawingBytes = 0;
    if (!Read(recordCount) ||
        !CheckCount(recordCount, MaxItemsPerPage, MinRecordBytes, PageWhere(pageNo) + "item count"))
        return false;
    if (!Read(drawingBytes) ||
        !CheckCount(drawingBytes, MaxFileBytes, 1, PageWhere(pageNo) + "drawing length"))
        return false;
    QByteArrayView records;
    in.ReadRaw(drawingBytes, records);
    drawing.Records.assign(records.begin(), records.end());
    drawing.RecordCount = recordCount;
    page.AdoptEncoded(std::move(drawing));
    std::size_t items = 0;
    if (!CheckDrawing(pageNo, page, recordCount, items))
        return false;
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
        if (!IsRect(item.Rect))
            return Damaged(where + QStringLiteral("coordinate not finite or out of range"));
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
        if (units > MaxTextUnits)
            return Fail(QStringLiteral("too large: ") + where +
                        QStringLiteral("text longer than %1 UTF-16 code units").arg(MaxTextUnits));
    }
    if (*reader.Error() != '\0')
        return Damaged(ItemWhere(pageNo, static_cast<quint32>(reader.Records() + 1)) +
                       QString::fromLatin1(reader.Error()));
    if (reader.Records() != recordCount)
        return Damaged(
            PageWhere(pageNo) +
            QStringLiteral("%1 items, the page says %2").arg(reader.Records()).arg(recordCount));
    return true;
}

bool PageDecoder::ReadFont(quint32 pageNo, quint32 fontNo, QFont& font) {
    const qsizetype start = in.Offset();
    const QString where = FontWhere(pageNo, fontNo);
    quint32 familyBytes = 0;
    QByteArrayView familyUtf8;
    if (!Read(familyBytes) || !CheckCount(familyBytes, MaxFamilyBytes, 1, where + "family length"))
        return false;
    if (!in.ReadRaw(familyBytes, familyUtf8))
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
    const QByteArray record = whole.sliced(start, in.Offset() - start).toByteArray();
    if (const auto known = fontsByRecord.constFind(record); known != fontsByRecord.cend()) {
        font = *known;
        return true;
    }
    if (fontsByRecord.size() >= MaxDistinctFonts)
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
    fontsByRecord.insert(record, font);
    return true;
}

bool PageDecoder::ReadItem(quint32 pageNo, quint32 itemNo, ReportPage& page) {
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
    if (!Read(units) || !CheckCount(units, MaxTextUnits, 2, where + "text length"))
        return false;
    if (!in.ReadRaw(2 * qsizetype(units), utf16))
        return Truncated();
    // Code units are copied as they are, unpaired surrogates included, so every text round-trips.
    QString text(units, Qt::Uninitialized);
    qFromLittleEndian<quint16>(utf16.data(), units, text.data());
    page.AddText(rect, *alignment, fontIndex, colour, text);
    return true;
}

bool PageDecoder::ReadChecksum() {
    const qsizetype covered = in.Offset();
    quint32 stored = 0;
    if (!Read(stored))
        return false;
    if (in.Remaining() > 0)
        return Damaged(QStringLiteral("%1 bytes after the end of the data").arg(in.Remaining()));
    if (stored != Crc32(whole.first(covered)))
        return Damaged(QStringLiteral("checksum mismatch"));
    return true;
}

// --- files ----------------------------------------------------------------------------------

QString LoadMessage(const QString& name, const QString& reason) {
    return QStringLiteral("Cannot load \"%1\": %2").arg(QDir::toNativeSeparators(name), reason);
}

// Reads up to the size limit. Devices without a size (pipes, character devices) are read in
// chunks, so an endless one ends at the limit rather than exhausting memory.
std::variant<QByteArray, QString> ReadWholeFile(QFile& file) {
    constexpr qsizetype ChunkBytes = 1024 * 1024;
    if (file.size() > MaxFileBytes)
        return FileTooLargeReason();
    QByteArray bytes;
    bytes.reserve(file.size() + 1);
    for (;;) {
        const qsizetype filled = bytes.size();
        bytes.resize(filled + ChunkBytes);
        const qint64 got = file.read(bytes.data() + filled, ChunkBytes);
        if (got < 0)
            return file.errorString();
        bytes.resize(filled + got);
        if (bytes.size() > MaxFileBytes)
            return FileTooLargeReason();
        if (got == 0)
            return bytes;
    }
}

} // namespace

QString PageFile::SaveMessage(const QString& name, const QString& reason) {
    return QStringLiteral("Cannot save \"%1\": %2").arg(QDir::toNativeSeparators(name), reason);
}

struct PageFile::StreamEncoder::State {
    DistinctFonts Fonts;
    quint32 Crc = 0;
    qint64 Bytes = 0;
    quint32 Pages = 0;
    bool Refused = false;

    QByteArray Count(QByteArray bytes) {
        Crc = Crc32(bytes, Crc);
        Bytes += bytes.size();
        return bytes;
    }
};

PageFile::StreamEncoder::StreamEncoder() : State_(std::make_unique<State>()) {}
PageFile::StreamEncoder::~StreamEncoder() = default;

QByteArray PageFile::StreamEncoder::Header() {
    ByteWriter out;
    out.Raw(Magic);
    out.U32(Version2);
    return State_->Count(out.Take());
}

std::optional<QString> PageFile::StreamEncoder::Page(const ReportPage* page, QByteArray& record) {
    State& state = *State_;
    const auto refuse = [&state](QString reason) {
        state.Refused = true;
        return std::optional<QString>(std::move(reason));
    };
    if (state.Refused)
        return QStringLiteral("an earlier page was refused");
    const quint32 pageNo = state.Pages + 1;
    if (pageNo > MaxPages)
        return refuse(QStringLiteral("too large: more than %1 pages").arg(MaxPages));
    if (!page)
        return refuse(PageWhere(pageNo) + QStringLiteral("missing"));
    ByteWriter out;
    if (auto reason = EncodePage2(pageNo, *page, out, state.Fonts))
        return refuse(*reason);
    if (state.Bytes + out.Size() + EndBytes > MaxFileBytes)
        return refuse(FileTooLargeReason());
    ++state.Pages;
    record = state.Count(out.Take());
    return std::nullopt;
}

std::optional<QString> PageFile::StreamEncoder::End(QByteArray& end) {
    State& state = *State_;
    if (state.Refused)
        return QStringLiteral("an earlier page was refused");
    if (state.Pages == 0)
        return QStringLiteral("no pages to save");
    ByteWriter out;
    out.U8(MarkerEnd);
    out.U32(state.Pages);
    end = state.Count(out.Take());
    ByteWriter checksum;
    checksum.U32(state.Crc);
    end += checksum.Take();
    return std::nullopt;
}

PageFile::SaveResult PageFile::Save(const QString& path, const PageList& pages) {
    PageEncoder encoder;
    if (const std::optional<QString> reason = encoder.Encode(pages))
        return {SaveMessage(path, *reason)};
    const QByteArray bytes = encoder.Take();

    // QSaveFile writes a temporary file beside the target and renames it over the target only on
    // commit, so a failure at any step leaves the target as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {SaveMessage(path, file.errorString())};
    // QSaveFile::commit() ignores a failure of its own final flush and renames the truncated file
    // into place (Qt 6.4), so the buffer is flushed, and checked, first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {SaveMessage(path, reason)};
    }
    if (!file.commit())
        return {SaveMessage(path, file.errorString())};
    return {};
}

PageFile::LoadResult PageFile::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, LoadMessage(path, file.errorString())};
    std::variant<QByteArray, QString> read = ReadWholeFile(file);
    if (const auto* reason = std::get_if<QString>(&read))
        return {{}, LoadMessage(path, *reason)};
    return LoadFromBytes(std::get<QByteArray>(read), path);
}

PageFile::LoadResult PageFile::LoadFromBytes(QByteArrayView bytes, const QString& sourceName) {
    if (bytes.size() > MaxFileBytes)
        return {{}, LoadMessage(sourceName, FileTooLargeReason())};
    std::variant<PageList, QString> decoded = PageDecoder(bytes).Decode();
    if (const auto* reason = std::get_if<QString>(&decoded))
        return {{}, LoadMessage(sourceName, *reason)};
    return {std::move(std::get<PageList>(decoded)), {}};
}
