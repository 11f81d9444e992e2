/*
 * Reads a tarn scan file one JSON event at a time, filling the caller's tree and metadata as
 * values arrive. Places_ is a stack of where the reader stands, and Pending_ names the member
 * whose value comes next: OnKey sets it, and each value handler takes it with std::exchange, so it
 * applies to one value only. A directory is added through TreeAssembler when its object opens,
 * checked at its "dirs" array or at its end, and its children sorted when "dirs" closes, while
 * Current_ walks down and back up. Finish must run after the parse to check for missing members
 * and to set Host and RootName.
 */
#include "TarnScanHandler.h"

#include "ByteStrings.h"

#include <utility>

namespace {

constexpr std::string_view FormatName = "tarn-scan";
// Only this exact version is accepted; any other number fails the read in OnNumber.
constexpr int Version = 1;

} // namespace

TarnScanHandler::TarnScanHandler(JsonByteStream& stream, TDirList& top, ScanMetadata& metadata)
    : JsonEventHandler(stream), Tree_(top), Top_(top), Metadata_(metadata) {
    // Resets every field first, so nothing from an earlier read is left in the caller's metadata.
    Metadata_ = ScanMetadata{};
    Metadata_.Kind = ScanFileKind::Tarn;
}

bool TarnScanHandler::Expect(const char* what) {
    return Fail(std::string("expected ") + what);
}

bool TarnScanHandler::Unexpected(const char* type) {
    return Fail(std::string("unexpected ") + type + " here");
}

TarnScanHandler::Member TarnScanHandler::TopMember(std::string_view key) {
    if (key == "host")
        return Member::Host;
    if (key == "host_hex")
        return Member::HostHex;
    if (key == "scan_started")
        return Member::Started;
    if (key == "scan_ended")
        return Member::Ended;
    if (key == "counting")
        return Member::Counting;
    if (key == "unreadable")
        return Member::Unreadable;
    if (key == "tree")
        return Member::Tree;
    return Member::None;
}

bool TarnScanHandler::OnStartObject() {
    const Member member = std::exchange(Pending_, Member::None);
    // The stack is empty only before the outermost object, which is therefore the top level.
    if (Places_.empty()) {
        Places_.push_back(Place::Top);
        return true;
    }
    const Place place = Places_.back();
    if (place == Place::Top && member == Member::Counting) {
        Places_.push_back(Place::Counting);
        return true;
    }
    if (place == Place::Top && member == Member::Tree) {
        // A second "tree" would add a second root, so it is refused.
        if (HaveTree_)
            return Fail("a second tree");
        HaveTree_ = true;
        return OpenDir();
    }
    if (place == Place::Excludes || place == Place::Unreadables) {
        Places_.push_back(place == Place::Excludes ? Place::Exclude : Place::Unreadable);
        // Cleared so that a "pattern" or "path" half left from the previous element cannot fill in
        // for this one.
        Text_ = {};
        return true;
    }
    // Each object inside a directory's "dirs" array is a subdirectory of Current_.
    if (place == Place::Dirs)
        return OpenDir();
    return Unexpected("object");
}

bool TarnScanHandler::OnKey(std::string_view key) {
    const Place place = Places_.back();
    Pending_ = Member::None;
    switch (place) {
    case Place::Top:
        ++TopMembers_;
        // Order is checked only for the first two members, so a file that is not a tarn scan fails
        // at its first key. For example, {"version":1,"format":…} fails at "version".
        if (TopMembers_ == 1) {
            if (key != "format")
                return Fail("not a tarn scan file: the first member is not \"format\"");
            Pending_ = Member::Format;
        } else if (TopMembers_ == 2) {
            if (key != "version")
                return Fail("the second member is not \"version\"");
            Pending_ = Member::Version;
        } else {
            Pending_ = TopMember(key);
        }
        break;
    case Place::Counting:
        if (key == "one_file_system")
            Pending_ = Member::OneFileSystem;
        else if (key == "exclude")
            Pending_ = Member::Exclude;
        else if (key == "hard_links")
            Pending_ = Member::HardLinks;
        else if (key == "disk_usage")
            Pending_ = Member::DiskUsage;
        else
            return Fail("counted with an option this tarn does not know: " + std::string(key));
        break;
    case Place::Exclude:
        Pending_ = key == "pattern"       ? Member::Text
                   : key == "pattern_hex" ? Member::TextHex
                                          : Member::None;
        break;
    case Place::Unreadable:
        Pending_ = key == "path"       ? Member::Text
                   : key == "path_hex" ? Member::TextHex
                                       : Member::None;
        break;
    case Place::Dir:
        Pending_ = key == "name"       ? Member::Name
                   : key == "name_hex" ? Member::NameHex
                   : key == "files"    ? Member::Files
                   : key == "bytes"    ? Member::Bytes
                   : key == "dirs"     ? Member::SubDirs
                                       : Member::None;
        // After "dirs" the name and counts have already been checked by CompleteDir, so a later
        // one is refused; unknown keys are still skipped.
        if (Pending_ != Member::None && DirsSeen_)
            return Fail("a directory's member after its \"dirs\"");
        break;
    default:
        break;
    }
    // This covers every unknown key, whatever its value's type, so it never reaches the value
    // handlers.
    if (Pending_ == Member::None)
        SkipNextValue();
    return true;
}

