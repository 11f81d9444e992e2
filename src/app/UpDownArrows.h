#pragma once

#include <QWidget>

class QToolButton;

// A vertical pair of arrow buttons bound to no other control and holding no value: each press
// only reports its direction, and whoever listens keeps the count.
class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    enum class Button { Up, Down };

    explicit UpDownArrows(QWidget* parent = nullptr);

    QToolButton* upButton() const { return Up_; }
    QToolButton* downButton() const { return Down_; }

signals:
    void clicked(UpDownArrows::Button button);

private:
    QToolButton* Up_;
    QToolButton* Down_;
};
