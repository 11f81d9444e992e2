/*
 * Implements the steps shared by the event handler: it keeps the first error with its offset,
 * checks counts, and consumes the events of skipped values before a subclass sees them.
 */
#include "JsonEventHandler.h"

#include <limits>

bool JsonEventHandler::Fail(const std::string& what) {
    // A later failure keeps the first message. Its offset is the stream position when the failing
    // event arrived.
    if (Error_.empty()) {
        Error_ = what;
        ErrorOffset_ = Stream_.Tell();
    }
    return false;
}

bool JsonEventHandler::TakeCount(const Number& number, std::int64_t& count) {
    if (number.Negative && (number.Magnitude != 0 || !number.Whole))
        return Fail("negative number");
    if (!number.Whole)
        return Fail("number not a whole number below 2^63");
    if (number.Magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return Fail("number beyond 2^63 - 1");
    count = static_cast<std::int64_t>(number.Magnitude);
    return true;
}

bool JsonEventHandler::Scalar() {
    // Every event marks the stream, including skipped ones, so the run limit restarts at each
    // value.
    Stream_.Mark();
    if (Skip_ > 0)
        return true;
    if (SkipNext_) {
        SkipNext_ = false;
        return true;
    }
    return false;
}

bool JsonEventHandler::Open() {
    Stream_.Mark();
    // Opening a container inside a skipped value, or as the value to skip, deepens Skip_, and its
    // close brings it back. This is why SkipRestOfContainer's depth of 1 ends exactly at the
    // current container's close.
    if (Skip_ > 0 || SkipNext_) {
        SkipNext_ = false;
        ++Skip_;
        return true;
    }
    return false;
}

bool JsonEventHandler::Close() {
    Stream_.Mark();
    if (Skip_ > 0) {
        --Skip_;
        return true;
    }
    return false;
}
