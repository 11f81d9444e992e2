/*
 * Writes a file through a temporary sibling, so the target is either replaced whole or left as it
 * was. Write fills a fixed buffer, Drain hands it to WriteOut raw or through zstd, and Fail keeps
 * only the first error, after which nothing more is written. Commit flushes, ends the frame,
 * closes and renames.
 */
#include "AtomicFileSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t BufferSize = 1 << 20;
constexpr int CompressionLevel = 3; // zstd's default: far faster than the scan, a third the size

// A name beside the target that no other writer in this or another process picks.
std::string TemporaryName(const std::string& path, int attempt) {
    // Atomic so threads of one process get distinct numbers; the pid separates processes, and the
    // attempt number changes on each retry.
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(attempt);
}

} // namespace

AtomicFileSink::AtomicFileSink(std::string path, bool compress)
    : Path_(std::move(path)), Buffer_(BufferSize, '\0') {
    for (int attempt = 0; Fd_ < 0; ++attempt) {
        TempPath_ = TemporaryName(Path_, attempt);
        Fd_ = open(TempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is retried, at most 101 times; clearing TempPath_ keeps
        // Discard from unlinking a file this sink did not create.
        if (Fd_ < 0 && (errno != EEXIST || attempt == 100)) {
            const int error = errno;
            TempPath_.clear();
            Fail("cannot create", error);
            return;
        }
    }
    if (compress) {
        Zstd_.reset(ZSTD_createCStream());
        if (!Zstd_ || ZSTD_isError(ZSTD_CCtx_setParameter(Zstd_.get(), ZSTD_c_compressionLevel,
                                                          CompressionLevel))) {
            Fail("cannot start zstd", ENOMEM);
            return;
        }
        Compressed_.resize(ZSTD_CStreamOutSize());
    }
}

AtomicFileSink::~AtomicFileSink() {
    Discard();
}

void AtomicFileSink::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        // After a failure Drain only empties the buffer, so later writes are dropped without
        // growing it.
        if (Used_ == Buffer_.size())
            Drain();
        const std::size_t part = std::min(bytes.size(), Buffer_.size() - Used_);
        std::memcpy(Buffer_.data() + Used_, bytes.data(), part);
        Used_ += part;
        bytes.remove_prefix(part);
    }
}

void AtomicFileSink::Drain() {
    if (Error_.empty() && Used_ > 0) {
        if (!Zstd_) {
            WriteOut(Buffer_.data(), Used_);
        } else {
            ZSTD_inBuffer in{Buffer_.data(), Used_, 0};
            while (Error_.empty() && in.pos < in.size) {
                ZSTD_outBuffer out{Compressed_.data(), Compressed_.size(), 0};
                // zstd may keep input for later and write nothing yet; the loop runs until it has
                // taken the whole buffer.
                const std::size_t result =
                    ZSTD_compressStream2(Zstd_.get(), &out, &in, ZSTD_e_continue);
                if (ZSTD_isError(result))
                    Fail(std::string("zstd: ") + ZSTD_getErrorName(result), EIO);
                else
                    WriteOut(Compressed_.data(), out.pos);
            }
        }
    }
    Used_ = 0;
}

void AtomicFileSink::WriteOut(const char* data, std::size_t size) {
    while (Error_.empty() && size > 0) {
        const ssize_t written = write(Fd_, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A zero-byte write is taken as a full disk, so the loop cannot spin forever.
        if (written <= 0) {
            Fail("cannot write", written < 0 ? errno : ENOSPC);
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

std::string AtomicFileSink::Commit() {
    Drain();
    if (Zstd_) {
        ZSTD_inBuffer in{nullptr, 0, 0};
        // With ZSTD_e_end the call answers how many bytes still wait to be flushed; 1 only enters
        // the loop, which ends at 0.
        std::size_t remaining = 1;
        while (Error_.empty() && remaining != 0) {
            ZSTD_outBuffer out{Compressed_.data(), Compressed_.size(), 0};
            remaining = ZSTD_compressStream2(Zstd_.get(), &out, &in, ZSTD_e_end);
            if (ZSTD_isError(remaining))
                Fail(std::string("zstd: ") + ZSTD_getErrorName(remaining), EIO);
            else
                WriteOut(Compressed_.data(), out.pos);
        }
    }
    // A failing close is reported too, and stops the rename before an incomplete file can replace
    // the target.
    if (Error_.empty() && close(std::exchange(Fd_, -1)) != 0)
        Fail("cannot write", errno);
    if (Error_.empty() && rename(TempPath_.c_str(), Path_.c_str()) != 0)
        Fail("cannot replace", errno);
    if (Error_.empty())
        TempPath_.clear();
    // On a failure this closes a still open descriptor and removes the temporary file; after
    // success nothing is left to remove.
    Discard();
    return Error_;
}

void AtomicFileSink::Fail(const std::string& what, int error) {
    if (Error_.empty())
        Error_ = Path_ + ": " + what + ": " + std::strerror(error);
}

void AtomicFileSink::Discard() {
    if (Fd_ >= 0)
        close(std::exchange(Fd_, -1));
    if (!TempPath_.empty())
        unlink(TempPath_.c_str());
    TempPath_.clear();
}
