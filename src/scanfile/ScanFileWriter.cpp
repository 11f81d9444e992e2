#include "ScanFileWriter.h"

#include "AtomicFileSink.h"
#include "ByteStrings.h"
#include "NameText.h"
#include "TDirEntry.h"

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// `"key":"text"`, and `,"key_hex":"..."` when the bytes are not valid UTF-8.
void WriteByteString(AtomicFileSink& out, std::string_view key, std::string_view bytes) {
    std::string members;
    NameText::AppendJsonName(members, key, bytes);
    out.Write(members);
}

// `"key":[{"member":"..."},...]`, one object per byte string.
void WriteByteStringList(AtomicFileSink& out, std::string_view key, std::string_view member,
                         const std::vector<std::string>& list) {
    out.Write('"');
    out.Write(key);
    out.Write("\":[");
    for (std::size_t i = 0; i < list.size(); ++i) {
        out.Write(i == 0 ? "{" : ",{");
        WriteByteString(out, member, list[i]);
        out.Write('}');
    }
    out.Write(']');
}

void WriteCount(AtomicFileSink& out, std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.Write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void WriteBool(AtomicFileSink& out, bool value) {
    out.Write(value ? "true" : "false");
}

void WriteCounting(AtomicFileSink& out, const CountingOptions& counting) {
    out.Write("\"counting\":{\"one_file_system\":");
    WriteBool(out, counting.OneFileSystem);
    out.Write(',');
    WriteByteStringList(out, "exclude", "pattern", counting.ExcludePatterns);
    out.Write(",\"hard_links\":");
    out.Write(counting.HardLinksOnce ? "\"once\"" : "\"each\"");
    out.Write(",\"disk_usage\":");
    WriteBool(out, counting.DiskUsage);
    out.Write('}');
}

void WriteHeader(AtomicFileSink& out, const ScanMetadata& metadata) {
    out.Write("{\"format\":\"tarn-scan\",\"version\":1,");
    WriteByteString(out, "host", metadata.Host);
    for (const auto& [key, time] : {std::pair{"scan_started", metadata.ScanStarted},
                                    std::pair{"scan_ended", metadata.ScanEnded}}) {
        if (!time)
            continue;
        out.Write(",\"");
        out.Write(key);
        out.Write("\":\"");
        out.Write(ByteStrings::FormatUtc(*time));
        out.Write('"');
    }
    out.Write(',');
    WriteCounting(out, metadata.Counting);
    out.Write(',');
    WriteByteStringList(out, "unreadable", "path", metadata.Unreadable);
    out.Write(",\"tree\":");
}

// The entry's object up to its "dirs" array, or whole when it has no subdirectories. The name is
// formed in `scratch`, kept by the caller so that a long name costs no allocation per entry.
void WriteEntry(AtomicFileSink& out, const TDirEntry& entry, std::string& scratch) {
    scratch.clear();
    scratch += '{';
    NameText::AppendJsonName(scratch, "name", entry.Name);
    out.Write(scratch);
    out.Write(",\"files\":");
    WriteCount(out, entry.Files);
    out.Write(",\"bytes\":");
    WriteCount(out, entry.Bytes);
    out.Write(entry.HasSubDirs() ? ",\"dirs\":[" : "}");
}

// Pre-order, each list in its own order: a step down opens a "dirs" array, a step past a list's
// last entry closes it and its owner. The position in each open list is the only state kept.
void WriteTree(AtomicFileSink& out, const TDirEntry& root) {
    struct Level {
        const TDirList* List;
        std::size_t Next;
    };
    std::vector<Level> levels;
    std::string scratch;
    WriteEntry(out, root, scratch);
    if (root.HasSubDirs())
        levels.push_back({root.SubDirs.get(), 0});
    while (!levels.empty() && out.Error().empty()) {
        Level& level = levels.back();
        if (level.Next == level.List->size()) {
            out.Write("]}");
            levels.pop_back();
            continue;
        }
        if (level.Next > 0)
            out.Write(',');
        const TDirEntry& entry = *(*level.List)[level.Next++];
        WriteEntry(out, entry, scratch);
        if (entry.HasSubDirs())
            levels.push_back({entry.SubDirs.get(), 0});
    }
}

} // namespace

std::string ScanFileWriter::Write(const std::string& path, const TDirEntry& root,
                                  const ScanMetadata& metadata) {
    AtomicFileSink out(path, EndsWith(path, ".zst"));
    WriteHeader(out, metadata);
    WriteTree(out, root);
    out.Write("}\n");
    return out.Commit();
}
