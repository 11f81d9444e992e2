#include "FoldControls.h"

#include "ReportPreview.h"
#include "TFormReport.h"

#include <QFileDialog>

#include <array>

namespace {

// The thresholds of the "hide below" items after "nothing", in their order.
constexpr std::array<std::int64_t, 6> Thresholds{std::int64_t{1} << 10,  std::int64_t{1} << 20,
                                                 std::int64_t{10} << 20, std::int64_t{100} << 20,
                                                 std::int64_t{1} << 30,  std::int64_t{10} << 30};

// Each item carries its value, so that reading and showing rules need no parallel tables.
void SetItemValues(QComboBox& box, const std::function<QVariant(int item)>& value) {
    for (int item = 0; item < box.count(); ++item)
        box.setItemData(item, value(item));
}

void Show(QComboBox& box, const QVariant& value) {
    box.setCurrentIndex(qMax(0, box.findData(value)));
}

const QString ByChangeText = QStringLiteral("largest change");

} // namespace

FoldControls::FoldControls(const FoldRules& rules, QWidget* parent) : QWidget(parent) {
    ui.setupUi(this);
    // "all" is 0 levels, then 1 to 16.
    SetItemValues(*ui.LevelsBox, [](int item) { return QVariant(item); });
    SetItemValues(*ui.HideBelowBox, [](int item) {
        return QVariant(qint64(item == 0 ? 0 : Thresholds[static_cast<std::size_t>(item - 1)]));
    });
    SetItemValues(*ui.OrderBox, [](int item) {
        return QVariant(int(item == 0 ? FoldRules::Order::ByName : FoldRules::Order::BySize));
    });
    Show(*ui.LevelsBox, QVariant(rules.MaxLevels));
    Show(*ui.HideBelowBox, QVariant(qint64(rules.MinSize)));
    Show(*ui.OrderBox, QVariant(int(rules.SiblingOrder)));
    // Only the user's choices are reported, not the items shown above.
    for (QComboBox* box : {ui.LevelsBox, ui.HideBelowBox, ui.OrderBox})
        connect(box, &QComboBox::activated, this, [this] { emit RulesChanged(Rules()); });
    ui.CompareButton->hide(); // until there is a way to compare
    connect(ui.CompareButton, &QToolButton::clicked, this, &FoldControls::CompareClick);
}

void FoldControls::SetCompareHook(CompareHook compare) {
    Compare_ = std::move(compare);
    ui.CompareButton->setVisible(static_cast<bool>(Compare_));
}

bool FoldControls::CompareWith(const QString& path) {
    if (!Compare_)
        return false;
    if (path.isEmpty() && !Comparing_)
        return true; // the plain report already: no new pass
    const Outcome outcome = Compare_(path);
    if (!outcome.Ok()) {
        emit CompareFailed(outcome.Error);
        return false;
    }
    ShowComparing(!path.isEmpty());
    emit RulesChanged(Rules());
    return true;
}

// The threshold shown stays, now read as a change or as a size; "largest change" goes back to
// "by name" in the plain report, which has no change to order by.
void FoldControls::ShowComparing(bool comparing) {
    Comparing_ = comparing;
    ui.CompareButton->setChecked(comparing);
    const int byChange = ui.OrderBox->findText(ByChangeText);
    if (comparing && byChange < 0)
        ui.OrderBox->addItem(ByChangeText, QVariant(int(FoldRules::Order::ByChange)));
    if (!comparing && byChange >= 0) {
        if (ui.OrderBox->currentIndex() == byChange)
            ui.OrderBox->setCurrentIndex(0);
        ui.OrderBox->removeItem(byChange);
    }
    ui.HideBelowBox->setToolTip(
        comparing ? QStringLiteral("Sum up the subdirectories that changed by less than this "
                                   "either way in one \"(K more)\" line after their siblings")
                  : QStringLiteral("Sum up the subdirectories smaller than this in one \"(K "
                                   "more)\" line after their siblings"));
}

void FoldControls::CompareClick() {
    ui.CompareButton->setChecked(Comparing_); // only a good comparison changes it
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Compare with a scan file"), QString(),
                                     QStringLiteral("scan file (*.json *.zst);;All files (*)"));
    CompareWith(path);
}

FoldRules FoldControls::Rules() const {
    FoldRules rules;
    rules.MaxLevels = ui.LevelsBox->currentData().toInt();
    (Comparing_ ? rules.MinChange : rules.MinSize) = ui.HideBelowBox->currentData().toLongLong();
    rules.SiblingOrder = static_cast<FoldRules::Order>(ui.OrderBox->currentData().toInt());
    return rules;
}

FoldControls* FoldControls::AddTo(ReportPreview& preview, TFormReport& report,
                                  CompareHook compare) {
    auto* controls = new FoldControls(report.Rules());
    controls->SetCompareHook(std::move(compare));
    connect(controls, &FoldControls::CompareFailed, &preview, &ReportPreview::ReportError);
    preview.AddToolBarWidget(controls); // the preview owns the controls from here
    connect(controls, &FoldControls::RulesChanged, &preview,
            [&preview, &report](const FoldRules& rules) {
                report.SetFoldRules(rules);
                preview.Regenerate();
            });
    return controls;
}
