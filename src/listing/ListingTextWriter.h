#pragma once

#include "FoldRules.h"
#include "ListingTexts.h"

#include <ostream>
#include <string>

class ListingLines;
class TDirEntry;

// The listing as plain text, from the same detail lines the report prints: the caption, the date
// line, an empty line, one line per detail line (two spaces per level below the top printed
// level, the name, and two spaces and the figures text when there is one), an empty line, and
// the two summary lines. A folded listing (rules that fold) has the folded walk's lines and, after
// the summary, a line naming the rules, also when the summary is off: its totals are those of
// the whole tree, and the reader must know that lines are left out. Names are written as the
// bytes the file system gave. Needs neither a GUI application nor fonts.
class ListingTextWriter {
public:
    struct Texts {
        std::string Caption; // UTF-8, possibly empty
        bool Date = true;
        bool Summary = true;
        std::optional<ListingTexts::ScannedOn> Scanned =
            std::nullopt; // for a tree read from a scan file
        std::string CountingNote; // "counted: ...", after the summary lines; empty: none
    };

    ListingTextWriter() = delete;

    // contract: `root` is the root of the tree that `lines` walks.
    static void Write(const ListingLines& lines, const TDirEntry& root, const Texts& texts,
                      std::ostream& out, const FoldRules& rules);
};