bool TarnScanHandler::OnEndObject() {
    const Place place = Places_.back();
    Places_.pop_back();
    switch (place) {
    case Place::Top:
        return true;
    case Place::Exclude:
    case Place::Unreadable: {
        const bool exclude = place == Place::Exclude;
        std::optional<std::string> bytes = Resolve(Text_, exclude ? "pattern" : "path");
        if (!bytes)
            return false;
        // Patterns and unreadable paths follow the root's rule, not a single name's: not empty, at
        // most 65536 bytes and no 0 byte, with slashes allowed.
        if (const char* problem = TreeAssembler::RootNameProblem(*bytes))
            return Fail(std::string(exclude ? "pattern: " : "unreadable path: ") + problem);
        (exclude ? Metadata_.Counting.ExcludePatterns : Metadata_.Unreadable)
            .push_back(std::move(*bytes));
        return true;
    }
    case Place::Dir:
        return CloseDir();
    default:
        return true;
    }
}

bool TarnScanHandler::OnStartArray() {
    const Member member = std::exchange(Pending_, Member::None);
    // A top-level array means the file is not a tarn scan file.
    if (Places_.empty())
        return Fail("not a tarn scan file");
    const Place place = Places_.back();
    if (place == Place::Top && member == Member::Unreadable) {
        Places_.push_back(Place::Unreadables);
        return true;
    }
    if (place == Place::Counting && member == Member::Exclude) {
        Places_.push_back(Place::Excludes);
        return true;
    }
    if (place == Place::Dir && member == Member::SubDirs) {
        // CompleteDir must run here, before any child opens: the children reuse Name_ and the
        // per-directory flags, which OpenDir resets.
        if (!CompleteDir()) // its subdirectories need it whole
            return false;
        Places_.push_back(Place::Dirs);
        return true;
    }
    return Unexpected("array");
}

bool TarnScanHandler::OnEndArray() {
    const Place place = Places_.back();
    Places_.pop_back();
    // Each child's CloseDir has moved Current_ back up, so Current_ is again the directory that
    // owns this array.
    if (place == Place::Dirs) {
        TreeAssembler::Close(*Current_);
        // This also tells CloseDir that CompleteDir has already run for this directory.
        DirsSeen_ = true;
    }
    return true;
}

bool TarnScanHandler::OnString(std::string_view text) {
    const Member member = std::exchange(Pending_, Member::None);
    switch (member) {
    case Member::Format:
        if (text != FormatName)
            return Fail("not a tarn scan file: format \"" + std::string(text) + "\"");
        return true;
    case Member::Host:
        Host_.Text = text;
        return true;
    case Member::HostHex:
        Host_.Hex = text;
        return true;
    case Member::Started:
    case Member::Ended: {
        // A value that fails to parse fails the read instead of leaving the time absent.
        const auto time = ByteStrings::ParseUtc(text);
        if (!time)
            return Fail("a time not in the form YYYY-MM-DDTHH:MM:SSZ");
        (member == Member::Started ? Metadata_.ScanStarted : Metadata_.ScanEnded) = time;
        return true;
    }
    case Member::HardLinks:
        if (text != "each" && text != "once")
            return Fail("hard_links neither \"each\" nor \"once\"");
        // Only the two words are accepted; "once" sets HardLinksOnce, and "each" leaves it false.
        Metadata_.Counting.HardLinksOnce = text == "once";
        return true;
    case Member::Text:
        Text_.Text = text;
        return true;
    case Member::TextHex:
        Text_.Hex = text;
        return true;
    case Member::Name:
        Name_.Text = text;
        return true;
    case Member::NameHex:
        Name_.Hex = text;
        return true;
    // This also catches a string given for a member that wants a number or a bool, such as
    // "version".
    default:
        return Unexpected("string");
    }
}

