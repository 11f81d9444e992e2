#include "TreeCsvWriter.h"

#include "DirTree.h"
#include "PreorderWalk.h"
#include "SubtreeTotals.h"
#include "TDirEntry.h"

#include <string>
#include <string_view>
#include <vector>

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

// The path of the entry being written, kept in one buffer: going down appends a name, going to
// a sibling or back up first cuts the buffer to the parent's length. Memory stays linear in the
// depth of the tree.
class PathBuffer {
public:
    const std::string& Enter(const TDirEntry& entry, int depth) {
        const auto level = static_cast<std::size_t>(depth - 1);
        if (level == 0) {
            Path_ = entry.Name;
        } else {
            Path_.resize(Ends_[level - 1]);
            Path_ = NormaliseStartPath(Path_) + entry.Name;
        }
        Ends_.resize(level);
        Ends_.push_back(Path_.size());
        return Path_;
    }

private:
    std::string Path_;
    std::vector<std::size_t> Ends_; // where the path of each level ends
};

} // namespace

void TreeCsvWriter::Write(const TDirEntry& root, std::ostream& out, int maxDepth) {
    const SubtreeTotals totals(root);
    out << "path,depth,files,bytes,total_files,total_bytes,subdirs\r\n";
    PathBuffer path;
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
            const SubtreeTotals::Totals& subtree = next(depth);
            WriteField(out, path.Enter(entry, depth));
            out << ',' << depth << ',' << entry.Files << ',' << entry.Bytes << ',' << subtree.Files
                << ',' << subtree.Bytes << ',' << subtree.Entries - 1 << "\r\n";
        },
        maxDepth);
}
