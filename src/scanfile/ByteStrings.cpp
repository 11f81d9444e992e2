/*
 * Turns hex digit pairs into raw bytes, and UTC times into one fixed text form and back, rejecting
 * any text outside that form.
 */
#include "ByteStrings.h"

#include <cstdio>
#include <ctime>

namespace ByteStrings {
namespace {

// Both letter cases count; -1 marks any other character.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> FromHex(std::string_view hex) {
    // An odd length is refused first, so hex[i + 1] always exists.
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]), low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Example: "4F" gives 4 << 4 | 15, the byte 0x4F.
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

std::string FormatUtc(std::chrono::sys_seconds time) {
    const std::time_t seconds = time.time_since_epoch().count();
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    // The text is 20 characters for four-digit years, well inside the buffer.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::optional<std::chrono::sys_seconds> ParseUtc(std::string_view text) {
    // Exactly the form FormatUtc writes: digits where digits go, the separators in place.
    constexpr std::string_view Shape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != Shape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < Shape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (Shape[i] == 'd' ? !digit : text[i] != Shape[i])
            return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    using namespace std::chrono;
    const year_month_day date{year(number(0, 4)), month(unsigned(number(5, 2))),
                              day(unsigned(number(8, 2)))};
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // date.ok() refuses a day past its month's end; a second of 60 is let through for a leap
    // second and lands on the next minute's first second.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    return sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
}

} // namespace ByteStrings
