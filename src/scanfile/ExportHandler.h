#pragma once

#include "JsonEventHandler.h"
#include "ScanMetadata.h"
#include "ScanReadOptions.h"
#include "TreeAssembler.h"

#include <cstdint>
#include <optional>
#include <vector>

// Reads the JSON export that ncdu and gdu write with -o, major version 1:
//   [1, MINOR, {metadata}, [{root}, {file}, ..., [{directory}, ...], ...]]
// A directory is an array whose first element is its own object; its files are the objects
// after it (regular or "notreg"), its bytes their "asize" summed. Entries marked "excluded" are
// left out; a directory marked "read_error" is left out with its subtree and noted unreadable.
// Directory objects' own sizes are never counted, so totals on them count nothing twice.
class ExportHandler : public JsonEventHandler {
public:
    ExportHandler(JsonByteStream& stream, TDirList& top, ScanMetadata& metadata,
                  const ScanReadOptions& options);

    // After the parse: checks the end and counts hard-linked files once when asked.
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
    enum class Place { Top, Metadata, Directory, Entry };
    enum class Member {
        None,
        ProgramName,
        Timestamp,
        Name,
        Asize,
        Dsize,
        Dev,
        Ino,
        Hlnkc,
        ReadError,
        Excluded,
        NotReg,
        Items,
    };
    // One open directory array.
    struct Frame {
        TDirEntry* Entry = nullptr; // none until its object has been read
        std::uint64_t Dev = 0;      // its device, inherited when its object names none
    };
    // What an entry's object said.
    struct Fields {
        std::optional<std::string> Name;
        std::int64_t Asize = 0;
        std::int64_t Dsize = 0;
        std::optional<std::uint64_t> Dev;
        std::optional<std::uint64_t> Ino;
        bool Hlnkc = false;
        bool ReadError = false;
        bool Excluded = false;
    };
    // A name of a file with several, held back until the whole tree is known.
    struct LinkedName {
        std::uint64_t Dev;
        std::uint64_t Ino;
        TDirEntry* Entry;
        std::int64_t Bytes;
    };

    static Member EntryMember(std::string_view key);
    bool Unexpected(const char* type);
    // Counts an element of the open top or directory array; false for one too many.
    bool CountElement();
    bool CloseDirectoryObject();
    bool CloseFileObject();
    bool TakeWhole(const Number& number, std::uint64_t& value);
    void CountLinkedNamesOnce();

    TreeAssembler Tree_;
    TDirList& Top_;
    ScanMetadata& Metadata_;
    ScanReadOptions Options_;
    std::vector<Place> Places_;
    std::vector<Frame> Frames_;
    int TopElements_ = 0;
    bool RootSeen_ = false;
    bool EntryIsDirectory_ = false;
    Member Pending_ = Member::None;
    Fields Fields_;
    std::vector<LinkedName> Linked_;
};
