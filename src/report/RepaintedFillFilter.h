#pragma once

#include <QRectF>
#include <QRgb>

#include <vector>

// Finds the fills that a renderer may leave out. A label's fill inside its band's fill of the
// same opaque colour, with no text drawn into it since, paints pixels that have its colour
// already; a PDF would still record it, and every detail line has one. Text runs are not
// clipped, so a text counts as reaching across the whole page, and a line's height above and
// below its box: a fill on the rows of a text drawn since is always drawn.
class RepaintedFillFilter {
public:
    // True when the fill changes nothing and may be left out; otherwise the fill is taken as
    // drawn and false returned.
    bool SkipFill(const QRectF& rect, QRgb colour);
    // A text run was drawn in this box.
    void TextDrawn(const QRectF& box) { TextsSinceLastFill_.push_back(box); }

private:
    bool HasLastFill_ = false;
    QRectF LastFill_;
    QRgb LastColour_ = 0;
    std::vector<QRectF> TextsSinceLastFill_;
};
