#pragma once

#include "JsonByteStream.h"

#include <rapidjson/reader.h>

#include <cstdint>
#include <string>
#include <string_view>

// The part of a scan file reader that RapidJSON's SAX parser talks to: it folds the parser's
// number events into one, skips the values that a subclass asks to skip (an unknown member,
// whatever it holds), marks the stream at each event, and keeps the first error with its byte
// offset. Returning false from an event stops the parse.
class JsonEventHandler {
public:
    struct Number {
        bool Negative = false;
        bool Whole = true; // false for a fraction, an exponent or beyond 64 bits
        std::uint64_t Magnitude = 0;
    };

    explicit JsonEventHandler(JsonByteStream& stream) : Stream_(stream) {}
    virtual ~JsonEventHandler() = default;

    const std::string& Error() const { return Error_; }
    std::size_t ErrorOffset() const { return ErrorOffset_; }

    // RapidJSON's handler interface.
    bool Null() { return Scalar() || OnScalar("null"); }
    bool Bool(bool value) { return Scalar() || OnBool(value); }
    bool Int(int value) { return Int64(value); }
    bool Uint(unsigned value) { return Uint64(value); }
    bool Int64(std::int64_t value) {
        return Scalar() || OnNumber({value < 0, true,
                                     value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value)});
    }
    bool Uint64(std::uint64_t value) { return Scalar() || OnNumber({false, true, value}); }
    bool Double(double value) { return Scalar() || OnNumber({value < 0, false, 0}); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) {
        return Scalar() || OnScalar("number");
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        return Scalar() || OnString(std::string_view(text, length));
    }
    bool StartObject() { return Open() || OnStartObject(); }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        Stream_.Mark();
        return Skip_ > 0 || OnKey(std::string_view(text, length));
    }
    bool EndObject(rapidjson::SizeType) { return Close() || OnEndObject(); }
    bool StartArray() { return Open() || OnStartArray(); }
    bool EndArray(rapidjson::SizeType) { return Close() || OnEndArray(); }

protected:
    virtual bool OnStartObject() = 0;
    virtual bool OnKey(std::string_view key) = 0;
    virtual bool OnEndObject() = 0;
    virtual bool OnStartArray() = 0;
    virtual bool OnEndArray() = 0;
    virtual bool OnString(std::string_view text) = 0;
    virtual bool OnNumber(const Number& number) = 0;
    virtual bool OnBool(bool value) = 0;
    // null, or a value of a type no member that is read here has.
    virtual bool OnScalar(const char* type) = 0;

    // The next value, with everything inside it, goes unseen.
    void SkipNextValue() { SkipNext_ = true; }
    // The rest of the open object or array, its end included, goes unseen.
    void SkipRestOfContainer() { Skip_ = 1; }
    // Keeps the first error; always false, to stop the parse.
    bool Fail(const std::string& what);
    // A count (docs/scan-file-format.md): a whole number from 0 to 2^63 - 1.
    bool TakeCount(const Number& number, std::int64_t& count);

private:
    // Each returns true when it consumed the event for a skipped value.
    bool Scalar();
    bool Open();
    bool Close();

    JsonByteStream& Stream_;
    bool SkipNext_ = false;
    std::size_t Skip_ = 0; // depth inside a skipped value
    std::string Error_;
    std::size_t ErrorOffset_ = 0;
};
