#pragma once

#include <zstd.h>

#include <memory>
#include <string>
#include <string_view>

// Writes a file in one go or not at all: the bytes go to a temporary file beside the target,
// through zstd when asked, and Commit renames it over the target. Anything short of a successful
// Commit (an error, or the sink destroyed first) removes the temporary file.
class AtomicFileSink {
public:
    AtomicFileSink(std::string path, bool compress);
    AtomicFileSink(const AtomicFileSink&) = delete;
    AtomicFileSink& operator=(const AtomicFileSink&) = delete;
    ~AtomicFileSink();

    // Buffered; after the first failure every call does nothing and Error() says what failed.
    void Write(std::string_view bytes);
    void Write(char c) {
        if (Used_ == Buffer_.size())
            Drain();
        Buffer_[Used_++] = c;
    }
    // Flushes, closes and renames; the error, or empty on success.
    std::string Commit();
    const std::string& Error() const { return Error_; }

private:
    void Drain();
    void WriteOut(const char* data, std::size_t size);
    void Fail(const std::string& what, int error);
    void Discard();

    std::string Path_;
    std::string TempPath_;
    int Fd_ = -1;
    std::string Error_;
    std::string Buffer_;
    std::size_t Used_ = 0;
    std::unique_ptr<ZSTD_CStream, decltype(&ZSTD_freeCStream)> Zstd_{nullptr, ZSTD_freeCStream};
    std::string Compressed_;
};
