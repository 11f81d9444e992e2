#pragma once

#include <QFont>

class QWidget;

// A font dialog that holds its font for the program's life: it opens with that font, OK replaces
// it with the user's choice, Cancel leaves it as it was.
class HeldFontDialog {
public:
    explicit HeldFontDialog(QFont font);

    const QFont& font() const { return Font_; }
    void Execute(QWidget* parent);

private:
    QFont Font_;
};