bool TarnScanHandler::OnNumber(const Number& number) {
    const Member member = std::exchange(Pending_, Member::None);
    std::int64_t value = 0;
    switch (member) {
    case Member::Version:
        if (!TakeCount(number, value))
            return false;
        if (value != Version)
            return Fail("unsupported scan file version " + std::to_string(value));
        HaveVersion_ = true;
        Metadata_.FormatVersion = Version;
        return true;
    case Member::Files:
        // The flags are set before TakeCount, so whether the count is valid is left to TakeCount's
        // result.
        HaveFiles_ = true;
        return TakeCount(number, Current_->Files);
    case Member::Bytes:
        HaveBytes_ = true;
        return TakeCount(number, Current_->Bytes);
    default:
        return Unexpected("number");
    }
}

bool TarnScanHandler::OnBool(bool value) {
    const Member member = std::exchange(Pending_, Member::None);
    switch (member) {
    case Member::OneFileSystem:
        Metadata_.Counting.OneFileSystem = value;
        return true;
    case Member::DiskUsage:
        Metadata_.Counting.DiskUsage = value;
        return true;
    default:
        return Unexpected("true or false");
    }
}

bool TarnScanHandler::OnScalar(const char* type) {
    // Cleared so the refused value's member cannot apply to anything after it.
    Pending_ = Member::None;
    return Unexpected(type);
}

std::optional<std::string> TarnScanHandler::Resolve(ByteText& text, const char* what) {
    // When both forms are present the hex one wins. For example, {"name":"a","name_hex":"62"}
    // takes its bytes from "62".
    if (text.Hex) {
        std::optional<std::string> bytes = ByteStrings::FromHex(*text.Hex);
        if (!bytes)
            Fail(std::string(what) + "_hex not an even number of hexadecimal digits");
        return bytes;
    }
    if (!text.Text) {
        Fail(std::string("a ") + what + " missing");
        return std::nullopt;
    }
    // The text is moved out, so each ByteText is resolved at most once after it is filled.
    return std::move(*text.Text);
}

bool TarnScanHandler::OpenDir() {
    // The first directory opened becomes the root, because Current_ is still null; each later one
    // becomes a child of Current_. Its name stays empty until CompleteDir.
    Current_ = Current_ == nullptr ? &Tree_.AddRoot({}) : &Tree_.AddChild(*Current_, {});
    Places_.push_back(Place::Dir);
    Name_ = {};
    HaveFiles_ = HaveBytes_ = DirsSeen_ = false;
    return true;
}

bool TarnScanHandler::CompleteDir() {
    std::optional<std::string> name = Resolve(Name_, "name");
    if (!name)
        return false;
    // The root's name may be a whole path with slashes; every name below it must be a single name.
    const bool root = Current_->Parent == nullptr;
    if (const char* problem =
            root ? TreeAssembler::RootNameProblem(*name) : TreeAssembler::NameProblem(*name))
        return Fail(problem);
    Current_->Name = std::move(*name);
    // Both counts are required; a missing one is reported only once the name has passed.
    if (!HaveFiles_ || !HaveBytes_)
        return Fail("a directory without \"files\" or \"bytes\" before its end or \"dirs\"");
    return true;
}

bool TarnScanHandler::CloseDir() {
    // A directory without "dirs" is checked at its end; one with "dirs" was checked when that
    // array opened.
    if (!DirsSeen_ && !CompleteDir())
        return false;
    // After the root closes, Current_ is null again.
    Current_ = Current_->Parent;
    return true;
}

bool TarnScanHandler::Finish() {
    if (!HaveVersion_)
        return Fail("not a tarn scan file: no version");
    if (!HaveTree_)
        return Fail("no tree");
    // Host is left empty when neither form was recorded.
    if (Host_.Text || Host_.Hex) {
        std::optional<std::string> host = Resolve(Host_, "host");
        if (!host)
            return false;
        Metadata_.Host = std::move(*host);
    }
    // The file has no RootName member: it comes from the name of the first entry in the top list.
    Metadata_.RootName = Top_.front()->Name;
    return true;
}
