/*
 * Turns a byte string into valid UTF-8 in one left-to-right scan. At each position SequenceLength
 * reports how long a well-formed sequence starting there is; such a sequence is copied whole, and
 * otherwise the single byte becomes U+FFFD and the scan moves on by one.
 */
#include "Utf8Repair.h"

#include <cstddef>

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// The length of the well-formed sequence that starts at `at`, or 0. The ranges of the second byte
// are what exclude overlong forms, surrogates and values above U+10FFFF.
std::size_t SequenceLength(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (InRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (InRange(lead, 0xE0, 0xEF)) {
        length = 3;
        // With E0 the second byte must be at least A0, so the overlong E0 80 80 is rejected. With
        // ED it must be at most 9F, which rejects surrogates such as ED A0 80.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (InRange(lead, 0xF0, 0xF4)) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length check comes before the byte reads, so a sequence cut off at the end of the input
    // is never read past the end.
    if (bytes.size() - at < length || !InRange(byte(1), low, high))
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!InRange(byte(i), 0x80, 0xBF))
            return 0;
    }
    return length;
}

} // namespace

std::string ReplaceInvalidUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        if (const std::size_t length = SequenceLength(bytes, at)) {
            text.append(bytes.substr(at, length));
            at += length;
        } else {
            text.append(Replacement);
            // Only one byte is skipped, so the next byte can still start a sequence. For E2 82 41,
            // E2 gives one U+FFFD, the stray 82 gives another, then 41 is copied.
            ++at;
        }
    }
    return text;
}
