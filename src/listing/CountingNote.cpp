/*
 * Builds the "counted:" note from the counting options. Each option that differs from plain
 * counting adds one part, and the parts are joined with commas in a fixed order.
 */
#include "CountingNote.h"

#include <vector>

namespace {

// The singular is used only for exactly 1, so 0 reads "0 mount points left".
std::string Counted(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string CountingNote(const CountingOptions& options, std::int64_t mountPointsLeft) {
    std::vector<std::string> parts;
    // When the count is unknown (-1), the parenthesised count is left out.
    if (options.OneFileSystem && mountPointsLeft == UnknownMountPointsLeft)
        parts.emplace_back("one file system");
    else if (options.OneFileSystem)
        parts.push_back("one file system (" +
                        Counted(mountPointsLeft, "mount point left", "mount points left") + ")");
    if (options.HardLinksOnce)
        parts.emplace_back("hard links once");
    if (options.DiskUsage)
        parts.emplace_back("disk usage");
    if (!options.ExcludePatterns.empty())
        parts.push_back(Counted(static_cast<std::int64_t>(options.ExcludePatterns.size()),
                                "exclude pattern", "exclude patterns"));
    // With no option set, the result is an empty string rather than a bare "counted: ".
    if (parts.empty())
        return {};
    std::string note = "counted: ";
    for (std::size_t i = 0; i < parts.size(); ++i)
        note += (i ? ", " : "") + parts[i];
    return note;
}
