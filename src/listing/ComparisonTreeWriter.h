#pragma once

#include <ostream>

class TreeComparison;

// A comparison as the tree formats write it: every directory of either tree in pre-order, with
// the columns of the plain tree's CSV and JSON (the new figures, empty or null for a gone
// directory), then old_files, old_bytes, old_total_files, old_total_bytes, old_subdirs (empty or
// null for a new one) and status: new, gone, changed, same or unreadable. Names are written as the
// plain tree's JSON writes them, with "name_hex" for one that is not UTF-8. The path starts with
// the new tree's root name (the old one's when there is no new tree). With `maxDepth` above 0,
// nodes deeper than it are left out; the totals still count everything below.
class ComparisonTreeWriter {
public:
    ComparisonTreeWriter() = delete;

    static void WriteCsv(const TreeComparison& comparison, std::ostream& out, int maxDepth);
    static void WriteJson(const TreeComparison& comparison, std::ostream& out, int maxDepth);
};
