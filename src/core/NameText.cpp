/*
 * Encodes raw name bytes for the writers. SequenceLength finds, from a lead byte, how long a
 * well-formed UTF-8 sequence is; IsValidUtf8 and ReplaceInvalidUtf8 walk the input with it.
 * AppendJsonName writes the repaired name and, only when repair changed it, a second key with the
 * raw bytes in hex. JSON strings are copied in runs between the bytes that need escaping, and CSV
 * fields are quoted only when they hold a separator, a quote or a line break.
 */
#include "NameText.h"

#include <cstddef>

namespace NameText {
namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";
constexpr char HexDigits[] = "0123456789abcdef";

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// The length of the well-formed sequence that starts at `at`, or 0. The ranges of the second byte
// are what exclude overlong forms, surrogates and values above U+10FFFF.
std::size_t SequenceLength(std::string_view bytes, std::size_t at) {
    // Reads relative to `at`; byte(1) and later are read only after the length check below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are not leads: they would start only overlong two-byte forms.
    if (InRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (InRange(lead, 0xE0, 0xEF)) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        // E0 needs a second byte of A0 to BF and ED one of 80 to 9F, so "ED A0 80" is rejected.
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (InRange(lead, 0xF0, 0xF4)) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        // F4 needs a second byte of 80 to 8F, so "F4 90 80 80" is rejected.
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A truncated sequence fails here: "E2 82" at the end leaves 2 bytes where 3 are needed.
    if (bytes.size() - at < length || !InRange(byte(1), low, high))
        return 0;
    // Every byte after the second must be a plain continuation byte, 80 to BF.
    for (std::size_t i = 2; i < length; ++i) {
        if (!InRange(byte(i), 0x80, 0xBF))
            return 0;
    }
    return length;
}

void AppendHexByte(std::string& out, unsigned char byte) {
    // For example 0x1F writes "1" then "f".
    out += HexDigits[byte >> 4];
    out += HexDigits[byte & 0xF];
}

bool NeedsJsonEscape(unsigned char byte) {
    return byte < 0x20 || byte == '"' || byte == '\\';
}

// The escape of a byte for which NeedsJsonEscape holds.
void AppendJsonEscape(std::string& out, unsigned char byte) {
    switch (byte) {
    case '"':
        out.append("\\\"");
        break;
    case '\\':
        out.append("\\\\");
        break;
    case '\n':
        out.append("\\n");
        break;
    case '\r':
        out.append("\\r");
        break;
    case '\t':
        out.append("\\t");
        break;
    default:
        out.append("\\u00");
        AppendHexByte(out, byte);
    }
}

} // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = SequenceLength(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string ReplaceInvalidUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        // An invalid byte gets one replacement and the walk resumes at the next byte, so a
        // truncated "E2 82" gives two replacements.
        if (const std::size_t length = SequenceLength(bytes, at)) {
            text.append(bytes.substr(at, length));
            at += length;
        } else {
            text.append(Replacement);
            ++at;
        }
    }
    return text;
}

std::string ToHex(std::string_view bytes) {
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const char c : bytes)
        AppendHexByte(hex, static_cast<unsigned char>(c));
    return hex;
}

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t plain = 0; // the start of the run of bytes not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!NeedsJsonEscape(byte))
            continue;
        // Copies the untouched run before this byte in one append, then skips the byte itself.
        out.append(text.substr(plain, i - plain));
        plain = i + 1;
        AppendJsonEscape(out, byte);
    }
    // The run after the last escaped byte, or the whole text when nothing needed escaping.
    out.append(text.substr(plain));
    out += '"';
}

void AppendJsonName(std::string& out, std::string_view key, std::string_view bytes) {
    const auto appendKey = [&](std::string_view suffix) {
        out += '"';
        out.append(key);
        out.append(suffix);
        out.append("\":");
    };
    appendKey("");
    // Valid names get only the key; no hex key is written.
    if (IsValidUtf8(bytes)) {
        AppendJsonString(out, bytes);
        return;
    }
    // The repaired text is valid UTF-8, which AppendJsonString requires.
    AppendJsonString(out, ReplaceInvalidUtf8(bytes));
    out += ',';
    appendKey("_hex");
    out += '"';
    // Hex digits need no JSON escaping, so they are written between quotes directly.
    out.append(ToHex(bytes));
    out += '"';
}

void AppendCsvField(std::string& out, std::string_view field) {
    // A field with no comma, quote, CR or LF is written unquoted.
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out += '"';
    for (const char c : field) {
        // Each quote is doubled: a"b is written as "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace NameText
