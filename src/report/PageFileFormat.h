#pragma once

#include "ReportPage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QRectF>
#include <QString>
#include <QtEndian>

#include <bit>
#include <optional>
#include <type_traits>

// The rules of tarn's page file (docs/page-file-format.md) that its writer and its reader share:
// the fixed values, the record codes, the limits, the field checks, the messages that name a
// place in the file, the checksum and the encoding of numbers. Version 1 has the page count up
// front and plain records; version 2 streams pages of compact drawings and ends with the count.
namespace PageFileFormat {

inline constexpr QByteArrayView Magic("TARNPAGE");
inline constexpr quint32 Version1 = 1;
inline constexpr quint32 Version2 = 2;

inline constexpr qint64 MaxFileBytes = 256 * 1024 * 1024;
inline constexpr quint32 MaxPages = 100'000;
inline constexpr quint32 MaxFontsPerPage = 256;
inline constexpr qsizetype MaxDistinctFonts = 4096;
inline constexpr quint32 MaxItemsPerPage = 1'000'000;
inline constexpr quint32 MaxFamilyBytes = 1024;
inline constexpr quint32 MaxTextUnits = 65'536;
inline constexpr double MaxPaperExtent = 100'000; // 10 m in tenths of a millimetre
inline constexpr double MaxCoordinate = 1'000'000;
inline constexpr double MaxPointSize = 1000;
inline constexpr quint32 MaxColoursPerPage = 2'000'000;
inline constexpr quint32 MaxValuesPerPage = 4'000'000;
inline constexpr int MinWeight = 1;
inline constexpr int MaxWeight = 1000;

// The smallest encoding of each record. A count is checked against them before it sizes an
// allocation, so memory stays proportional to the input's length.
inline constexpr qint64 MinPageBytes = 2 * 8 + 4 + 4;
inline constexpr qint64 MinFontBytes = 4 + 8 + 2 + 1;
inline constexpr qint64 MinItemBytes = 1 + 4 * 8 + 4;
inline constexpr qint64 MinColourBytes = 4;
inline constexpr qint64 MinValueBytes = 8;
// Version 2: a fill record of one-byte numbers.
inline constexpr qint64 MinRecordBytes = 1 + 1 + 4;
inline constexpr qint64 EndBytes = 1 + 4 + 4;
inline constexpr quint8 MarkerEnd = 0;
inline constexpr quint8 MarkerPage = 1;

// Version 1's record codes belong to the format, not to the enumerators of ReportPage.h, whose
// order may change without changing a file.
inline constexpr quint8 KindFill = 0;
inline constexpr quint8 KindText = 1;
inline constexpr quint8 AlignLeft = 0;
inline constexpr quint8 AlignRight = 1;
inline constexpr quint8 AlignCenter = 2;
inline constexpr quint8 FontItalic = 0x01;
inline constexpr quint8 FontUnderline = 0x02;
inline constexpr quint8 FontStrikeOut = 0x04;
inline constexpr quint8 KnownFontFlags = FontItalic | FontUnderline | FontStrikeOut;

std::optional<PageItem::Kind> KindFromCode(quint8 code);
std::optional<TextAlignment> AlignmentFromCode(quint8 code);

bool IsPaperExtent(double value);
bool IsCoordinate(double value);
bool IsPointSize(double value);
bool IsWeight(int value);
bool IsRect(const QRectF& rect);

// "page 1: ", "page 1, font 2: ", "page 1, item 3: ": where a reason points.
QString PageWhere(quint32 page);
QString FontWhere(quint32 page, quint32 font);
QString ItemWhere(quint32 page, quint32 item);
QString TooManyFontsReason();
QString FileTooLargeReason();

// The CRC-32 of zlib and PNG (reflected polynomial 0xEDB88320), so that any tool can check a
// file; continues the checksum of earlier bytes (0 for none) over more bytes.
quint32 Crc32(QByteArrayView bytes, quint32 earlier = 0);

// Numbers are little-endian and keep their bits: u8, u16, u32, and f64 as the 8 bytes of its
// IEEE 754 value, so every value written reads back exactly, -0.0 included.
template <typename T> void AppendNumber(QByteArray& bytes, T value) {
    if constexpr (std::is_same_v<T, double>) {
        AppendNumber(bytes, std::bit_cast<quint64>(value));
    } else {
        char raw[sizeof(T)];
        qToLittleEndian(value, raw);
        bytes.append(raw, sizeof(T));
    }
}

// Reads a number at offset and moves past it; false, leaving both as they were, when it does
// not fit in the bytes.
template <typename T> bool ReadNumber(QByteArrayView bytes, qsizetype& offset, T& value) {
    if (bytes.size() - offset < qsizetype(sizeof(T)))
        return false;
    if constexpr (std::is_same_v<T, double>)
        value = std::bit_cast<double>(qFromLittleEndian<quint64>(bytes.data() + offset));
    else
        value = qFromLittleEndian<T>(bytes.data() + offset);
    offset += sizeof(T);
    return true;
}

} // namespace PageFileFormat
