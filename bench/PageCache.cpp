#include "PageCache.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

std::optional<std::string> PageCache::Drop() {
    // Dirty pages cannot be dropped: written back first, or a tree built just before would stay
    // partly cached.
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string("cannot open /proc/sys/vm/drop_caches: ") + std::strerror(errno);
    // 3: the page cache, and the dentries and inodes.
    const bool written = ::write(fd, "3", 1) == 1;
    const int error = errno;
    ::close(fd);
    if (!written)
        return std::string("cannot drop the caches: ") + std::strerror(error);
    return std::nullopt;
}
