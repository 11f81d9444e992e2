/*
 * Turns the SAX events of an ncdu or gdu JSON export into a directory tree and scan metadata.
 * Places_ is a stack recording what each open container is. Frames_ holds one Frame per open
 * directory array, and its Entry is set once that array's first object has been closed into the
 * tree. Each object's members are gathered in Fields_ as their keys and values arrive, with
 * Pending_ naming the member the next value belongs to, and the entry is added or counted only
 * when the object ends. Hard-linked names may wait in Linked_ until Finish, which runs after a
 * clean parse.
 */
#include "ExportHandler.h"

#include "SaturatingAdd.h"

#include <algorithm>
#include <chrono>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace {

// The root is at index 3 of the top array. TopElements_ counts from 1, so the metadata object
// arrives at count 3 and the root array at count 4.
constexpr int RootElement = 3; // [major, minor, metadata, root]

} // namespace

// Most keys are "name", "asize" and "dsize": the first byte picks the one name to compare.
ExportHandler::Member ExportHandler::EntryMember(std::string_view key) {
    const auto is = [&](std::string_view name, Member member) {
        return key == name ? member : Member::None;
    };
    // An empty key maps to '\0' and falls to None, so front() is never read on an empty view.
    switch (key.empty() ? '\0' : key.front()) {
    case 'n':
        return key == "name" ? Member::Name : is("notreg", Member::NotReg);
    case 'a':
        return is("asize", Member::Asize);
    case 'd':
        return key == "dsize" ? Member::Dsize : is("dev", Member::Dev);
    case 'i':
        return key == "ino" ? Member::Ino : is("items", Member::Items);
    case 'h':
        return is("hlnkc", Member::Hlnkc);
    case 'r':
        return is("read_error", Member::ReadError);
    case 'e':
        return is("excluded", Member::Excluded);
    default:
        return Member::None;
    }
}

ExportHandler::ExportHandler(JsonByteStream& stream, TDirList& top, ScanMetadata& metadata,
                             const ScanReadOptions& options)
    : JsonEventHandler(stream), Tree_(top), Top_(top), Metadata_(metadata), Options_(options) {
    // The caller's metadata is reset so nothing from an earlier read survives. The kind starts as
    // Ncdu and becomes Gdu only through progname, and the counting options are recorded so the
    // result states how its totals were formed.
    Metadata_ = ScanMetadata{};
    Metadata_.Kind = ScanFileKind::Ncdu;
    Metadata_.Counting.HardLinksOnce = options.HardLinksOnce;
    Metadata_.Counting.DiskUsage = options.DiskUsage;
}

bool ExportHandler::Unexpected(const char* type) {
    return Fail(std::string("unexpected ") + type + " here");
}

bool ExportHandler::CountElement() {
    // Only elements of the top array are counted. For [1, 0, {}, [...]] the count runs from 1 to
    // 4, and a fifth element fails.
    if (Places_.back() == Place::Top && ++TopElements_ > RootElement + 1)
        return Fail("more than four elements in the top array");
    return true;
}

bool ExportHandler::OnStartArray() {
    Pending_ = Member::None;
    // The first array opened is the top array; every later array is either a top element or a
    // directory array.
    if (Places_.empty()) {
        Places_.push_back(Place::Top);
        return true;
    }
    if (!CountElement())
        return false;
    const Place place = Places_.back();
    // The root's frame starts with no Entry; the Entry is set when the root's object closes.
    if (place == Place::Top && TopElements_ == RootElement + 1) {
        RootSeen_ = true;
        Places_.push_back(Place::Directory);
        Frames_.push_back({});
        return true;
    }
    // A subdirectory array may only follow the enclosing directory's own object. It starts with
    // that directory's device, so its entries that name no dev inherit it.
    if (place == Place::Directory && Frames_.back().Entry != nullptr) {
        const std::uint64_t dev = Frames_.back().Dev;
        Places_.push_back(Place::Directory);
        Frames_.push_back({nullptr, dev});
        return true;
    }
    return Unexpected(place == Place::Directory ? "array before the directory's object" : "array");
}

