#include "TreeJsonWriter.h"

#include "PreorderWalk.h"
#include "SubtreeTotals.h"
#include "TDirEntry.h"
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
void OpenEntry(std::ostream& out, const TDirEntry& entry, const SubtreeTotals::Totals& subtree) {
    const std::string name = ReplaceInvalidUtf8(entry.Name);
    out << "{\"name\":";
    WriteString(out, name);
    if (name != entry.Name)
        out << ",\"name_hex\":\"" << Hex(entry.Name) << '"';
    out << ",\"files\":" << entry.Files << ",\"bytes\":" << entry.Bytes
        << ",\"total_files\":" << subtree.Files << ",\"total_bytes\":" << subtree.Bytes
        << ",\"subdirs\":" << subtree.Entries - 1 << ",\"children\":[";
}

bool IsFirstInList(const TDirEntry& entry) {
    return entry.List == nullptr || entry.List->front().get() == &entry;
}

} // namespace

void TreeJsonWriter::Write(const TDirEntry& root, std::ostream& out, int maxDepth) {
    const SubtreeTotals totals(root);
    // Each step down opens one object, each step up closes as many as the levels it climbs, so
    // no recursion is needed however deep the tree is.
    int open = 0;
    // The entry's pre-order number, as SubtreeTotals counts; an entry at the depth limit is
    // followed by the first entry after its subtree.
    std::size_t index = 0;
    const auto next = [&](int depth) -> const SubtreeTotals::Totals& {
        const SubtreeTotals::Totals& subtree = totals.Of(index);
        index += depth == maxDepth ? static_cast<std::size_t>(subtree.Entries) : 1;
        return subtree;
    };
    ForEachInPreorder(
        root,
        [&](const TDirEntry& entry, int depth) {
            for (; open >= depth; --open)
                out << "]}";
            if (!IsFirstInList(entry))
                out << ',';
            OpenEntry(out, entry, next(depth));
            open = depth;
        },
        maxDepth);
    for (; open > 0; --open)
        out << "]}";
    out << '\n';
}
