/*
 * Styles the label as a link once, at construction, and on a left-button release inside its own
 * rectangle opens the mailto URL built from its current text.
 */
#include "HyperlinkLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

HyperlinkLabel::HyperlinkLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    setPalette(blue);
}

QUrl HyperlinkLabel::url() const {
    return QUrl(QStringLiteral("mailto:") + text());
}

void HyperlinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A press dragged off the label before release opens nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    QDesktopServices::openUrl(url()); // the answer is not examined: nothing to report
}
