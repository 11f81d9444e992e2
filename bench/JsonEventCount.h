#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The floor of reading a JSON export with each streaming parser that Debian 12 offers and that
// takes raw bytes: the file read in 1 MiB chunks and every event counted, nothing built. The
// parser the scan-file reader uses is chosen by these rows.
namespace JsonEventCount {

// The events, or nothing when the file could not be read or parsed.
std::optional<std::int64_t> RapidJsonSax(const std::string& path);
std::optional<std::int64_t> BoostJsonBasicParser(const std::string& path);

} // namespace JsonEventCount
