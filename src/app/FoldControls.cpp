#include "FoldControls.h"

#include "ReportPreview.h"
#include "TFormReport.h"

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
}

FoldRules FoldControls::Rules() const {
    FoldRules rules;
    rules.MaxLevels = ui.LevelsBox->currentData().toInt();
    rules.MinSize = ui.HideBelowBox->currentData().toLongLong();
    rules.SiblingOrder = static_cast<FoldRules::Order>(ui.OrderBox->currentData().toInt());
    return rules;
}

FoldControls* FoldControls::AddTo(ReportPreview& preview, TFormReport& report) {
    auto* controls = new FoldControls(report.Rules());
    preview.AddToolBarWidget(controls); // the preview owns the controls from here
    connect(controls, &FoldControls::RulesChanged, &preview,
            [&preview, &report](const FoldRules& rules) {
                report.SetFoldRules(rules);
                preview.Regenerate();
            });
    return controls;
}
