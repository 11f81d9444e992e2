#pragma once

#include <zstd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The bytes of a scan file in chunks, decompressed on the way when the file starts with a zstd
// frame's magic number, from a file or from memory. Memory stays bounded by the chunk sizes,
// whatever the file's size.
class DecodedInput {
public:
    // Reads the file at `path`; opening errors are kept for the first Next.
    explicit DecodedInput(const std::string& path);
    // Reads `bytes`, which must outlive the input.
    explicit DecodedInput(std::string_view bytes);
    DecodedInput(const DecodedInput&) = delete;
    DecodedInput& operator=(const DecodedInput&) = delete;
    ~DecodedInput();

    // The next decompressed chunk; empty at the end or on an error (then Error() is set).
    std::string_view Next();
    const std::string& Error() const { return Error_; }
    bool Compressed() const { return Zstd_ != nullptr; }

private:
    std::string_view NextRaw();
    std::string_view NextDecompressed();
    void StartZstdWhenMagic();

    int Fd_ = -1;
    std::string_view Memory_;
    bool Started_ = false;
    bool RawEnded_ = false;
    std::string Error_;
    std::string Raw_;
    std::string Head_;         // the first bytes, when the first read gave fewer than four
    std::string_view Pending_; // raw bytes read but not yet handed on or decompressed
    std::unique_ptr<ZSTD_DStream, decltype(&ZSTD_freeDStream)> Zstd_{nullptr, ZSTD_freeDStream};
    std::string Decoded_;
    std::size_t FrameState_ = 0; // ZSTD_decompressStream's last answer: 0 at a frame's end
};
