#include "SubtreeTotals.h"

#include "SaturatingAdd.h"

namespace {

void AddInto(SubtreeTotals::Totals& sum, const SubtreeTotals::Totals& part) {
    sum.Files = SaturatingAdd(sum.Files, part.Files);
    sum.Bytes = SaturatingAdd(sum.Bytes, part.Bytes);
    sum.Entries += part.Entries;
}

} // namespace

SubtreeTotals::SubtreeTotals(const TDirEntry& root) {
    // Depth first on an explicit stack (a tree may be deeper than the thread's stack): an entry
    // gets its number when it is reached, and adds its finished totals into its parent's when
    // its last subdirectory entry is done.
    struct Level {
        const TDirEntry* Entry;
        std::size_t Index;
        std::size_t NextChild;
    };
    std::vector<Level> path;
    auto reach = [this, &path](const TDirEntry& entry) {
        path.push_back({&entry, Totals_.size(), 0});
        Totals_.push_back({entry.Files, entry.Bytes, 1});
    };
    reach(root);
    while (!path.empty()) {
        Level& level = path.back();
        const TDirEntry& entry = *level.Entry;
        if (entry.SubDirs && level.NextChild < entry.SubDirs->size()) {
            reach(*(*entry.SubDirs)[level.NextChild++]);
            continue;
        }
        const std::size_t done = level.Index;
        path.pop_back();
        if (!path.empty())
            AddInto(Totals_[path.back().Index], Totals_[done]);
    }
}

std::vector<std::size_t> SubtreeTotals::ChildIndexes(const TDirEntry& entry,
                                                     std::size_t index) const {
    std::vector<std::size_t> indexes;
    if (!entry.SubDirs)
        return indexes;
    indexes.reserve(entry.SubDirs->size());
    std::size_t next = index + 1;
    for (std::size_t i = 0; i < entry.SubDirs->size(); ++i) {
        indexes.push_back(next);
        next += static_cast<std::size_t>(Totals_[next].Entries);
    }
    return indexes;
}
