#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The narrow layer between the scan and the file system.
//
// Call order: DirEnumerator::OpenStart once per scan. On each open DirReader the scan calls Next
// until it answers End or Failed: it reads the directory to its end (SplitOffFiles possibly in
// between), keeping copies of the names of the Directory items. Only then does it call
// OpenSubdir, once for each of those names, in the order delivered (after a Failed too, for the
// ones delivered before it). The scan destroys a reader once its last subdirectory is open (at
// once when it has none), or earlier when the scan stops (cancelled, or out of memory);
// destroying it releases its directory. A reader lives no longer than the enumerator that opened
// it. With several workers, a reader may move to another thread between two calls (never two
// threads at once), so it holds nothing of one thread.

enum class DirItemKind : std::uint8_t { Directory, File };

struct DirItem {
    std::string_view Name; // valid until the next call on the same reader
    DirItemKind Kind = DirItemKind::File;
    std::int64_t Size = 0; // bytes, for files (and every other non-directory item)
    // For non-directory items, where the reader knows them (0 otherwise): what `--disk-usage`
    // and `--hard-links once` count by.
    std::int64_t Blocks = 0; // allocated, in 512-byte units
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Links = 1;
};

// What OpenSubdir's LastError answers for a subdirectory on another file system than the
// start's when the scan stays on one (`--one-file-system`): left out on purpose, and counted.
constexpr int OtherFileSystem = EXDEV;

enum class DirStep : std::uint8_t { Item, End, Failed };

class DirReader {
public:
    virtual ~DirReader() = default;
    DirReader(const DirReader&) = delete;
    DirReader& operator=(const DirReader&) = delete;

    // contract: fills item and answers Item, or answers End when no item follows, or Failed when
    // the directory cannot be read further (LastError says why). "." and ".." may be delivered
    // like other items.
    virtual DirStep Next(DirItem& item) = 0;

    // contract: opens the subdirectory `name` of this directory; nullptr when it cannot be
    // enumerated (gone, not a directory any more, denied, out of descriptors: LastError says why),
    // or when it is left out on purpose (a kernel virtual file system mounted below the start:
    // LastError answers 0; another file system on a scan that stays on one: OtherFileSystem).
    virtual std::unique_ptr<DirReader> OpenSubdir(std::string_view name) = 0;

    // contract: after Next answered Failed or OpenSubdir answered nullptr, and before any other
    // call on this reader: the errno value of that failure, or 0 (or OtherFileSystem) for a
    // directory left out on purpose. A reader that cannot tell the cause answers EIO, as this
    // default does.
    virtual int LastError() const { return EIO; }

    // For sharing a big directory between threads. contract: takes the items that this reader has
    // already read from the directory but not yet delivered and that it knows are not
    // directories; the new reader delivers exactly those (its kinds and sizes looked at on
    // whichever thread reads it), then End, and this reader skips them. nullptr when there are
    // none or they cannot be split off; this reader is then unchanged. By default: nullptr.
    virtual std::unique_ptr<DirReader> SplitOffFiles() { return nullptr; }

    // For handing a subdirectory to another thread unopened, so that the other thread waits for
    // the device, not this one. contract: a reader of this directory that only opens
    // subdirectories (OpenSubdir and LastError as here; Next answers End), independent of this
    // one, which stays unchanged; nullptr when there can be none. By default: nullptr.
    virtual std::unique_ptr<DirReader> ShareForOpening() { return nullptr; }

protected:
    DirReader() = default;
};

class DirEnumerator {
public:
    virtual ~DirEnumerator() = default;

    // contract: opens the starting directory, a path already normalised (empty: the current
    // directory); nullptr when it cannot be enumerated.
    virtual std::unique_ptr<DirReader> OpenStart(const std::string& path) = 0;
};
