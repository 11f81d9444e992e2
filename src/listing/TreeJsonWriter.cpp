#include "TreeJsonWriter.h"

#include "NameText.h"
#include "TDirEntry.h"
#include "TreeRows.h"

#include <string>

namespace {

// Everything of the entry's object up to the opening of its children array.
void OpenEntry(std::ostream& out, const TreeRow& row) {
    const TDirEntry& entry = row.Entry;
    std::string name = "{";
    NameText::AppendJsonName(name, "name", entry.Name);
    out << name << ",\"files\":" << entry.Files << ",\"bytes\":" << entry.Bytes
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
