#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The scan file's decoding of hex bytes and its encoding of times (docs/scan-file-format.md,
// section 1); the names' encodings are NameText's.
namespace ByteStrings {

// The raw bytes of NameText::ToHex's hex. Empty when `hex` is not an even number of hexadecimal
// digits.
std::optional<std::string> FromHex(std::string_view hex);

// "YYYY-MM-DDTHH:MM:SSZ" in UTC, and back; nullopt for any other text.
std::string FormatUtc(std::chrono::sys_seconds time);
std::optional<std::chrono::sys_seconds> ParseUtc(std::string_view text);

} // namespace ByteStrings
