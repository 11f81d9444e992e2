#pragma once

#include "BandedReport.h"
#include "FoldRules.h"
#include "ListingLines.h"
#include "ListingWalk.h"
#include "SubtreeTotalsCache.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

class ListingOptions;
class TDirEntry;
class TreeComparison;

// The report of a listing: the bands and labels of the page, and the two callbacks that feed one
// detail line per directory in print order. The listing walk (ListingWalk over ListingLines)
// makes each line; the report sets it on its labels in the font that the line's font class
// names. It reads the tree and every option through ListingOptions when it needs them; between
// lines it keeps the pass's walk, and between passes the rules and the tree's subtree totals.
//
// Under rules that fold (SetFoldRules), the walk is the folded listing (levels, a size threshold,
// size order) and the summary band gets one more line that names the rules; with the default
// rules the report is the full listing, line for line.
class TFormReport {
public:
    // `decimalSeparator`: the user's, read once at program start.
    TFormReport(const ListingOptions& options, std::string decimalSeparator);
    TFormReport(const TFormReport&) = delete;
    TFormReport& operator=(const TFormReport&) = delete;

    BandedReport QR;
    ReportBand& TitleBand1;
    ReportLabel& QRLabelCaption;
    ReportBand& DetailBand;
    ReportLabel& QRLabelDir;
    ReportLabel& QRLabelSize;
    ReportLabel& QRLabelDate;
    ReportBand& SummaryBand1;
    ReportLabel& QRLabelSummary;
    ReportLabel& QRLabelC;
    ReportLabel& QRLabelSummary2;
    // The line naming the folding rules, below the summary lines: made by the first rules that
    // fold, so that a report that never folds keeps its summary band as it always was.
    ReportLabel* QRLabelFolded = nullptr;
    // The line saying how the tree was counted, above the folding note: made only for a count
    // other than the plain one.
    ReportLabel* QRLabelCounted = nullptr;
    // The change report's lines below the summary (the change line, a counting-options line),
    // above the folded note: made by the first comparison, so a plain report never has them.
    std::vector<ReportLabel*> QRLabelChanges;

    void QRBeforePrint(bool& PrintReport);
    void QRNeedData(bool& MoreData);

    // The listing stage the detail lines come from, with the user's decimal separator.
    const ListingLines& Lines() const { return Lines_; }

    // The rules of the passes from the next one on, each of which shows their note below the
    // summary lines.
    void SetFoldRules(const FoldRules& rules);
    const FoldRules& Rules() const { return Rules_; }
    // The "counted: ..." line of the passes from the next one on (CountingNote); empty: none.
    void SetCountingNote(const std::string& text) { CountingNote_ = text; }
    // A change report from the next pass on: the comparison's walk, and `changeLines` below the
    // summary; nullptr goes back to the plain report. The comparison outlives its passes.
    void SetComparison(const TreeComparison* comparison, std::vector<std::string> changeLines);
    // Folded passes keep the subtree totals of the tree they fold for the passes after them (a
    // preview folded anew shows page 1 at once); a new run's tree needs them made anew.
    void ForgetTreeTotals() { Totals_.Forget(); }

private:
    void ShowLine(const DetailLine& line);
    void ShowFoldedNote(const std::string& text);
    static void ShowNote(ReportLabel& label, const std::string& text, double top);
    double ShowChangeLines(); // answers the height they take

    const ListingOptions& Options_;
    ListingLines Lines_;
    FoldRules Rules_;
    std::string CountingNote_;
    std::optional<ListingWalk> Walk_; // the pass's walk, from QRBeforePrint on
    SubtreeTotalsCache Totals_;       // for folded passes
    const TreeComparison* Comparison_ = nullptr;
    std::vector<std::string> ChangeLines_;
};
