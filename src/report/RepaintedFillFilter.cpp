/*
 * Skips an opaque fill lying inside the last kept fill of the same colour, unless a text drawn
 * since comes near its rows; a kept fill becomes the new reference.
 */
#include "RepaintedFillFilter.h"

bool RepaintedFillFilter::SkipFill(const QRectF& rect, QRgb colour) {
    bool repaints =
        HasLastFill_ && qAlpha(colour) == 255 && LastColour_ == colour && LastFill_.contains(rect);
    for (std::size_t i = 0; repaints && i < TextsSinceLastFill_.size(); ++i) {
        const QRectF& text = TextsSinceLastFill_[i];
        const qreal reach = text.height();
        // A text 100 to 140 tall reaches rows 60 to 180.
        if (text.top() - reach < rect.bottom() && rect.top() < text.bottom() + reach)
            repaints = false;
    }
    if (repaints)
        return true;
    HasLastFill_ = true;
    LastFill_ = rect;
    LastColour_ = colour;
    TextsSinceLastFill_.clear();
    return false;
}
