/*
 * Stacks an up and a down tool button with no margins or spacing and keeps them out of the focus
 * chain. Each click, repeated while a button is held, becomes one clicked signal carrying its
 * direction.
 */
#include "UpDownArrows.h"

#include <QToolButton>
#include <QVBoxLayout>

UpDownArrows::UpDownArrows(QWidget* parent)
    : QWidget(parent), Up_(new QToolButton(this)), Down_(new QToolButton(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* button : {Up_, Down_}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setIconSize(QSize(8, 8));
        layout->addWidget(button);
    }
    Up_->setArrowType(Qt::UpArrow);
    Down_->setArrowType(Qt::DownArrow);
    connect(Up_, &QToolButton::clicked, this, [this] { emit clicked(Button::Up); });
    connect(Down_, &QToolButton::clicked, this, [this] { emit clicked(Button::Down); });
}
