#pragma once

#include <optional>
#include <string>

// The kernel's caches of file data, directory entries and inodes. Dropping them makes the next
// scan read every directory block and inode from the device, as a user's first scan of a disk
// does after booting.
class PageCache {
public:
    PageCache() = delete;

    // Writes dirty data back (sync) and drops every clean cache; the reason when it could not
    // (it needs root, and a writable /proc/sys).
    static std::optional<std::string> Drop();
};
