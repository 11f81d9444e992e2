#pragma once

#include "JsonEventHandler.h"
#include "ScanMetadata.h"
#include "TreeAssembler.h"

#include <optional>
#include <vector>

// Reads tarn's own scan file (docs/scan-file-format.md) into a tree and its metadata, one event
// at a time: the open objects and arrays are a stack on the heap, so any depth is read.
class TarnScanHandler : public JsonEventHandler {
public:
    TarnScanHandler(JsonByteStream& stream, TDirList& top, ScanMetadata& metadata);

    // After the parse: checks what only the end shows (a missing member).
    bool Finish();

protected:
    bool OnStartObject() override;
    bool OnKey(std::string_view key) override;
    bool OnEndObject() override;
    bool OnStartArray() override;
    bool OnEndArray() override;
    bool OnString(std::string_view text) override;
    bool OnNumber(const Number& number) override;
    bool OnBool(bool value) override;
    bool OnScalar(const char* type) override;

private:
    enum class Place { Top, Counting, Excludes, Exclude, Unreadables, Unreadable, Dirs, Dir };
    enum class Member {
        None,
        Format,
        Version,
        Host,
        HostHex,
        Started,
        Ended,
        Counting,
        Unreadable,
        Tree,
        OneFileSystem,
        Exclude,
        HardLinks,
        DiskUsage,
        Text,    // "pattern" or "path"
        TextHex, // "pattern_hex" or "path_hex"
        Name,
        NameHex,
        Files,
        Bytes,
        SubDirs,
    };
    // A byte string being read: its text and, when present, its exact bytes in hex.
    struct ByteText {
        std::optional<std::string> Text;
        std::optional<std::string> Hex;
    };

    bool Expect(const char* what);
    bool Unexpected(const char* type);
    Member TopMember(std::string_view key);
    bool StoreString(std::string_view text);
    // The bytes of `text` (hex first), or a failure; `what` names it in the message.
    std::optional<std::string> Resolve(ByteText& text, const char* what);
    bool OpenDir();
    // Takes the name and checks it and the counts: at "dirs", or at the end without one.
    bool CompleteDir();
    bool CloseDir();

    TreeAssembler Tree_;
    TDirList& Top_;
    ScanMetadata& Metadata_;
    std::vector<Place> Places_;
    Member Pending_ = Member::None;
    int TopMembers_ = 0;
    bool HaveVersion_ = false;
    bool HaveTree_ = false;
    ByteText Host_;
    ByteText Text_; // of the pattern or path being read
    ByteText Name_; // of the directory being read
    TDirEntry* Current_ = nullptr;
    bool HaveFiles_ = false;
    bool HaveBytes_ = false;
    bool DirsSeen_ = false; // the current directory's "dirs" came: no member of it may follow
};
