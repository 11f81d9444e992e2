#include "JsonByteStream.h"

#include <algorithm>

void JsonByteStream::Limit() {
    const char* chunkEnd = Chunk_.data() + Chunk_.size();
    const std::size_t left = MarkAt_ + RunLimit - ChunkStart_; // from the chunk's first byte
    End_ = left < Chunk_.size() ? Chunk_.data() + left : chunkEnd;
}

bool JsonByteStream::Refill() {
    if (RunTooLong_)
        return false;
    if (Cur_ != Chunk_.data() + Chunk_.size()) { // stopped at the run limit, not the chunk's end
        RunTooLong_ = true;
        return false;
    }
    ChunkStart_ += Chunk_.size();
    Chunk_ = Input_.Next();
    Cur_ = Chunk_.data();
    Limit();
    if (Cur_ == End_ && !Chunk_.empty()) {
        RunTooLong_ = true;
        return false;
    }
    return !Chunk_.empty();
}
