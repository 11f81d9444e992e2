#include "TFormReport.h"

#include "ListingOptions.h"
#include "TDirEntry.h"
#include "TarnVersion.h"

#include <QFile>

namespace {

// Lengths of the layout in tenths of a millimetre.
constexpr double TitleHeight = 71.4;
constexpr double DetailHeight = 50.3;
constexpr double SummaryHeight = 129.6;
constexpr double SummaryIndent = 63.5;
// The folded note takes the credit line's place, and the credit line and the band's foot move
// down by one summary line.
constexpr double CreditTop = 95.3;
constexpr double SummaryLineHeight = 45.0;

const QString CreditLine =
    QStringLiteral("tarn v" TARN_VERSION " - a small directory-tree printing tool");

QFont Arial(int points, bool bold = false) {
    QFont font(QStringLiteral("Arial"), points);
    font.setBold(bold);
    return font;
}

ReportLabel& AddLabel(ReportBand& band, const QString& caption, const QFont& font, double top,
                      double height, TextAlignment alignment, bool alignToBand, double left = 0) {
    ReportLabel& label = band.AddLabel();
    label.SetAutoSize(true);
    label.SetAlignment(alignment);
    label.SetAlignToBand(alignToBand);
    label.SetTop(top);
    label.SetHeight(height);
    label.SetLeft(left);
    label.SetFont(font);
    label.SetCaption(caption);
    return label;
}

ReportBand& SetUpBand(ReportBand& band, double height) {
    band.SetHeight(height);
    return band;
}

} // namespace

TFormReport::TFormReport(const ListingOptions& options, std::string decimalSeparator)
    : TitleBand1(SetUpBand(QR.TitleBand(), TitleHeight)),
      QRLabelCaption(AddLabel(TitleBand1, QStringLiteral("directory listing"), Arial(16, true), 0,
                              66.1, TextAlignment::Center, true)),
      DetailBand(SetUpBand(QR.DetailBand(), DetailHeight)),
      QRLabelDir(AddLabel(DetailBand, QStringLiteral("QRLabelDir"), Arial(10), 0, 45.0,
                          TextAlignment::Left, false)),
      QRLabelSize(AddLabel(DetailBand, QStringLiteral("QRLabelSize"), Arial(10), 0, 45.0,
                           TextAlignment::Right, true)),
      QRLabelDate(AddLabel(TitleBand1, QStringLiteral("QRLabelDate"), Arial(8), 0, 39.7,
                           TextAlignment::Right, true)),
      SummaryBand1(SetUpBand(QR.SummaryBand(), SummaryHeight)),
      QRLabelSummary(AddLabel(SummaryBand1, QStringLiteral("QRLabelSummary"), Arial(10, true), 10.6,
                              45.0, TextAlignment::Left, false, SummaryIndent)),
      QRLabelC(AddLabel(SummaryBand1, CreditLine, Arial(6), CreditTop, 29.1, TextAlignment::Left,
                        false, SummaryIndent)),
      QRLabelSummary2(AddLabel(SummaryBand1, QStringLiteral("QRLabelSummary2"), Arial(10, true),
                               52.9, SummaryLineHeight, TextAlignment::Left, false, SummaryIndent)),
      Options_(options), Lines_(options, std::move(decimalSeparator)) {
    QR.SetReportTitle(QStringLiteral("tarn"));
    QR.SetColumns(3);
    QR.BeforePrint = [this](bool& PrintReport) { QRBeforePrint(PrintReport); };
    QR.OnNeedData = [this](bool& MoreData) { QRNeedData(MoreData); };
}

void TFormReport::QRBeforePrint(bool& /*PrintReport*/) {
    if (Comparison_ != nullptr)
        Walk_.emplace(Lines_, Rules_, *Comparison_);
    else
        Walk_.emplace(Lines_, Rules_, &Totals_);
    // The note is fixed with the walk, so a pass whose rules change while it runs (a print from
    // the preview) ends with the note of the rules it printed by.
    ShowFoldedNote(Walk_->Note());
}

