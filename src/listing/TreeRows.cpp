#include "TreeRows.h"

#include "DirTree.h"
#include "PreorderWalk.h"
#include "TDirEntry.h"

#include <string>
#include <vector>

namespace {

// The path of the entry being visited, kept in one buffer: going down appends a name, going to
// a sibling or back up first cuts the buffer to the parent's length.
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

void ForEachTreeRow(const TDirEntry& root, int maxDepth,
                    const std::function<void(const TreeRow& row)>& visit) {
    const SubtreeTotals totals(root);
    PathBuffer path;
    // The entry's pre-order number, as SubtreeTotals counts; an entry at the depth limit is
    // followed by the first entry after its subtree.
    std::size_t index = 0;
    ForEachInPreorder(
        root,
        [&](const TDirEntry& entry, int depth) {
            const SubtreeTotals::Totals& subtree = totals.Of(index);
            index += depth == maxDepth ? static_cast<std::size_t>(subtree.Entries) : 1;
            visit({entry, depth, path.Enter(entry, depth), subtree});
        },
        maxDepth);
}
