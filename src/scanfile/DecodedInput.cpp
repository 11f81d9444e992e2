#include "DecodedInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t RawChunk = 1 << 20;
constexpr unsigned char ZstdMagic[4] = {0x28, 0xB5, 0x2F, 0xFD};
constexpr int MaxWindowLog = 25; // 32 MB

} // namespace

DecodedInput::DecodedInput(const std::string& path) : Raw_(RawChunk, '\0') {
    Fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd_ < 0)
        Error_ = std::string("cannot open: ") + std::strerror(errno);
}

DecodedInput::DecodedInput(std::string_view bytes) : Memory_(bytes) {}

DecodedInput::~DecodedInput() {
    if (Fd_ >= 0)
        close(Fd_);
}

std::string_view DecodedInput::NextRaw() {
    if (RawEnded_ || !Error_.empty())
        return {};
    if (Fd_ < 0) {
        RawEnded_ = true;
        return Memory_;
    }
    for (;;) {
        const ssize_t got = read(Fd_, Raw_.data(), Raw_.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            Error_ = std::string("cannot read: ") + std::strerror(errno);
            return {};
        }
        if (got == 0)
            RawEnded_ = true;
        return std::string_view(Raw_.data(), static_cast<std::size_t>(got));
    }
}

// Gathers the first four bytes (a read may give fewer) and switches to zstd on its magic.
void DecodedInput::StartZstdWhenMagic() {
    Started_ = true;
    Pending_ = NextRaw();
    if (Pending_.size() < 4 && !RawEnded_) {
        Head_.assign(Pending_);
        while (Head_.size() < 4 && !RawEnded_ && Error_.empty())
            Head_.append(NextRaw());
        Pending_ = Head_;
    }
    if (Pending_.size() < 4 || std::memcmp(Pending_.data(), ZstdMagic, 4) != 0)
        return;
    Zstd_.reset(ZSTD_createDStream());
    if (!Zstd_) {
        Error_ = "cannot start zstd";
        return;
    }
    // A frame's header names the window that its decoder must hold; a few hostile bytes could
    // ask for 128 MB or, with long-distance matching, more. 32 MB holds every window that zstd's
    // levels choose without --long, and keeps reading within its 64 MB beyond the tree.
    ZSTD_DCtx_setParameter(Zstd_.get(), ZSTD_d_windowLogMax, MaxWindowLog);
    Decoded_.assign(ZSTD_DStreamOutSize(), '\0');
}

std::string_view DecodedInput::Next() {
    if (!Started_) {
        StartZstdWhenMagic();
        if (!Zstd_ && Error_.empty())
            return std::exchange(Pending_, {});
    }
    if (!Error_.empty())
        return {};
    if (!Zstd_)
        return NextRaw();
    return NextDecompressed();
}

std::string_view DecodedInput::NextDecompressed() {
    for (;;) {
        if (Pending_.empty()) {
            if (RawEnded_) {
                if (FrameState_ != 0)
                    Error_ = "truncated zstd data";
                return {};
            }
            Pending_ = NextRaw();
            if (!Error_.empty())
                return {};
            continue;
        }
        ZSTD_inBuffer in{Pending_.data(), Pending_.size(), 0};
        ZSTD_outBuffer out{Decoded_.data(), Decoded_.size(), 0};
        FrameState_ = ZSTD_decompressStream(Zstd_.get(), &out, &in);
        if (ZSTD_isError(FrameState_)) {
            Error_ = std::string("damaged zstd data: ") + ZSTD_getErrorName(FrameState_);
            return {};
        }
        Pending_.remove_prefix(in.pos);
        if (out.pos > 0)
            return std::string_view(Decoded_.data(), out.pos);
    }
}