bool ExportHandler::OnEndArray() {
    const Place place = Places_.back();
    Places_.pop_back();
    if (place == Place::Top) {
        // Closing the top array with three or fewer elements means the root array never came.
        if (TopElements_ <= RootElement)
            return Fail("no root directory");
        return true;
    }
    const Frame frame = Frames_.back();
    Frames_.pop_back();
    // An empty directory array, [], reaches here with no Entry. A directory left out in
    // CloseDirectoryObject was popped there, and its closing event is consumed by skipping, so it
    // never arrives here.
    if (frame.Entry == nullptr)
        return Fail("a directory array without its object");
    // Called once per kept directory, after all of its children have been added.
    TreeAssembler::Close(*frame.Entry);
    return true;
}

bool ExportHandler::OnStartObject() {
    Pending_ = Member::None;
    if (Places_.empty())
        return Fail("not a scan file: neither an ncdu or gdu export nor tarn's");
    if (!CountElement())
        return false;
    const Place place = Places_.back();
    // The third top element is the metadata object.
    if (place == Place::Top && TopElements_ == RootElement) {
        Places_.push_back(Place::Metadata);
        return true;
    }
    if (place == Place::Directory) {
        // The first object in a directory array describes the directory itself; the objects after
        // it are its files. Fields_ is cleared for each object so no value carries over from one
        // entry to the next.
        EntryIsDirectory_ = Frames_.back().Entry == nullptr;
        Fields_ = {};
        Places_.push_back(Place::Entry);
        return true;
    }
    return Unexpected("object");
}

bool ExportHandler::OnKey(std::string_view key) {
    Pending_ = Member::None;
    if (Places_.back() == Place::Metadata) {
        Pending_ = key == "progname"    ? Member::ProgramName
                   : key == "timestamp" ? Member::Timestamp
                                        : Member::None;
    } else {
        Pending_ = EntryMember(key);
    }
    // The value of a key not read here is skipped whatever it holds, so the nested objects and
    // arrays of unknown members never reach the Place logic.
    if (Pending_ == Member::None)
        SkipNextValue();
    return true;
}

bool ExportHandler::OnEndObject() {
    const Place place = Places_.back();
    Places_.pop_back();
    if (place == Place::Metadata)
        return true;
    return EntryIsDirectory_ ? CloseDirectoryObject() : CloseFileObject();
}

bool ExportHandler::CloseDirectoryObject() {
    if (!Fields_.Name)
        return Fail("an entry without a name");
    Frame& frame = Frames_.back();
    // The parent is the frame below this one. The root's frame has none, so the root gets its own
    // name rules.
    TDirEntry* parent = Frames_.size() > 1 ? Frames_[Frames_.size() - 2].Entry : nullptr;
    if (parent == nullptr) {
        if (const char* problem = TreeAssembler::RootNameProblem(*Fields_.Name))
            return Fail(std::string("root name: ") + problem);
    } else if (const char* problem = TreeAssembler::NameProblem(*Fields_.Name)) {
        return Fail(problem);
    }
    // The root's name is recorded before the excluded and read_error checks, so an unreadable root
    // still names itself in the metadata.
    if (parent == nullptr)
        Metadata_.RootName = *Fields_.Name;
    if (Fields_.Excluded && parent == nullptr)
        return Fail("the root directory is marked excluded");
    // A root with read_error leaves the top list empty while RootSeen_ stays true, so Finish still
    // succeeds.
    if (Fields_.ReadError || Fields_.Excluded) {
        if (Fields_.ReadError)
            Metadata_.Unreadable.push_back(TreeAssembler::PathOf(parent, *Fields_.Name));
        // Left out with everything below it: the array is closed here, its rest goes unseen.
        Places_.pop_back();
        Frames_.pop_back();
        SkipRestOfContainer();
        return true;
    }
    // Without a dev member, the frame keeps the device inherited from its parent's frame, which is
    // 0 for the root.
    if (Fields_.Dev)
        frame.Dev = *Fields_.Dev;
    frame.Entry = parent == nullptr ? &Tree_.AddRoot(std::move(*Fields_.Name))
                                    : &Tree_.AddChild(*parent, std::move(*Fields_.Name));
    return true;
}

