#include "HeldFontDialog.h"

#include <QFontDialog>

#include <utility>

HeldFontDialog::HeldFontDialog(QFont font) : Font_(std::move(font)) {}

void HeldFontDialog::Execute(QWidget* parent) {
    bool ok = false;
    // Scalable fonts only: what prints at any size, as the printer's outline fonts do.
    const QFont chosen =
        QFontDialog::getFont(&ok, Font_, parent, QString(),
                             QFontDialog::DontUseNativeDialog | QFontDialog::ScalableFonts);
    if (ok)
        Font_ = chosen;
}
