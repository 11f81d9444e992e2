#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The scan file's encodings of bytes and times (docs/scan-file-format.md, section 1).
namespace ByteStrings {

bool IsValidUtf8(std::string_view bytes);
// Each byte that is not part of a valid UTF-8 sequence becomes U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view bytes);
std::string ToHex(std::string_view bytes);
// Empty when `hex` is not an even number of hexadecimal digits.
std::optional<std::string> FromHex(std::string_view hex);

// "YYYY-MM-DDTHH:MM:SSZ" in UTC, and back; nullopt for any other text.
std::string FormatUtc(std::chrono::sys_seconds time);
std::optional<std::chrono::sys_seconds> ParseUtc(std::string_view text);

} // namespace ByteStrings