bool ExportHandler::CloseFileObject() {
    if (!Fields_.Name)
        return Fail("an entry without a name");
    if (const char* problem = TreeAssembler::NameProblem(*Fields_.Name))
        return Fail(problem);
    // An excluded file must still have a valid name, but it adds nothing.
    if (Fields_.Excluded)
        return true;
    TDirEntry& entry = *Frames_.back().Entry;
    // The option picks dsize or asize; a member missing from the object counts as 0.
    const std::int64_t bytes = Options_.DiskUsage ? Fields_.Dsize : Fields_.Asize;
    // With HardLinksOnce, gdu names marked hlnkc are dropped, and ncdu names with an ino wait in
    // Linked_ for Finish. An hlnkc name without an ino falls through and counts like any file.
    if (Options_.HardLinksOnce && Fields_.Hlnkc) {
        if (Metadata_.Kind == ScanFileKind::Gdu)
            return true; // gdu tags the names after the first it met, which alone counts
        if (Fields_.Ino) {
            Linked_.push_back(
                {Fields_.Dev.value_or(Frames_.back().Dev), *Fields_.Ino, &entry, bytes});
            return true;
        }
    }
    // Each kept file adds one to Files and its bytes to Bytes of the directory that holds it.
    entry.Files = SaturatingAdd(entry.Files, std::int64_t{1});
    entry.Bytes = SaturatingAdd(entry.Bytes, bytes);
    return true;
}

bool ExportHandler::OnString(std::string_view text) {
    // Every value clears Pending_, so a member key applies to exactly one value.
    const Member member = std::exchange(Pending_, Member::None);
    // A string in the top array is counted first, so a fifth element reports too many elements
    // rather than an unexpected string.
    if (Places_.empty() || Places_.back() == Place::Top)
        return CountElement() && Unexpected("string");
    switch (member) {
    case Member::ProgramName:
        // Any progname other than "gdu" leaves the kind at Ncdu.
        if (text == "gdu")
            Metadata_.Kind = ScanFileKind::Gdu;
        return true;
    case Member::Name:
        Fields_.Name = text;
        return true;
    case Member::Excluded:
        // A string for excluded marks the entry excluded, whatever its text.
        Fields_.Excluded = true;
        return true;
    default:
        return Unexpected("string");
    }
}

bool ExportHandler::TakeWhole(const Number& number, std::uint64_t& value) {
    // Unlike TakeCount, this allows the full uint64 range, for dev and ino.
    if (number.Negative)
        return Fail("negative number");
    if (!number.Whole)
        return Fail("number not a whole number below 2^64");
    value = number.Magnitude;
    return true;
}

bool ExportHandler::OnNumber(const Number& number) {
    const Member member = std::exchange(Pending_, Member::None);
    if (Places_.empty())
        return Unexpected("number");
    if (Places_.back() == Place::Top) {
        if (!CountElement())
            return false;
        std::int64_t version = 0;
        // Top elements 1 and 2 are the major and minor versions; any later number there is
        // unexpected. When TakeCount fails it has already stored its error, so plain false is
        // returned.
        if (TopElements_ > 2 || !TakeCount(number, version))
            return TopElements_ > 2 ? Unexpected("number") : false;
        if (TopElements_ == 1 && version != 1)
            return Fail("unsupported export major version " + std::to_string(version));
        // The minor version is clamped to 2^30 so it fits in an int: 7 stays 7, and 5000000000
        // becomes 1073741824.
        if (TopElements_ == 2)
            Metadata_.FormatVersion = static_cast<int>(std::min<std::int64_t>(version, 1 << 30));
        return true;
    }
    std::int64_t count = 0;
    std::uint64_t whole = 0;
    switch (member) {
    case Member::Timestamp:
        if (!TakeCount(number, count))
            return false;
        // Beyond any calendar a time can show; refused rather than wrapped.
        if (count > (std::int64_t{1} << 40))
            return Fail("timestamp out of range");
        Metadata_.ScanStarted = std::chrono::sys_seconds(std::chrono::seconds(count));
        return true;
    case Member::Asize:
        return TakeCount(number, Fields_.Asize);
    case Member::Dsize:
        return TakeCount(number, Fields_.Dsize);
    case Member::Items:
        // items is only checked as a count and then dropped. On a directory, it records that the
        // file carries directory totals.
        if (EntryIsDirectory_)
            Metadata_.DirectoryTotals = true;
        return TakeCount(number, count);
    case Member::Dev:
        if (!TakeWhole(number, whole))
            return false;
        Fields_.Dev = whole;
        return true;
    case Member::Ino:
        if (!TakeWhole(number, whole))
            return false;
        Fields_.Ino = whole;
        return true;
    default:
        return Unexpected("number");
    }
}

