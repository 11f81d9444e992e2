#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Byte count as short text of base 1024: at most `decimals` fraction digits, halves rounded up,
// trailing zeros dropped, no grouping, then "b", "kb", "mb", "gb" or "tb" without a space.
std::string SizeStr(std::int64_t count, std::uint8_t decimals, std::string_view decimalSeparator);

// The units of the size text by power of 1024: "b", "kb", "mb", "gb", "tb". Whoever reads sizes
// back (a threshold such as "100m") takes its letters from here.
std::span<const std::string_view> SizeUnits();
