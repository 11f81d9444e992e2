#include "RunComparison.h"

#include "ChangeTexts.h"
#include "ScanFileReader.h"
#include "TFormReport.h"
#include "TreeComparison.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

QDate DayOf(const std::optional<std::chrono::sys_seconds>& time) {
    if (!time)
        return {};
    return QDateTime::fromSecsSinceEpoch(time->time_since_epoch().count()).date();
}

// The rules of a change report as the plain report takes them: its threshold on change as one
// on size, its order by change as by name.
FoldRules PlainRules(FoldRules rules) {
    if (rules.MinChange > 0)
        rules.MinSize = std::exchange(rules.MinChange, 0);
    if (rules.SiblingOrder == FoldRules::Order::ByChange)
        rules.SiblingOrder = FoldRules::Order::ByName;
    return rules;
}

} // namespace

RunComparison::RunComparison(const DirTree& tree, NewScan newScan, TFormReport& report)
    : Tree_(tree), NewScan_(std::move(newScan)), Report_(report) {}

RunComparison::~RunComparison() {
    BackToPlain();
}

Outcome RunComparison::CompareWith(const QString& path) {
    if (path.isEmpty()) {
        BackToPlain();
        return Outcome::Done();
    }
    DirTree read;
    const ScanFileReader::Result result =
        ScanFileReader::Read(QFile::encodeName(path).toStdString(), read);
    if (!result.Ok())
        return Outcome::Failed(QString::fromStdString(result.Error));
    BackToPlain();
    PlainDateLine_ = Report_.QRLabelDate.Caption();
    Old_.DirList = std::move(read.DirList);
    OldScan_ = result.Metadata;
    OldFileName_ = QFileInfo(path).fileName();
    Compare();
    return Outcome::Done();
}

void RunComparison::TreeReplaced() {
    PlainDateLine_ = Report_.QRLabelDate.Caption();
    if (Comparing())
        Compare();
}

void RunComparison::Compare() {
    Report_.SetComparison(nullptr, {}); // the report never holds a comparison being replaced
    Comparison_ = std::make_unique<TreeComparison>(Old_.Root(), Tree_.Root(), OldScan_.Unreadable,
                                                   NewScan_().Unreadable);
    std::vector<std::string> lines{
        ChangeTexts::ChangeLine(*Comparison_, Report_.Lines().DecimalSeparator())};
    const std::string counting =
        ChangeTexts::AcrossCountingLine(OldScan_.Counting, NewScan_().Counting);
    if (!counting.empty())
        lines.push_back(counting);
    // The file's name goes below the change lines: beside the date line it runs into the caption.
    lines.push_back("compared with " + OldFileName_.toStdString());
    Report_.SetComparison(Comparison_.get(), std::move(lines));
    ShowDateLine();
}

void RunComparison::BackToPlain() {
    if (!Comparing())
        return;
    Report_.SetComparison(nullptr, {});
    Report_.SetFoldRules(PlainRules(Report_.Rules()));
    Comparison_.reset();
    Old_.ReleaseTree();
    OldFileName_.clear();
    Report_.QRLabelDate.SetCaption(PlainDateLine_);
}

// "printed on DAY, changes since OLD-DAY" as the command line prints it, when the run prints its
// date and the old scan records its own.
void RunComparison::ShowDateLine() const {
    const QDate oldDay = DayOf(OldScan_.ScanStarted);
    if (PlainDateLine_.isEmpty() || !oldDay.isValid())
        return;
    Report_.QRLabelDate.SetCaption(
        QString::fromStdString(ChangeTexts::DateLine(QDate::currentDate(), oldDay)));
}