bool ExportHandler::OnBool(bool value) {
    const Member member = std::exchange(Pending_, Member::None);
    if (Places_.empty() || Places_.back() == Place::Top)
        return CountElement() && Unexpected("true or false");
    switch (member) {
    case Member::Hlnkc:
        Fields_.Hlnkc = value;
        return true;
    case Member::ReadError:
        Fields_.ReadError = value;
        return true;
    case Member::Excluded:
        Fields_.Excluded = value;
        return true;
    // notreg is accepted and ignored, so such entries are counted like regular files.
    case Member::NotReg:
        return true;
    default:
        return Unexpected("true or false");
    }
}

bool ExportHandler::OnScalar(const char* type) {
    // Skipped values never arrive here, because the base class consumes them, so any null or raw
    // number that does arrive fails.
    Pending_ = Member::None;
    return Unexpected(type);
}

void ExportHandler::CountLinkedNamesOnce() {
    // Pre-order positions of the directories that hold linked names, siblings in name order.
    std::unordered_map<const TDirEntry*, std::size_t> position;
    // Only directories that hold linked names get a map slot, so the walk below records positions
    // for just those.
    for (const LinkedName& name : Linked_)
        position.emplace(name.Entry, 0);
    std::size_t index = 0;
    // The walk starts at the root and numbers each entry in the order NextEntry visits it.
    for (TDirEntry* entry = Top_.front().get(); entry != nullptr;
         entry = NextEntry(*entry, false), ++index) {
        if (const auto found = position.find(entry); found != position.end())
            found->second = index;
    }
    // Sorting by (dev, ino, position) groups the names of one file with the earliest one in the
    // walk first. Every Entry is already in the map, so operator[] inserts nothing.
    std::sort(Linked_.begin(), Linked_.end(), [&](const LinkedName& a, const LinkedName& b) {
        return std::tie(a.Dev, a.Ino, position[a.Entry]) <
               std::tie(b.Dev, b.Ino, position[b.Entry]);
    });
    // Only the first name of each (dev, ino) is counted. For example, names of inode 9 on device 2
    // in directories at positions 4 and 1 add one file and its bytes to position 1 alone.
    for (std::size_t i = 0; i < Linked_.size(); ++i) {
        const LinkedName& name = Linked_[i];
        if (i > 0 && Linked_[i - 1].Dev == name.Dev && Linked_[i - 1].Ino == name.Ino)
            continue;
        name.Entry->Files = SaturatingAdd(name.Entry->Files, std::int64_t{1});
        name.Entry->Bytes = SaturatingAdd(name.Entry->Bytes, name.Bytes);
    }
    // Cleared so that a second Finish counts nothing twice.
    Linked_.clear();
}

bool ExportHandler::Finish() {
    if (!RootSeen_)
        return Fail("no root directory");
    // Top_ is empty when the root was unreadable, which leaves no directory to credit.
    if (!Linked_.empty() && !Top_.empty())
        CountLinkedNamesOnce();
    return true;
}
