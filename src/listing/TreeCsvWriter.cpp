#include "TreeCsvWriter.h"

#include "TDirEntry.h"
#include "TreeRows.h"

#include <string_view>

namespace {

void WriteField(std::ostream& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out << field;
        return;
    }
    out << '"';
    for (const char c : field) {
        if (c == '"')
            out << '"';
        out << c;
    }
    out << '"';
}

} // namespace

void TreeCsvWriter::Write(const TDirEntry& root, std::ostream& out, int maxDepth) {
    out << "path,depth,files,bytes,total_files,total_bytes,subdirs\r\n";
    ForEachTreeRow(root, maxDepth, [&out](const TreeRow& row) {
        WriteField(out, row.Path);
        out << ',' << row.Depth << ',' << row.Entry.Files << ',' << row.Entry.Bytes << ','
            << row.Totals.Files << ',' << row.Totals.Bytes << ',' << row.Subdirs() << "\r\n";
    });
}
