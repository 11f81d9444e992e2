#include "ListingLines.h"

#include "ListingLineOptions.h"
#include "SizeStr.h"

namespace {

constexpr std::uint8_t kLineDecimals = 2;

// "1 file", "3 files": the noun in the plural for any count above one.
std::string Count(std::int64_t n, const char* noun) {
    std::string text = std::to_string(n) + ' ' + noun;
    if (n > 1)
        text += 's';
    return text;
}

void AppendSeparated(std::string& text, const char* separator, const std::string& part) {
    if (!text.empty())
        text += separator;
    text += part;
}

} // namespace

ListingLines::ListingLines(const ListingLineOptions& options, std::string decimalSeparator)
    : options_(options), decimalSeparator_(std::move(decimalSeparator)) {}

TDirEntry* ListingLines::First() const {
    const TDirList* list = options_.DirList();
    TDirEntry* root = list && !list->empty() ? list->front().get() : nullptr;
    if (root && !options_.CBroot() && root->HasSubDirs())
        return root->SubDirs->front().get();
    return root;
}

DetailLine ListingLines::Line(const TDirEntry& entry) const {
    DetailLine line;
    line.Depth = EntryDepth(entry);
    line.Font = line.Depth <= options_.FontDepth() ? DetailLine::FontClass::Special
                                                   : DetailLine::FontClass::Normal;
    // The top printed level sits one tab in: the root with its line, its subdirectories without.
    line.Left = (options_.CBroot() ? line.Depth : line.Depth - 1) * options_.TrackBarTab();
    line.Name = entry.Name;
    line.Figures = FiguresText(entry);
    return line;
}

TDirEntry* ListingLines::Next(const TDirEntry& entry) const {
    return NextEntry(entry, false);
}

std::string ListingLines::FiguresText(const TDirEntry& entry) const {
    std::string figures;
    if (options_.CBfc() && entry.Files > 0)
        figures = Count(entry.Files, "file");
    if (options_.CBhd() && entry.Bytes > 0)
        AppendSeparated(figures, " ", '(' + SizeText(entry.Bytes) + ')');
    // Totals only where a subtree branches: with a single subdirectory its own line says it all.
    if (!entry.SubDirs || entry.SubDirs->size() < 2)
        return figures;
    std::string totals;
    if (options_.CBtfc()) {
        const std::int64_t files = TotalFileCount(entry);
        if (entry.Files < files)
            totals = Count(files, "file");
    }
    if (options_.CBthd()) {
        const std::int64_t bytes = TotalSize(entry);
        if (entry.Bytes < bytes) {
            std::string size = '(' + SizeText(bytes);
            if (options_.CBsdc())
                size += " in " + std::to_string(TotalSubdirCount(entry)) + " subdirs";
            AppendSeparated(totals, " ", size + ')');
        }
    }
    if (!totals.empty())
        AppendSeparated(figures, ", ", "total: " + totals);
    return figures;
}

std::string ListingLines::SizeText(std::int64_t bytes) const {
    return SizeStr(bytes, kLineDecimals, decimalSeparator_);
}
