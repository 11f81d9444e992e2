#pragma once

#include "ScanMetadata.h"

#include <string>

class TDirEntry;

// Writes tarn's scan file (docs/scan-file-format.md): the metadata, then the tree below `root` in
// one pre-order pass without recursion and without a copy of the tree. The file appears whole or
// not at all (a temporary file beside it, renamed on success); a name ending in ".zst" is written
// through zstd. The metadata's RootName and Kind are not written: the root's name is its Name.
class ScanFileWriter {
public:
    ScanFileWriter() = delete;
    // The error as "FILE: WHAT", or empty on success.
    static std::string Write(const std::string& path, const TDirEntry& root,
                             const ScanMetadata& metadata);
};
