/*
 * Counts the events of a JSON file with two streaming parsers, reading it in 1 MiB chunks and
 * building nothing. Each function opens the file itself and drives its parser through a handler
 * that only increments Events. It returns the count, or nothing when the file cannot be opened or
 * the parser reports an error. The RapidJSON handler counts every callback routed to Default; the
 * Boost.JSON one counts values, keys and container starts and ends, but not document bounds,
 * partial pieces or comments.
 */
#include "JsonEventCount.h"

#include <boost/json/basic_parser_impl.hpp>
#include <rapidjson/filereadstream.h>
#include <rapidjson/reader.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace JsonEventCount {
namespace {

// The size of each read and of each parser's buffer.
constexpr std::size_t Chunk = 1 << 20;

using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

// BaseReaderHandler forwards every callback it does not override to Default, so overriding Default
// alone counts each event; returning true keeps the parse going.
struct RapidCounter : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RapidCounter> {
    std::int64_t Events = 0;
    bool Default() {
        ++Events;
        return true;
    }
};

// Boost.JSON's push parser calls these; each counts one event and goes on.
struct BoostCounter {
    // The largest size_t puts no limit on object, array, key or string sizes for basic_parser.
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);
    std::int64_t Events = 0;
    bool Count() {
        ++Events;
        return true;
    }
    // Partial keys, strings and numbers only return true, so each counts once when its last part
    // arrives.
    bool on_document_begin(boost::json::error_code&) { return true; }
    bool on_document_end(boost::json::error_code&) { return true; }
    bool on_object_begin(boost::json::error_code&) { return Count(); }
    bool on_object_end(std::size_t, boost::json::error_code&) { return Count(); }
    bool on_array_begin(boost::json::error_code&) { return Count(); }
    bool on_array_end(std::size_t, boost::json::error_code&) { return Count(); }
    bool on_key_part(boost::json::string_view, std::size_t, boost::json::error_code&) {
        return true;
    }
    bool on_key(boost::json::string_view, std::size_t, boost::json::error_code&) { return Count(); }
    bool on_string_part(boost::json::string_view, std::size_t, boost::json::error_code&) {
        return true;
    }
    bool on_string(boost::json::string_view, std::size_t, boost::json::error_code&) {
        return Count();
    }
    bool on_number_part(boost::json::string_view, boost::json::error_code&) { return true; }
    bool on_int64(std::int64_t, boost::json::string_view, boost::json::error_code&) {
        return Count();
    }
    bool on_uint64(std::uint64_t, boost::json::string_view, boost::json::error_code&) {
        return Count();
    }
    bool on_double(double, boost::json::string_view, boost::json::error_code&) { return Count(); }
    bool on_bool(bool, boost::json::error_code&) { return Count(); }
    bool on_null(boost::json::error_code&) { return Count(); }
    bool on_comment_part(boost::json::string_view, boost::json::error_code&) { return true; }
    bool on_comment(boost::json::string_view, boost::json::error_code&) { return true; }
};

} // namespace

// kParseIterativeFlag parses with its own stack instead of recursion, so deep nesting does not use
// up the call stack.
std::optional<std::int64_t> RapidJsonSax(const std::string& path) {
    // A failed open returns nothing before any read; the deleter closes the file on every return.
    File file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return std::nullopt;
    std::vector<char> buffer(Chunk);
    rapidjson::FileReadStream stream(file.get(), buffer.data(), buffer.size());
    RapidCounter counter;
    rapidjson::Reader reader;
    if (reader.Parse<rapidjson::kParseIterativeFlag>(stream, counter).IsError())
        return std::nullopt;
    return counter.Events;
}

std::optional<std::int64_t> BoostJsonBasicParser(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return std::nullopt;
    boost::json::parse_options options;
    // Bytes that are not valid UTF-8 are let through instead of failing the parse.
    options.allow_invalid_utf8 = true;
    options.max_depth = 10000; // it recurses per level: far deeper overflows the stack
    boost::json::basic_parser<BoostCounter> parser(options);
    std::vector<char> buffer(Chunk);
    boost::json::error_code error;
    for (;;) {
        // A short read marks the last chunk: `more` is false only when fread filled less than the
        // buffer, and write_some then treats the document as ending there. A file exactly one
        // Chunk long takes a second read of zero bytes, which is passed with more false.
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        const bool more = got == buffer.size();
        parser.write_some(more, buffer.data(), got, error);
        if (error)
            return std::nullopt;
        if (!more)
            break;
    }
    // The handler held inside the parser carries the count.
    return parser.handler().Events;
}

} // namespace JsonEventCount
