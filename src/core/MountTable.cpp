/*
 * Reads the process's mountinfo into a list of mount points and types, and answers whether any
 * mount, or any kernel virtual file system, lies strictly below a directory. Each line is split on
 * spaces; the fifth field, with its octal escapes undone, is the mount point, and the field after
 * the "-" separator is the type. Lines that do not parse, or whose point is not absolute, are
 * dropped. When the table cannot be read, Known is false and both queries answer true.
 */
#include "MountTable.h"

#include "KernelFileSystems.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// The table writes a space, a tab, a newline and a backslash in a path as \040, \011, \012, \134.
bool IsOctalDigit(char c, char highest = '7') {
    return c >= '0' && c <= highest;
}

std::string Unescape(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Needs three more bytes, the first digit at most '3' so the value fits one byte: "\377"
        // is 255 at most.
        const bool escape = field[i] == '\\' && field.size() - i > 3 &&
                            IsOctalDigit(field[i + 1], '3') && IsOctalDigit(field[i + 2]) &&
                            IsOctalDigit(field[i + 3]);
        if (!escape) {
            text.push_back(field[i]);
            continue;
        }
        // For example "\134" gives 1*64 + 3*8 + 4 = 92.
        text.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                         (field[i + 3] - '0')));
        i += 3;
    }
    return text;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        // Runs of spaces give empty fields, which the end > pos check skips.
        const std::size_t end = std::min(line.find(' ', pos), line.size());
        if (end > pos)
            fields.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    return fields;
}

// "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw": the mount point is the
// fifth field; the type follows the "-" that ends the optional fields.
bool ParseLine(std::string_view line, MountTable::Mount& mount) {
    const std::vector<std::string_view> fields = Fields(line);
    // Fields 0 to 5 are always present, so the "-" can be at index 6 at the earliest.
    if (fields.size() < 7)
        return false;
    // i + 1 < size makes sure a type field follows the "-".
    for (std::size_t i = 6; i + 1 < fields.size(); ++i) {
        if (fields[i] == "-") {
            mount.Point = Unescape(fields[4]);
            mount.Type = std::string(fields[i + 1]);
            return !mount.Point.empty() && mount.Point.front() == '/';
        }
    }
    return false;
}

bool IsStrictlyBelow(std::string_view point, std::string_view dir) {
    // Below "/" every absolute point except "/" itself counts.
    if (dir == "/")
        return point.size() > 1;
    // The '/' boundary check puts "/mnt/a" below "/mnt" but not "/mntx".
    return point.size() > dir.size() && point.substr(0, dir.size()) == dir &&
           point[dir.size()] == '/';
}

} // namespace

MountTable MountTable::ReadOwn() {
    std::ifstream file("/proc/self/mountinfo");
    // The private default constructor leaves Known_ false and the list empty.
    if (!file)
        return MountTable();
    std::ostringstream text;
    text << file.rdbuf();
    // A read error after a successful open also leaves the table unknown.
    if (file.bad())
        return MountTable();
    return MountTable(text.str());
}

// Any text, even empty, gives a known table; an empty one answers false to both queries.
MountTable::MountTable(std::string_view mountinfo) : Known_(true) {
    std::size_t pos = 0;
    while (pos < mountinfo.size()) {
        const std::size_t end = std::min(mountinfo.find('\n', pos), mountinfo.size());
        Mount mount;
        if (ParseLine(mountinfo.substr(pos, end - pos), mount))
            Mounts_.push_back(std::move(mount));
        // A last line without a newline still parses, since end is clamped to the size.
        pos = end + 1;
    }
}

bool MountTable::KernelFileSystemBelow(std::string_view dir) const {
    // Unknown answers true, so callers treat a kernel file system below as possible.
    if (!Known_)
        return true;
    for (const Mount& mount : Mounts_) {
        if (IsKernelFileSystemType(mount.Type) && IsStrictlyBelow(mount.Point, dir))
            return true;
    }
    return false;
}

bool MountTable::MountBelow(std::string_view dir) const {
    if (!Known_)
        return true;
    return std::any_of(Mounts_.begin(), Mounts_.end(),
                       [dir](const Mount& mount) { return IsStrictlyBelow(mount.Point, dir); });
}
