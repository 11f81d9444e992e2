#include "ListingLines.h"

#include "FoldedWalk.h"
#include "ListingLineOptions.h"
#include "SizeStr.h"

namespace {

constexpr std::uint8_t LineDecimals = 2;

// "1 file", "3 files": the noun in the plural for any count above one.
std::string Count(std::int64_t n, const char* noun) {
    std::string text = std::to_string(n) + ' ' + noun;
    if (n > 1)
        text += 's';
    return text;
}

// Appends `part` after `separator`, or alone into an empty text; an empty part adds nothing.
void AppendSeparated(std::string& text, const char* separator, const std::string& part) {
    if (part.empty())
        return;
    if (!text.empty())
        text += separator;
    text += part;
}

} // namespace

ListingLines::ListingLines(const ListingLineOptions& options, std::string decimalSeparator)
    : Options_(options), DecimalSeparator_(std::move(decimalSeparator)) {}

TDirEntry* ListingLines::Root() const {
    const TDirList* list = Options_.DirList();
    return list && !list->empty() ? list->front().get() : nullptr;
}

TDirEntry* ListingLines::First() const {
    TDirEntry* root = Root();
    if (root && !Options_.CBroot() && root->HasSubDirs())
        return root->SubDirs->front().get();
    return root;
}

DetailLine ListingLines::Line(const TDirEntry& entry) const {
    DetailLine line;
    line.Depth = EntryDepth(entry);
    line.Font = FontOf(line.Depth);
    // The top printed level sits one tab in: the root with its line, its subdirectories without.
    line.Left = (Options_.CBroot() ? line.Depth : line.Depth - 1) * Options_.TrackBarTab();
    line.Name = entry.Name;
    line.Figures = FiguresText(entry);
    return line;
}

TDirEntry* ListingLines::Next(const TDirEntry& entry) const {
    return NextEntry(entry, false);
}

DetailLine ListingLines::Line(const FoldedItem& item) const {
    DetailLine line;
    line.Left = item.Level * Options_.TrackBarTab();
    if (item.Entry == nullptr) {
        // The hidden siblings' depth, for whoever indents by depth: one below the root's when the
        // root has its line, and the levels count from the root's subdirectories otherwise.
        line.Depth = Options_.CBroot() ? item.Level : item.Level + 1;
        line.Font = DetailLine::FontClass::Normal;
        line.Name = '(';
        line.Name += std::to_string(item.Hidden);
        line.Name += " more)";
        line.Figures = TotalsText(0, 0, item.Files, item.Bytes, item.Dirs);
        return line;
    }
    const TDirEntry& entry = *item.Entry;
    line.Depth = EntryDepth(entry);
    line.Font = FontOf(line.Depth);
    line.Name = entry.Name;
    line.Figures = OwnFiguresText(entry);
    // At the level limit the files and bytes below the line are on the page here alone.
    const bool branches = entry.SubDirs && entry.SubDirs->size() >= 2;
    if (branches || item.ShowsTotalsOfHidden)
        AppendSeparated(line.Figures, ", ",
                        TotalsText(entry.Files, entry.Bytes, item.Files, item.Bytes, item.Dirs));
    return line;
}

std::string ListingLines::FiguresText(const TDirEntry& entry) const {
    std::string figures = OwnFiguresText(entry);
    // Totals only where a subtree branches: with a single subdirectory its own line says it all.
    if (!entry.SubDirs || entry.SubDirs->size() < 2)
        return figures;
    // One walk of the subtree for all three totals, and none when no total is switched on.
    if (!Options_.CBtfc() && !Options_.CBthd())
        return figures;
    const SubtreeSums sums = SubtreeTotalsOf(entry);
    AppendSeparated(figures, ", ",
                    TotalsText(entry.Files, entry.Bytes, sums.Files, sums.Bytes, sums.Subdirs));
    return figures;
}

std::string ListingLines::TotalsText(std::int64_t ownFiles, std::int64_t ownBytes,
                                     std::int64_t files, std::int64_t bytes,
                                     std::int64_t subdirs) const {
    std::string totals;
    if (Options_.CBtfc() && ownFiles < files)
        totals = Count(files, "file");
    if (Options_.CBthd() && ownBytes < bytes) {
        std::string size = '(' + SizeText(bytes);
        if (Options_.CBsdc())
            size += " in " + std::to_string(subdirs) + " subdirs";
        AppendSeparated(totals, " ", size + ')');
    }
    if (totals.empty())
        return totals;
    return "total: " + totals;
}

bool ListingLines::WithRootLine() const {
    return Options_.CBroot();
}

std::string ListingLines::OwnFiguresText(const TDirEntry& entry) const {
    std::string figures;
    if (Options_.CBfc() && entry.Files > 0)
        figures = Count(entry.Files, "file");
    if (Options_.CBhd() && entry.Bytes > 0)
        AppendSeparated(figures, " ", '(' + SizeText(entry.Bytes) + ')');
    return figures;
}

DetailLine::FontClass ListingLines::FontOf(int depth) const {
    return depth <= Options_.FontDepth() ? DetailLine::FontClass::Special
                                         : DetailLine::FontClass::Normal;
}

std::string ListingLines::SizeText(std::int64_t bytes) const {
    return SizeStr(bytes, LineDecimals, DecimalSeparator_);
}
