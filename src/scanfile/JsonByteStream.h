#pragma once

#include "DecodedInput.h"

#include <cstddef>
#include <string_view>

// DecodedInput as a RapidJSON input stream. RapidJSON reads the character 0 as the end, so the
// stream ends early in two cases the caller checks afterwards: a 0 byte in the data, and a run of
// more than RunLimit bytes since the last Mark (the parser marks at each value it reports), which
// bounds the memory a single string can take.
class JsonByteStream {
public:
    using Ch = char;
    static constexpr std::size_t RunLimit = 1 << 20;

    explicit JsonByteStream(DecodedInput& input) : Input_(input) {}

    Ch Peek() {
        if (Cur_ == End_ && !Refill())
            return '\0';
        return *Cur_;
    }
    Ch Take() {
        if (Cur_ == End_ && !Refill())
            return '\0';
        return *Cur_++;
    }
    // Decompressed bytes read so far.
    std::size_t Tell() const {
        return ChunkStart_ + static_cast<std::size_t>(Cur_ - Chunk_.data());
    }
    void Mark() {
        MarkAt_ = Tell();
        const char* chunkEnd = Chunk_.data() + Chunk_.size();
        End_ = static_cast<std::size_t>(chunkEnd - Cur_) > RunLimit ? Cur_ + RunLimit : chunkEnd;
    }

    bool RunTooLong() const { return RunTooLong_; }
    // After parsing: whether the stream ended because the data did (not early, not on an error).
    bool AtEnd() {
        return Peek() == '\0' && !RunTooLong_ && Chunk_.empty() && Input_.Error().empty();
    }

    // Only for RapidJSON's in-place parsing, which is not used.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    std::size_t PutEnd(Ch*) { return 0; }

private:
    bool Refill();
    void Limit();

    DecodedInput& Input_;
    std::string_view Chunk_;
    std::size_t ChunkStart_ = 0; // the offset of Chunk_'s first byte
    const char* Cur_ = nullptr;
    const char* End_ = nullptr; // the chunk's end, or earlier where the run limit falls
    std::size_t MarkAt_ = 0;
    bool RunTooLong_ = false;
};
