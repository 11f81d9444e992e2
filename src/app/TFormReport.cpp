/*
 * Lays out the listing report on the banded report QR and feeds it one detail line per directory.
 * The constructor asks QR for its title, detail and summary bands, sizes them and adds each label,
 * binding the reference members to what QR hands back. Members are initialised in declaration
 * order, so QR exists before any band is asked of it. QR then calls BeforePrint, which puts the
 * cursor on the first entry, and NeedData once per line, which fills the labels from Lines_ and
 * moves the cursor on until it is null.
 */
#include "TFormReport.h"

#include "ListingOptions.h"
#include "TDirEntry.h"
#include "TarnVersion.h"

#include <QFile>

namespace {

// Lengths of the layout in tenths of a millimetre.
constexpr double kTitleHeight = 71.4;
constexpr double kDetailHeight = 50.3;
constexpr double kSummaryHeight = 129.6;
// The left edge shared by the three summary labels, so that their texts line up.
constexpr double kSummaryIndent = 63.5;

// TARN_VERSION is pasted into the literal, so it must expand to a string literal.
const QString kCreditLine =
    QStringLiteral("tarn v" TARN_VERSION " - a small directory-tree printing tool");

QFont Arial(int points, bool bold = false) {
    QFont font(QStringLiteral("Arial"), points);
    font.setBold(bold);
    return font;
}

// Every label gets the same set of properties. Only the summary labels pass a left edge; the
// others start at the band's left.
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

// Answers the band it was given, so a member initialiser can size a band and bind the reference in
// one expression.
ReportBand& SetUpBand(ReportBand& band, double height) {
    band.SetHeight(height);
    return band;
}

} // namespace

TFormReport::TFormReport(const ListingOptions& options, std::string decimalSeparator)
    : TitleBand1(SetUpBand(QR.TitleBand(), kTitleHeight)),
      QRLabelCaption(AddLabel(TitleBand1, QStringLiteral("directory listing"), Arial(16, true), 0,
                              66.1, TextAlignment::Center, true)),
      DetailBand(SetUpBand(QR.DetailBand(), kDetailHeight)),
      QRLabelDir(AddLabel(DetailBand, QStringLiteral("QRLabelDir"), Arial(10), 0, 45.0,
                          TextAlignment::Left, false)),
      QRLabelSize(AddLabel(DetailBand, QStringLiteral("QRLabelSize"), Arial(10), 0, 45.0,
                           TextAlignment::Right, true)),
      QRLabelDate(AddLabel(TitleBand1, QStringLiteral("QRLabelDate"), Arial(8), 0, 39.7,
                           TextAlignment::Right, true)),
      SummaryBand1(SetUpBand(QR.SummaryBand(), kSummaryHeight)),
      QRLabelSummary(AddLabel(SummaryBand1, QStringLiteral("QRLabelSummary"), Arial(10, true), 10.6,
                              45.0, TextAlignment::Left, false, kSummaryIndent)),
      QRLabelC(AddLabel(SummaryBand1, kCreditLine, Arial(6), 95.3, 29.1, TextAlignment::Left, false,
                        kSummaryIndent)),
      QRLabelSummary2(AddLabel(SummaryBand1, QStringLiteral("QRLabelSummary2"), Arial(10, true),
                               52.9, 45.0, TextAlignment::Left, false, kSummaryIndent)),
      Options_(options), Lines_(options, std::move(decimalSeparator)) {
    QR.SetReportTitle(QStringLiteral("tarn"));
    QR.SetColumns(3);
    // The callbacks capture this. The class cannot be copied, so no copy can be left holding the
    // pointer.
    QR.BeforePrint = [this](bool& PrintReport) { QRBeforePrint(PrintReport); };
    QR.OnNeedData = [this](bool& MoreData) { QRNeedData(MoreData); };
}

// Each print or preview starts again at the first entry; PrintReport is left as it is.
void TFormReport::QRBeforePrint(bool& /*PrintReport*/) {
    CurEntry = Lines_.First();
}

void TFormReport::QRNeedData(bool& MoreData) {
    // The reset makes the font assignment below a real change, so every line is measured in
    // its own font, lower or higher than the line before.
    QRLabelDir.SetFontPointSize(1);
    QRLabelDir.SetHeightPixels(1);
    // A null cursor ends the data.
    if (CurEntry == nullptr) {
        MoreData = false;
        return;
    }
    // The line carries the font class, the left offset in pixels, the name as bytes and the
    // figures text.
    const DetailLine line = Lines_.Line(*CurEntry);
    QRLabelDir.SetFont(line.Font == DetailLine::FontClass::Special ? Options_.FontDialogSpecial()
                                                                   : Options_.FontDialogNormal());
    QRLabelDir.SetLeftPixels(line.Left);
    // The name's bytes are decoded as a file name, the way the file system's names are.
    QRLabelDir.SetCaption(QFile::decodeName(QByteArray::fromStdString(line.Name)));
    // The detail band takes the auto-sized label's height, so a line in a larger font gets a
    // taller band.
    DetailBand.SetHeight(QRLabelDir.Height());
    QRLabelSize.SetCaption(QString::fromStdString(line.Figures));
    // The cursor moves before answering, so the next call prints the following entry.
    CurEntry = Lines_.Next(*CurEntry);
    MoreData = true;
}

QString TFormReport::FiguresText(const TDirEntry& entry) const {
    return QString::fromStdString(Lines_.FiguresText(entry));
}
