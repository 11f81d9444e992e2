#include "TreeJsonWriter.h"

#include "TDirEntry.h"
#include "TreeRows.h"
#include "Utf8Repair.h"

#include <string>
#include <string_view>

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

// A JSON string of valid UTF-8 text: quotes, backslashes and control characters escaped.
void WriteString(std::ostream& out, std::string_view text) {
    out << '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out << "\\\"";
            break;
        case '\\':
            out << "\\\\";
            break;
        case '\n':
            out << "\\n";
            break;
        case '\r':
            out << "\\r";
            break;
        case '\t':
            out << "\\t";
            break;
        default:
            if (byte < 0x20)
                out << "\\u00" << HexDigits[byte >> 4] << HexDigits[byte & 0xF];
            else
                out << c;
        }
    }
    out << '"';
}

std::string Hex(std::string_view bytes) {
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += HexDigits[byte >> 4];
        hex += HexDigits[byte & 0xF];
    }
    return hex;
}

// Everything of the entry's object up to the opening of its children array.
void OpenEntry(std::ostream& out, const TreeRow& row) {
    const TDirEntry& entry = row.Entry;
    const std::string name = ReplaceInvalidUtf8(entry.Name);
    out << "{\"name\":";
    WriteString(out, name);
    if (name != entry.Name)
        out << ",\"name_hex\":\"" << Hex(entry.Name) << '"';
    out << ",\"files\":" << entry.Files << ",\"bytes\":" << entry.Bytes
        << ",\"total_files\":" << row.Totals.Files << ",\"total_bytes\":" << row.Totals.Bytes
        << ",\"subdirs\":" << row.Subdirs() << ",\"children\":[";
}

bool IsFirstInList(const TDirEntry& entry) {
    return entry.List == nullptr || entry.List->front().get() == &entry;
}

} // namespace

void TreeJsonWriter::Write(const TDirEntry& root, std::ostream& out, int maxDepth) {
    // Each step down opens one object, each step up closes as many as the levels it climbs, so
    // no recursion is needed however deep the tree is.
    int open = 0;
    ForEachTreeRow(root, maxDepth, [&](const TreeRow& row) {
        for (; open >= row.Depth; --open)
            out << "]}";
        if (!IsFirstInList(row.Entry))
            out << ',';
        OpenEntry(out, row);
        open = row.Depth;
    });
    for (; open > 0; --open)
        out << "]}";
    out << '\n';
}
