/*
 * Turns report pages into version 2 page-file bytes and first applies every check the reader
 * makes. EncodePage runs CheckDrawing over the paper, items and values. It then emits the page
 * marker, the paper size, the fonts, the colours, the values and the raw drawing records. State
 * holds what spans pages: the running CRC and byte count of all bytes handed out, the page count
 * and the distinct font records. Header therefore comes first and End last. A refused page latches
 * Refused, after which Page and End give only EarlierRefusal.
 */
#include "PageFileWriter.h"

#include "PageFileFormat.h"
#include "Wtf8.h"

#include <QSet>

using namespace PageFileFormat;

namespace {

// The font record, or the reason the font cannot be written.
std::optional<QString> FontRecord(quint32 pageNo, quint32 fontNo, const QFont& font,
                                  QByteArray& record) {
    // The family length is measured in UTF-8 bytes, the unit in which the record's length prefix
    // counts.
    const QByteArray family = font.family().toUtf8();
    if (family.size() > MaxFamilyBytes)
        return FontWhere(pageNo, fontNo) +
               QStringLiteral("family name longer than %1 bytes").arg(MaxFamilyBytes);
    // A font sized in pixels reports no point size (-1): the page would not print the same.
    if (!IsPointSize(font.pointSizeF()))
        return FontWhere(pageNo, fontNo) + QStringLiteral("point size out of range");
    if (!IsWeight(font.weight()))
        return FontWhere(pageNo, fontNo) + QStringLiteral("weight out of range");
    // Only bits within KnownFontFlags are ever set.
    const quint8 flags = (font.italic() ? FontItalic : 0) | (font.underline() ? FontUnderline : 0) |
                         (font.strikeOut() ? FontStrikeOut : 0);
    // The record is built from empty, so its bytes serve both as the output and as the key that
    // DistinctFonts compares.
    record.clear();
    AppendNumber(record, static_cast<quint32>(family.size()));
    record += family;
    AppendNumber(record, font.pointSizeF());
    AppendNumber(record, static_cast<quint16>(font.weight()));
    AppendNumber(record, flags);
    return std::nullopt;
}

// The fonts of the pages written so far: the reader's limit counts distinct font records.
class DistinctFonts {
public:
    // Identical record bytes count once, so one font used on many pages adds nothing. For example,
    // 4096 distinct fonts pass and the 4097th is refused.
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

std::optional<QString> EncodeFonts(quint32 pageNo, const ReportPage& page, QByteArray& out,
                                   DistinctFonts& distinct) {
    if (page.Fonts.size() > MaxFontsPerPage)
        return PageWhere(pageNo) +
               QStringLiteral("%1 fonts, at most %2").arg(page.Fonts.size()).arg(MaxFontsPerPage);
    AppendNumber(out, static_cast<quint32>(page.Fonts.size()));
    // In messages fonts are numbered from 1, while an item's FontIndex is zero-based.
    for (std::size_t f = 0; f < page.Fonts.size(); ++f) {
        QByteArray record;
        if (auto reason = FontRecord(pageNo, static_cast<quint32>(f + 1), page.Fonts[f], record))
            return reason;
        out += record;
        // The font is already appended to out when this check refuses it. Page then discards out,
        // so those bytes never reach the caller.
        if (auto reason = distinct.Add(std::move(record)))
            return reason;
    }
    return std::nullopt;
}

// The reader's checks of an item; the text is given as its length in UTF-16 code units.
std::optional<QString> CheckItem(quint32 pageNo, quint32 itemNo, const ReportPage::ItemView& item,
                                 qsizetype textUnits, std::size_t fontCount) {
    if (!IsRect(item.Rect))
        return ItemWhere(pageNo, itemNo) + QStringLiteral("coordinate not finite or out of range");
    // A fill carries no font and no text, so only its rectangle is checked.
    if (item.ItemKind == PageItem::Kind::Fill)
        return std::nullopt;
    if (item.FontIndex >= fontCount)
        return ItemWhere(pageNo, itemNo) +
               QStringLiteral("font index %1 outside the page's %2 fonts")
                   .arg(item.FontIndex)
                   .arg(fontCount);
    if (textUnits > MaxTextUnits)
        return ItemWhere(pageNo, itemNo) +
               QStringLiteral("text longer than %1 UTF-16 code units").arg(MaxTextUnits);
    return std::nullopt;
}

// Reads the page's drawing as the reader will, and gives the first rule it breaks.
std::optional<QString> CheckDrawing(quint32 pageNo, const ReportPage& page) {
    if (!IsPaperExtent(page.PaperSize.width()) || !IsPaperExtent(page.PaperSize.height()))
        return PageWhere(pageNo) + QStringLiteral("paper size out of range");
    // The count is checked before the walk, so an oversized page is refused without decoding each
    // item.
    if (page.RecordCount() > MaxItemsPerPage)
        return PageWhere(pageNo) +
               QStringLiteral("%1 items, at most %2").arg(page.RecordCount()).arg(MaxItemsPerPage);
    ReportPage::ItemReader reader(page);
    ReportPage::ItemView item;
    for (quint32 itemNo = 1; reader.Next(item); ++itemNo) {
        qsizetype units = 0;
        // Validate also yields the text's length in UTF-16 code units, the unit in which
        // MaxTextUnits is given.
        if (item.ItemKind == PageItem::Kind::Text && !Wtf8::Validate(item.Utf8, units))
            return ItemWhere(pageNo, itemNo) + QStringLiteral("text is not well formed");
        if (auto reason = CheckItem(pageNo, itemNo, item, units, page.Fonts.size()))
            return reason;
    }
    // A non-empty error after the loop means the records could not be decoded to their end. It is
    // reported for the page, not for an item.
    if (*reader.Error() != '\0')
        return PageWhere(pageNo) + QString::fromLatin1(reader.Error());
    // Every stored value is checked, not only those an item used, because EncodePage writes all of
    // them.
    for (const double value : page.Values()) {
        if (!IsCoordinate(value))
            return PageWhere(pageNo) + QStringLiteral("coordinate not finite or out of range");
    }
    return std::nullopt;
}

// One page record: the page's drawing as it stands in memory, after the checks that the reader
// makes.
std::optional<QString> EncodePage(quint32 pageNo, const ReportPage& page, QByteArray& out,
                                  DistinctFonts& distinct) {
    if (auto reason = CheckDrawing(pageNo, page))
        return reason;
    AppendNumber(out, MarkerPage);
    AppendNumber(out, page.PaperSize.width());
    AppendNumber(out, page.PaperSize.height());
    if (auto reason = EncodeFonts(pageNo, page, out, distinct))
        return reason;
    AppendNumber(out, static_cast<quint32>(page.Colours().size()));
    for (const QRgb colour : page.Colours())
        AppendNumber(out, static_cast<quint32>(colour));
    AppendNumber(out, static_cast<quint32>(page.Values().size()));
    for (const double value : page.Values())
        AppendNumber(out, value);
    // The item count and the byte length of the records come before the records, which are copied
    // as they stand in memory.
    AppendNumber(out, static_cast<quint32>(page.RecordCount()));
    AppendNumber(out, static_cast<quint32>(page.Records().size()));
    out.append(reinterpret_cast<const char*>(page.Records().data()),
               qsizetype(page.Records().size()));
    return std::nullopt;
}

QString EarlierRefusal() {
    return QStringLiteral("an earlier page was refused");
}

} // namespace

struct PageFileWriter::State {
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

PageFileWriter::PageFileWriter() : State_(std::make_unique<State>()) {}
PageFileWriter::~PageFileWriter() = default;

QByteArray PageFileWriter::Header() {
    QByteArray header = Magic.toByteArray();
    AppendNumber(header, Version2);
    return State_->Count(std::move(header));
}

std::optional<QString> PageFileWriter::Page(const ReportPage* page, QByteArray& record) {
    State& state = *State_;
    // Each refusal latches the writer: the file can no longer be completed, and later calls only
    // report an earlier refusal.
    const auto refuse = [&state](QString reason) {
        state.Refused = true;
        return std::optional<QString>(std::move(reason));
    };
    if (state.Refused)
        return EarlierRefusal();
    const quint32 pageNo = state.Pages + 1;
    // pageNo is the number this page would get. With 100000 pages accepted, the next one is 100001
    // and is refused.
    if (pageNo > MaxPages)
        return refuse(QStringLiteral("too large: more than %1 pages").arg(MaxPages));
    if (!page)
        return refuse(PageWhere(pageNo) + QStringLiteral("missing"));
    QByteArray out;
    if (auto reason = EncodePage(pageNo, *page, out, state.Fonts))
        return refuse(*reason);
    // EndBytes is reserved now, so the end record always fits after the last accepted page. For
    // example, with 12 header bytes, a record is accepted only if 12 + size + 9 stays within
    // MaxFileBytes.
    if (state.Bytes + out.size() + EndBytes > MaxFileBytes)
        return refuse(FileTooLargeReason());
    // The counters advance only for an accepted page, so Bytes and Crc cover exactly the bytes
    // handed out.
    ++state.Pages;
    record = state.Count(std::move(out));
    return std::nullopt;
}

std::optional<QString> PageFileWriter::End(QByteArray& end) {
    State& state = *State_;
    if (state.Refused)
        return EarlierRefusal();
    // An empty file is refused without latching, so pages may still be added and End called again.
    if (state.Pages == 0)
        return QStringLiteral("no pages to save");
    QByteArray out;
    AppendNumber(out, MarkerEnd);
    AppendNumber(out, state.Pages);
    // The marker and the count enter the checksum, and the CRC is appended after Count. It
    // therefore covers every byte before it but not itself.
    end = state.Count(std::move(out));
    AppendNumber(end, state.Crc);
    return std::nullopt;
}
