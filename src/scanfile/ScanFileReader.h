#pragma once

#include "ScanMetadata.h"
#include "ScanReadOptions.h"

#include <string>
#include <string_view>

class DirTree;

// Reads a scan file into a tree, whichever program wrote it: tarn's own scan file (every version
// tarn wrote), ncdu's JSON export (major version 1) or gdu's, each plain or compressed with zstd.
// The kind is told by the content, never by the name. The tree is the scan's: the root in the
// top list at index 0, every list in name order, two siblings of the same name kept as two.
class ScanFileReader {
public:
    struct Result {
        std::string
            Error; // "FILE: WHAT (at byte N)", N counting decompressed bytes; empty on success
        ScanMetadata Metadata;
        bool Ok() const { return Error.empty(); }
    };

    ScanFileReader() = delete;
    // On success `tree` holds the tree (its top list empty when the root itself was unreadable,
    // which Metadata.Unreadable then names); on an error it holds none. `options` apply to ncdu
    // and gdu exports; tarn's own files record how they were counted in Metadata.Counting, and
    // comparing that with what the caller wants is the caller's decision.
    static Result Read(const std::string& path, DirTree& tree, const ScanReadOptions& options = {});
    // The same from bytes in memory; `name` stands for FILE in the message.
    static Result ReadBytes(std::string_view bytes, const std::string& name, DirTree& tree,
                            const ScanReadOptions& options = {});
};
