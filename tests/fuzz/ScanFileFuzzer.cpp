// libFuzzer target: any bytes go to the scan-file reader, which must accept or refuse them without
// a crash, a sanitizer report, a leak or an allocation beyond its bounds. Built twice, each seeded
// with one reader's files (tarn's own, or ncdu's and gdu's exports); the reader tells them apart
// by content, so mutations cross over freely.
#include "DirTree.h"
#include "ScanFileReader.h"

#include <zstd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every list in name order, every entry pointing at its list and parent, names as the format
// allows, no negative count.
void CheckTree(const DirTree& tree) {
    struct Level {
        const TDirList* List;
        const TDirEntry* Owner;
        std::size_t Next;
    };
    if (tree.DirList->size() > 1)
        __builtin_trap();
    std::vector<Level> levels{{tree.DirList.get(), nullptr, 0}};
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.Next == level.List->size()) {
            levels.pop_back();
            continue;
        }
        const TDirEntry& entry = *(*level.List)[level.Next];
        if (level.Next > 0 && CompareEntryNames(*(*level.List)[level.Next - 1], entry) > 0)
            __builtin_trap();
        ++level.Next;
        if (entry.List != level.List || entry.Parent != level.Owner || entry.Files < 0 ||
            entry.Bytes < 0 || entry.Name.empty() || entry.Name.find('\0') != std::string::npos)
            __builtin_trap();
        if (entry.Parent != nullptr &&
            (entry.Name == "." || entry.Name == ".." || entry.Name.find('/') != std::string::npos))
            __builtin_trap();
        if (entry.SubDirs)
            levels.push_back({entry.SubDirs.get(), &entry, 0});
    }
}

ScanFileReader::Result ReadChecked(std::string_view bytes, const ScanReadOptions& options) {
    DirTree tree;
    ScanFileReader::Result result = ScanFileReader::ReadBytes(bytes, "fuzz", tree, options);
    if (result.Ok() != (tree.DirList != nullptr))
        __builtin_trap();
    if (result.Ok())
        CheckTree(tree);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The options come from the last byte, so that every reader option meets every input.
    const unsigned flags = size > 0 ? data[size - 1] : 0;
    const ScanReadOptions options{(flags & 1) != 0, (flags & 2) != 0};
    const ScanFileReader::Result plain = ReadChecked(bytes, options);
    // Compressed, the same bytes read the same, the message's offset included (it counts
    // decompressed bytes); an input that is itself a zstd frame would be read as JSON then.
    if (size < 16384 && (size < 4 || std::memcmp(data, "\x28\xb5\x2f\xfd", 4) != 0)) {
        std::string packed(ZSTD_compressBound(size), '\0');
        packed.resize(ZSTD_compress(packed.data(), packed.size(), data, size, 1));
        const ScanFileReader::Result compressed = ReadChecked(packed, options);
        if (compressed.Error != plain.Error)
            __builtin_trap();
    }
    return 0;
}
