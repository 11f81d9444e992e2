/*
 * Provides the page-file helpers that the writer and the reader share. It turns version 1's record
 * codes into ReportPage enumerators, checks each field against its range, builds the message
 * prefixes that name a page, font or item, and computes a table-driven CRC-32. Nothing here keeps
 * state: the CRC table is built at compile time, so Crc32 needs no setup.
 */
#include "PageFileFormat.h"

#include <array>
#include <cmath>

namespace PageFileFormat {

namespace {

// Entry n is n shifted right through eight rounds, with the polynomial XORed in whenever a set low
// bit drops out.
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

} // namespace

// Unknown codes give nullopt, so a reader can refuse the record instead of casting an arbitrary
// byte into the enum.
std::optional<PageItem::Kind> KindFromCode(quint8 code) {
    switch (code) {
    case KindFill:
        return PageItem::Kind::Fill;
    case KindText:
        return PageItem::Kind::Text;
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

// Any comparison with NaN is false, so NaN fails here without an isfinite check, and infinity
// fails the upper bound.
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

// The inversion before and after makes the checksum chainable: Crc32(b, Crc32(a)) equals the
// checksum of a followed by b. This lets the writer checksum the file one record at a time.
quint32 Crc32(QByteArrayView bytes, quint32 earlier) {
    quint32 crc = earlier ^ 0xFFFFFFFFu;
    for (char byte : bytes)
        crc = Crc32Table[(crc ^ static_cast<quint8>(byte)) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

} // namespace PageFileFormat
