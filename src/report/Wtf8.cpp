/*
 * Converts between QString's UTF-16 and WTF-8, which is UTF-8 that also encodes a lone surrogate
 * as three bytes, so any QString round-trips. EncodedSize gives the exact byte count that Encode
 * then writes, letting a caller size its buffer first. Both join a high surrogate and a following
 * low one into a four-byte sequence. Decode turns each sequence that ReadCodePoint accepts into
 * one or two code units, and replaces every other byte with U+FFFD. Validate refuses such bytes
 * and a separately encoded high-then-low surrogate pair, and counts the UTF-16 units that decoding
 * will give.
 */
#include "Wtf8.h"

namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// One code point (or lone surrogate) read from well-formed bytes, with its length in bytes.
struct CodePoint {
    char32_t Value = 0;
    int Bytes = 0; // 0: not well formed
};

CodePoint ReadCodePoint(const unsigned char* at, qsizetype remaining) {
    const unsigned char lead = at[0];
    // ASCII is one byte and needs no further checks.
    if (lead < 0x80)
        return {lead, 1};
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only values beyond
    // 0x10FFFF, so those leads are refused here.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return {};
    }
    // A sequence cut short by the end of the bytes is not well formed.
    if (remaining < length)
        return {};
    for (int i = 1; i < length; ++i) {
        if (!IsContinuation(at[i]))
            return {};
        value = (value << 6) | (at[i] & 0x3F);
    }
    // Overlong forms fall below the minimum: E0 80 80 gives 0, which is under 0x800. Surrogate
    // values D800 to DFFF pass, as WTF-8 needs.
    if (value < minimum || value > 0x10FFFF)
        return {};
    return {value, length};
}

} // namespace

namespace Wtf8 {

std::size_t EncodedSize(QStringView text) {
    std::size_t size = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text[i].unicode();
        // One byte below 0x80, two below 0x800, four for a joined pair, and three for anything
        // else, a lone surrogate included.
        if (unit < 0x80) {
            size += 1;
        } else if (unit < 0x800) {
            size += 2;
        } else if (IsHighSurrogate(unit) && i + 1 < n && IsLowSurrogate(text[i + 1].unicode())) {
            size += 4;
            ++i;
        } else {
            size += 3;
        }
    }
    return size;
}

char* Encode(QStringView text, char* out) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
        } else if (unit < 0x800) {
            *out++ = static_cast<char>(0xC0 | (unit >> 6));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        } else if (IsHighSurrogate(unit) && i + 1 < n && IsLowSurrogate(text[i + 1].unicode())) {
            // U+1F600 is the pair D83D DE00: 0x10000 + (0x3D << 10) + 0x200 gives 0x1F600.
            const char32_t value =
                0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1].unicode() - 0xDC00);
            *out++ = static_cast<char>(0xF0 | (value >> 18));
            *out++ = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (value & 0x3F));
            ++i;
        } else {
            *out++ = static_cast<char>(0xE0 | (unit >> 12));
            *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

void Decode(QByteArrayView bytes, QString& out) {
    out.resize(bytes.size()); // never more code units than bytes
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    char16_t* const begin = to;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    while (at < end) {
        if (*at < 0x80) {
            *to++ = *at++;
            continue;
        }
        const CodePoint point = ReadCodePoint(at, end - at);
        // A bad lead or sequence costs one byte and one U+FFFD, and decoding resumes at the next
        // byte.
        if (point.Bytes == 0) {
            *to++ = 0xFFFD;
            ++at;
            continue;
        }
        at += point.Bytes;
        // Code points above the Basic Multilingual Plane are split back into a surrogate pair: two
        // units from four bytes.
        if (point.Value >= 0x10000) {
            *to++ = static_cast<char16_t>(0xD800 + ((point.Value - 0x10000) >> 10));
            *to++ = static_cast<char16_t>(0xDC00 + ((point.Value - 0x10000) & 0x3FF));
        } else {
            *to++ = static_cast<char16_t>(point.Value);
        }
    }
    // Shrinks to the units actually written, since multibyte sequences give fewer units than
    // bytes.
    out.resize(to - begin);
}

QString Decode(QByteArrayView bytes) {
    QString text;
    Decode(bytes, text);
    return text;
}

bool Validate(QByteArrayView bytes, qsizetype& units) {
    units = 0;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    bool afterHighSurrogate = false;
    while (at < end) {
        const CodePoint point = ReadCodePoint(at, end - at);
        if (point.Bytes == 0)
            return false;
        const bool low = point.Value >= 0xDC00 && point.Value <= 0xDFFF;
        // Encode would have joined these two into four bytes, so a separately encoded pair is
        // refused.
        if (afterHighSurrogate && low)
            return false;
        afterHighSurrogate = point.Value >= 0xD800 && point.Value <= 0xDBFF;
        // Counts the UTF-16 units Decode will produce: two for code points from 0x10000 up, one
        // for the rest.
        units += point.Value >= 0x10000 ? 2 : 1;
        at += point.Bytes;
    }
    return true;
}

} // namespace Wtf8
