/*
 * Picks a handler by the first non-space byte of the decompressed input: '{' for tarn's own format
 * and '[' for an ncdu or gdu export. It then runs RapidJSON's SAX parser over a JsonByteStream
 * with that handler and turns the first problem into one located message. The tree is released
 * before reading and again on any error, so a failed read leaves neither a partial tree nor
 * metadata.
 */
#include "ScanFileReader.h"

#include "DecodedInput.h"
#include "DirTree.h"
#include "ExportHandler.h"
#include "JsonByteStream.h"
#include "TarnScanHandler.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

namespace {

// Iterative: the parser keeps its open arrays and objects on the heap, so no depth is too deep.
// Strings are taken as the bytes they hold, valid UTF-8 or not. (Boost.JSON's basic_parser counts
// the events of an export in half the time, tarn_bench_scanfile shows, but recurses per level.)
constexpr unsigned ParseFlags = rapidjson::kParseIterativeFlag;

std::string Located(const std::string& name, const std::string& what, std::size_t offset) {
    // The offset counts decompressed bytes, giving for example "scan.json: empty file (at byte
    // 0)".
    return name + ": " + what + " (at byte " + std::to_string(offset) + ")";
}

// The first byte that is not JSON white space, without consuming it; 0 at the end.
char FirstSignificant(JsonByteStream& stream) {
    for (;;) {
        const char c = stream.Peek();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return c;
        stream.Take();
    }
}

template <typename Handler>
std::string Parse(Handler& handler, DecodedInput& input, JsonByteStream& stream, std::size_t& at) {
    rapidjson::Reader reader;
    const rapidjson::ParseResult parsed = reader.Parse<ParseFlags>(stream, handler);
    at = stream.Tell();
    // The order of checks matters. A handler's own failure stops the parser, so its message comes
    // before RapidJSON's. Read errors, the run limit and a 0 byte all make the stream end early,
    // so they are checked before syntax errors.
    if (!handler.Error().empty()) {
        at = handler.ErrorOffset();
        return handler.Error();
    }
    if (!input.Error().empty())
        return input.Error();
    if (stream.RunTooLong())
        return "a string or a run of white space longer than 1 MiB";
    const bool atEnd = stream.AtEnd();
    if (!atEnd && stream.Peek() == '\0')
        return "a 0 byte";
    if (parsed.IsError()) {
        const std::string syntax = rapidjson::GetParseError_En(parsed.Code());
        // A parse error exactly where the data ran out is reported as truncation rather than as
        // invalid JSON.
        if (atEnd && parsed.Offset() == at)
            return "truncated: " + syntax;
        at = parsed.Offset();
        return "not valid JSON: " + syntax;
    }
    // Finish runs only after a parse that had no error.
    if (!handler.Finish()) {
        at = handler.ErrorOffset();
        return handler.Error();
    }
    return {};
}

ScanFileReader::Result ReadInput(DecodedInput& input, const std::string& name, DirTree& tree,
                                 const ScanReadOptions& options) {
    ScanFileReader::Result result;
    // Released first so the old tree never mixes with the new one.
    tree.ReleaseTree();
    tree.DirList = std::make_unique<TDirList>();
    JsonByteStream stream(input);
    std::string error;
    std::size_t at = 0;
    switch (FirstSignificant(stream)) {
    case '{': {
        TarnScanHandler handler(stream, *tree.DirList, result.Metadata);
        error = Parse(handler, input, stream, at);
        break;
    }
    case '[': {
        ExportHandler handler(stream, *tree.DirList, result.Metadata, options);
        error = Parse(handler, input, stream, at);
        break;
    }
    // The input held nothing but white space, or nothing at all. The input's own error is reported
    // first, then the run limit, then whether any byte was read.
    case '\0':
        at = stream.Tell();
        error = !input.Error().empty() ? input.Error()
                : stream.RunTooLong()  ? "a run of white space longer than 1 MiB"
                : at == 0              ? "empty file"
                                       : "no JSON value";
        break;
    default:
        at = stream.Tell();
        error = "not a scan file: neither tarn's nor an ncdu or gdu export";
    }
    if (!error.empty()) {
        tree.ReleaseTree();
        result.Metadata = {};
        result.Error = Located(name, error, at);
    }
    return result;
}

} // namespace

ScanFileReader::Result ScanFileReader::Read(const std::string& path, DirTree& tree,
                                            const ScanReadOptions& options) {
    DecodedInput input(path);
    return ReadInput(input, path, tree, options);
}

ScanFileReader::Result ScanFileReader::ReadBytes(std::string_view bytes, const std::string& name,
                                                 DirTree& tree, const ScanReadOptions& options) {
    DecodedInput input(bytes);
    return ReadInput(input, name, tree, options);
}
