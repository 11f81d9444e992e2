/*
 * Writes a fixed header row, then one CSV row per directory that the row walk yields.
 */
#include "TreeCsvWriter.h"

#include "NameText.h"
#include "TDirEntry.h"
#include "TreeRows.h"

#include <string>

void TreeCsvWriter::Write(const TDirEntry& root, std::ostream& out, int maxDepth) {
    out << "path,depth,files,bytes,total_files,total_bytes,subdirs\r\n";
    // One buffer is reused for each row's quoted path; the path is the only field that may need
    // quoting.
    std::string path;
    ForEachTreeRow(root, maxDepth, [&](const TreeRow& row) {
        path.clear();
        NameText::AppendCsvField(path, row.Path);
        out << path << ',' << row.Depth << ',' << row.Entry.Files << ',' << row.Entry.Bytes << ','
            << row.Totals.Files << ',' << row.Totals.Bytes << ',' << row.Subdirs() << "\r\n";
    });
}
