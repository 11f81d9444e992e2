/*
 * Makes test trees in a fresh mkdtemp folder and removes them in the destructor. Every creating
 * call throws std::runtime_error through Check when a system call fails. ManyFiles, ManyDirs and
 * Chain work relative to open descriptors. Removal goes through RemoveBelow, which walks down one
 * directory at a time and climbs back through "..", and then through an rmdir of the root.
 */
#include "FixtureTree.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void Check(bool ok, const std::string& what) {
    if (!ok)
        throw std::runtime_error("fixture: cannot " + what);
}

// The constructor throws when the open fails, so the destructor only ever closes a valid
// descriptor.
class DirDescriptor {
public:
    explicit DirDescriptor(const std::string& path)
        : Fd_(open(path.c_str(), O_RDONLY | O_DIRECTORY)) {
        Check(Fd_ >= 0, "open " + path);
    }
    ~DirDescriptor() { close(Fd_); }
    DirDescriptor(const DirDescriptor&) = delete;
    DirDescriptor& operator=(const DirDescriptor&) = delete;
    int Fd() const { return Fd_; }

private:
    int Fd_;
};

std::vector<std::string> NamesIn(int dirFd) {
    std::vector<std::string> names;
    // closedir closes the descriptor fdopendir was given, so it gets a dup and the caller's
    // descriptor stays open. A failure yields the names read so far, or none.
    if (int fd = dup(dirFd); fd >= 0) {
        if (DIR* d = fdopendir(fd)) {
            while (const dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            closedir(d);
        } else {
            close(fd);
        }
    }
    return names;
}

// Device and inode identify a directory whatever path reached it.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes everything below a directory, however deep: it enters one non-empty subdirectory at a
// time and climbs back through "..", so it holds two descriptors at most and its stack does not
// grow with the depth. A directory that cannot be emptied is remembered and passed over.
void RemoveBelow(int topFd) {
    struct stat top {};
    if (fstat(topFd, &top) != 0)
        return;
    // Directories that still held something after a pass; a later pass will not enter one of them
    // again.
    std::vector<struct stat> stuck;
    const auto isStuck = [&stuck](const struct stat& st) {
        return std::any_of(stuck.begin(), stuck.end(),
                           [&st](const struct stat& s) { return SameFile(s, st); });
    };
    // A dup, so that closing fd never closes the caller's topFd.
    int fd = dup(topFd);
    while (fd >= 0) {
        std::string enter;
        bool leftSomething = false;
        for (const auto& name : NamesIn(fd)) {
            // Unlinks a file, or else removes an empty directory; a non-empty directory fails both
            // and is looked at below.
            if (unlinkat(fd, name.c_str(), 0) == 0 || unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0)
                continue;
            struct stat st {};
            const bool dir = fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                             S_ISDIR(st.st_mode) && !isStuck(st);
            // One subdirectory is entered per pass; the others wait, because the directory is read
            // again after each climb back.
            if (dir && enter.empty())
                enter = name;
            else
                leftSomething = true;
        }
        if (!enter.empty()) {
            // O_NOFOLLOW keeps the walk inside the tree if the name has been replaced by a symlink
            // meanwhile.
            const int sub = openat(fd, enter.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (sub >= 0) {
                close(fd);
                fd = sub;
                continue;
            }
            leftSomething = true;
        }
        struct stat here {};
        fstat(fd, &here);
        // Marked only when nothing could be entered, so its parent passes over it from then on.
        if (leftSomething)
            stuck.push_back(here);
        // Compared by identity rather than path, which stays correct even though the walk moves
        // only through "..".
        if (SameFile(here, top)) {
            close(fd);
            return;
        }
        // If the parent cannot be opened, fd becomes -1 and the loop ends.
        const int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = parent;
    }
}

} // namespace

FixtureTree::FixtureTree() : FixtureTree(std::filesystem::temp_directory_path().string()) {}

FixtureTree::FixtureTree(const std::string& parent) {
    std::string pattern = parent + "/tarn-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so `pattern` then holds the folder it created.
    Check(mkdtemp(pattern.data()) != nullptr, "make a temporary folder");
    Root_ = pattern;
}

FixtureTree FixtureTree::InMemory() {
    const char* memory = "/dev/shm";
    // Needs write and search permission on it; otherwise the system's temporary directory is used.
    if (access(memory, W_OK | X_OK) == 0)
        return FixtureTree(memory);
    return FixtureTree();
}

FixtureTree::~FixtureTree() {
    // A destructor must not throw, so failures here are ignored and the folder may be left behind.
    const int fd = open(Root_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        RemoveBelow(fd);
        close(fd);
    }
    rmdir(Root_.c_str());
}

void FixtureTree::Dir(const std::string& relative) {
    std::filesystem::create_directories(Root_ + "/" + relative);
}

void FixtureTree::File(const std::string& relative, std::int64_t size) {
    const std::string path = Root_ + "/" + relative;
    // ftruncate runs after the open; the descriptor is closed before Check, so a throw does not
    // leak it.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Check(fd >= 0, "create " + relative);
    const bool sized = ftruncate(fd, size) == 0;
    close(fd);
    Check(sized, "size " + relative);
}

void FixtureTree::Link(const std::string& relative, const std::string& target) {
    // The target is stored as given: it may be relative or dangling.
    Check(symlink(target.c_str(), (Root_ + "/" + relative).c_str()) == 0, "link " + relative);
}

void FixtureTree::Fifo(const std::string& relative) {
    Check(mkfifo((Root_ + "/" + relative).c_str(), 0644) == 0, "make fifo " + relative);
}

void FixtureTree::Socket(const std::string& relative) {
    const std::string path = Root_ + "/" + relative;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating zero, hence <. The address is zero-filled, so
    // copying without a terminator still ends in zero.
    Check(path.size() < sizeof address.sun_path, "bind a socket at a path this long");
    path.copy(address.sun_path, path.size());
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    Check(s >= 0, "make a socket");
    const bool bound = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // Closing leaves the socket file in the tree.
    close(s);
    Check(bound, "bind socket " + relative);
}

void FixtureTree::ManyFiles(const std::string& relative, const std::string& prefix, int count,
                            const std::function<std::int64_t(int)>& sizeOf) {
    const DirDescriptor dir(Root_ + "/" + relative);
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        const int fd = openat(dir.Fd(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        Check(fd >= 0, "create " + name);
        const std::int64_t size = sizeOf(i);
        // Size 0 needs no ftruncate, because O_TRUNC already emptied the file.
        const bool sized = size == 0 || ftruncate(fd, size) == 0;
        close(fd);
        Check(sized, "size " + name);
    }
}

void FixtureTree::ManyDirs(const std::string& relative, const std::string& prefix, int count) {
    const DirDescriptor dir(Root_ + "/" + relative);
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        Check(mkdirat(dir.Fd(), name.c_str(), 0755) == 0, "make " + name);
    }
}

void FixtureTree::Chain(const std::string& relative, int levels) {
    // Each level is made and opened from the previous descriptor, so no call is given the full
    // path, which may exceed PATH_MAX.
    int fd = open((Root_ + "/" + relative).c_str(), O_RDONLY | O_DIRECTORY);
    Check(fd >= 0, "open " + relative);
    for (int i = 0; i < levels; ++i) {
        Check(mkdirat(fd, "d", 0755) == 0, "make chain level");
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        Check(fd >= 0, "open chain level");
    }
    close(fd);
}