void TFormReport::QRNeedData(bool& MoreData) {
    // The reset makes the font assignment below a real change, so every line is measured in
    // its own font, lower or higher than the line before.
    QRLabelDir.SetFontPointSize(1);
    QRLabelDir.SetHeightPixels(1);
    DetailLine line;
    MoreData = Walk_ && Walk_->Next(line);
    if (MoreData)
        ShowLine(line);
}

void TFormReport::ShowLine(const DetailLine& line) {
    QRLabelDir.SetFont(line.Font == DetailLine::FontClass::Special ? Options_.FontDialogSpecial()
                                                                   : Options_.FontDialogNormal());
    QRLabelDir.SetLeftPixels(line.Left);
    QRLabelDir.SetCaption(QFile::decodeName(QByteArray::fromStdString(line.Name)));
    DetailBand.SetHeight(QRLabelDir.Height());
    QRLabelSize.SetCaption(QString::fromStdString(line.Figures));
}

void TFormReport::SetFoldRules(const FoldRules& rules) {
    Rules_ = rules;
}

void TFormReport::SetComparison(const TreeComparison* comparison,
                                std::vector<std::string> changeLines) {
    Comparison_ = comparison;
    ChangeLines_ = comparison != nullptr ? std::move(changeLines) : std::vector<std::string>{};
}

double TFormReport::ShowChangeLines() {
    while (QRLabelChanges.size() < ChangeLines_.size())
        QRLabelChanges.push_back(&AddLabel(SummaryBand1, QString(), Arial(10), CreditTop,
                                           SummaryLineHeight, TextAlignment::Left, false,
                                           SummaryIndent));
    double shift = 0;
    for (std::size_t i = 0; i < QRLabelChanges.size(); ++i) {
        const bool shown = i < ChangeLines_.size();
        ShowNote(*QRLabelChanges[i], shown ? ChangeLines_[i] : std::string(), CreditTop + shift);
        shift += shown ? SummaryLineHeight : 0;
    }
    return shift;
}

void TFormReport::ShowFoldedNote(const std::string& text) {
    const bool counted = !CountingNote_.empty();
    const bool folds = !text.empty();
    if (QRLabelCounted == nullptr && counted)
        QRLabelCounted = &AddLabel(SummaryBand1, QString(), Arial(10), CreditTop, SummaryLineHeight,
                                   TextAlignment::Left, false, SummaryIndent);
    if (QRLabelFolded == nullptr && folds)
        QRLabelFolded = &AddLabel(SummaryBand1, QString(), Arial(10), CreditTop, SummaryLineHeight,
                                  TextAlignment::Left, false, SummaryIndent);
    // A report that never compared, counted otherwise or folded keeps its band as it always was.
    if (ChangeLines_.empty() && QRLabelChanges.empty() && QRLabelCounted == nullptr &&
        QRLabelFolded == nullptr)
        return;
    // The change lines first, then how the tree was counted, then what the folding left out.
    double shift = ShowChangeLines();
    if (QRLabelCounted != nullptr) {
        ShowNote(*QRLabelCounted, CountingNote_, CreditTop + shift);
        shift += counted ? SummaryLineHeight : 0;
    }
    if (QRLabelFolded != nullptr) {
        ShowNote(*QRLabelFolded, text, CreditTop + shift);
        shift += folds ? SummaryLineHeight : 0;
    }
    QRLabelC.SetTop(CreditTop + shift);
    SummaryBand1.SetHeight(SummaryHeight + shift);
}

// A note without text shrinks to nothing: an auto-sized empty label would still be one pixel
// wide and paint over the first pixels of the credit line that it now follows.
void TFormReport::ShowNote(ReportLabel& label, const std::string& text, double top) {
    const bool shown = !text.empty();
    label.SetCaption(QString::fromStdString(text));
    label.SetTop(top);
    label.SetHeight(shown ? SummaryLineHeight : 0);
    label.SetAutoSize(shown);
    if (!shown)
        label.SetWidth(0);
}
