#include "RunTexts.h"

#include "ListingTexts.h"
#include "TFormReport.h"

#include <QDate>

namespace {

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

} // namespace

void SetRunTexts(TFormReport& report, const TDirEntry& root, const RunTextValues& values) {
    report.ForgetTreeTotals(); // a new run, a new tree
    report.QR.SetColumns(values.Columns);
    // Shrinking first makes the label take the normal font's height anew, even an equal font.
    report.QRLabelSize.SetFontPointSize(1);
    report.QRLabelSize.SetHeightPixels(1);
    report.QRLabelSize.SetFont(values.NormalFont);
    report.QRLabelCaption.SetCaption(values.Caption);
    report.QRLabelDate.SetCaption(values.Date ? Text(ListingTexts::DateLine(QDate::currentDate()))
                                              : QString());
    if (values.Summary) {
        report.QRLabelSummary.SetCaption(
            Text(ListingTexts::SizeSummary(root, report.Lines().DecimalSeparator())));
        report.QRLabelSummary2.SetCaption(Text(ListingTexts::CountSummary(root)));
    } else {
        report.QRLabelSummary.SetCaption(QString());
        report.QRLabelSummary2.SetCaption(QString());
    }
}
