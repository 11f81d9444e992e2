/*
 * Writes a tree comparison as CSV rows or as nested JSON objects. Both writers get their nodes
 * from ForEachNode, which walks the comparison's flat pre-order array and yields each node's depth
 * and path, leaving out whatever lies below the depth limit. Each side's figures come from that
 * side's entry and sums, and the status word comes from StatusName.
 */
#include "ComparisonTreeWriter.h"

#include "DirTree.h"
#include "NameText.h"
#include "TreeComparison.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Status = TreeComparison::Status;

// Same, and any value outside the enum, fall through to the "same" after the switch.
const char* StatusName(Status status) {
    switch (status) {
    case Status::New:
        return "new";
    case Status::Gone:
        return "gone";
    case Status::Changed:
        return "changed";
    case Status::Unreadable:
        return "unreadable";
    case Status::Same:
        break;
    }
    return "same";
}

// Calls visit(index, depth, path) for every node down to `maxDepth`, in pre-order; the path is
// kept in one buffer, cut back to the parent's as the walk climbs.
void ForEachNode(const TreeComparison& comparison, int maxDepth,
                 const std::function<void(std::size_t, int, std::string_view)>& visit) {
    std::vector<std::size_t> ends;  // where each open level's path ends
    std::vector<std::size_t> stops; // the first node after each open level's subtree
    std::string path;
    // The walk relies on At(i).Nodes counting the node and everything below it, so i + Nodes is
    // the first index past that node's subtree.
    for (std::size_t i = 0; i < comparison.Size();) {
        // Closes every open level whose subtree has ended. For example, a node at index 3 with
        // Nodes 4 pushes the stop 7, and reaching index 7 pops that stop together with its path
        // end.
        while (!stops.empty() && i >= stops.back()) {
            stops.pop_back();
            ends.pop_back();
        }
        const TreeComparison::Node& node = comparison.At(i);
        const int depth = static_cast<int>(stops.size()) + 1;
        if (ends.empty()) {
            path = node.Shown().Name;
        } else {
            // Cuts the buffer back to the parent's path before this node's name is added.
            path.resize(ends.back());
            path = NormaliseStartPath(path) + node.Shown().Name;
        }
        visit(i, depth, path);
        // A maxDepth of 0 never matches, since depth starts at 1, so every node is visited. At the
        // limit the whole subtree is jumped over and nothing is pushed.
        if (depth == maxDepth) {
            i += node.Nodes;
            continue;
        }
        ends.push_back(path.size());
        stops.push_back(i + node.Nodes);
        ++i;
    }
}

// The five figures of one side, comma-led, or five empty fields for a side without the node.
void WriteCsvSide(std::ostream& out, const TDirEntry* entry, const TreeComparison::Sums& sums) {
    // A side without the node still writes its five commas, so the row keeps the header's columns.
    if (entry == nullptr) {
        out << ",,,,,";
        return;
    }
    out << ',' << entry->Files << ',' << entry->Bytes << ',' << sums.Files << ',' << sums.Bytes
        << ',' << sums.Subdirs;
}

void WriteJsonSide(std::ostream& out, const char* prefix, const TDirEntry* entry,
                   const TreeComparison::Sums& sums) {
    const auto field = [&](const char* name, bool present, std::int64_t value) {
        out << ",\"" << prefix << name << "\":";
        if (present)
            out << value;
        else
            out << "null";
    };
    // With the side absent every field is null, and the zeros passed in are never written.
    const bool present = entry != nullptr;
    field("files", present, present ? entry->Files : 0);
    field("bytes", present, present ? entry->Bytes : 0);
    field("total_files", present, sums.Files);
    field("total_bytes", present, sums.Bytes);
    field("subdirs", present, sums.Subdirs);
}

} // namespace

void ComparisonTreeWriter::WriteCsv(const TreeComparison& comparison, std::ostream& out,
                                    int maxDepth) {
    // Every row ends in CRLF, the header included.
    out << "path,depth,files,bytes,total_files,total_bytes,subdirs,old_files,old_bytes,"
           "old_total_files,old_total_bytes,old_subdirs,status\r\n";
    std::string field;
    ForEachNode(comparison, maxDepth, [&](std::size_t index, int depth, std::string_view path) {
        const TreeComparison::Node& node = comparison.At(index);
        // The buffer is reused from row to row and AppendCsvField appends to it, so it is cleared
        // first.
        field.clear();
        NameText::AppendCsvField(field, path);
        out << field << ',' << depth;
        WriteCsvSide(out, node.New, node.NewSums());
        WriteCsvSide(out, node.Old, node.OldSums());
        out << ',' << StatusName(node.State) << "\r\n";
    });
}

void ComparisonTreeWriter::WriteJson(const TreeComparison& comparison, std::ostream& out,
                                     int maxDepth) {
    // Each step down opens one object, each step up closes as many as the levels it climbs.
    int open = 0;
    std::string name;
    ForEachNode(comparison, maxDepth, [&](std::size_t index, int depth, std::string_view) {
        const TreeComparison::Node& node = comparison.At(index);
        // open is the depth of the deepest object still open. A node deeper than that is the first
        // child of that object and takes no comma. Otherwise the objects from open down to depth
        // are closed first. For example, with open 3 and depth 2, two "]}" close levels 3 and 2,
        // and a comma then comes before the sibling.
        const bool first = open < depth;
        for (; open >= depth; --open)
            out << "]}";
        if (!first)
            out << ',';
        name.clear();
        name += '{';
        NameText::AppendJsonName(name, "name", node.Shown().Name);
        out << name;
        WriteJsonSide(out, "", node.New, node.NewSums());
        WriteJsonSide(out, "old_", node.Old, node.OldSums());
        out << ",\"status\":\"" << StatusName(node.State) << "\",\"children\":[";
        open = depth;
    });
    // After the last node, closes whatever is still open, down to the root.
    for (; open > 0; --open)
        out << "]}";
    out << '\n';
}
