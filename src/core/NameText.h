#pragma once

#include <string>
#include <string_view>

// The encodings of a directory name (or any byte string) that the writers share: the UTF-8
// check and repair, the hex of the raw bytes, and the name as a JSON string and a CSV field.
namespace NameText {

// True when every byte is part of a well-formed UTF-8 sequence: no overlong form, no surrogate,
// nothing above U+10FFFF, no truncated sequence.
bool IsValidUtf8(std::string_view bytes);
// `bytes` as valid UTF-8: each byte that is not part of a well-formed sequence becomes one
// U+FFFD. Valid input comes back unchanged.
std::string ReplaceInvalidUtf8(std::string_view bytes);
// Two lowercase hexadecimal digits per byte.
std::string ToHex(std::string_view bytes);

// `text` (valid UTF-8) as a quoted JSON string: quotes and backslashes escaped, \n \r \t by
// name, every other byte below 0x20 as \u00XX, every other byte as it is.
void AppendJsonString(std::string& out, std::string_view text);
// `"key":"name"` with the name repaired as ReplaceInvalidUtf8 does; when that changed it, also
// `,"key_hex":"..."` with the raw bytes, so that a reader can restore them.
void AppendJsonName(std::string& out, std::string_view key, std::string_view bytes);

// A CSV field: quoted, with quotes doubled, when it holds a comma, a quote or a line break.
void AppendCsvField(std::string& out, std::string_view field);

} // namespace NameText
