/*
 * Keeps a report label's caption, font and geometry in tenths of a millimetre, sizing the label to
 * its text when auto-size is on and placing it in its band when aligned to it. Font metrics are
 * taken at the band's layout resolution and kept in a small cache ordered by recent use. Measure
 * and MeasureWidth read the last cache entry, which the constructor, SetFont and LayoutDpiChanged
 * make the current font's. Height is fitted at once. Width is marked stale and measured now unless
 * WidthMayWait allows it to wait, and placement skips a stale width.
 */
#include "ReportLabel.h"

#include "LayoutUnits.h"
#include "ReportBand.h"
#include "ResolutionDevice.h"

#include <algorithm>

namespace {

QFontMetrics MetricsAt(const QFont& font, int dpi) {
    // The layout resolution, so that a label measures the same on every screen and in offscreen
    // tests.
    const ResolutionDevice device(dpi);
    return QFontMetrics(font, &device);
}

} // namespace

ReportLabel::ReportLabel(const ReportBand& band) : Band_(band) {
    // Puts the current font's metrics at the back of the cache before any measurement reads them.
    MetricsFor(Font_);
}

void ReportLabel::SetCaption(const QString& caption) {
    if (caption == Caption_)
        return;
    Caption_ = caption;
    Measure();
}

void ReportLabel::SetFont(const QFont& font) {
    if (font == Font_)
        return;
    Font_ = font;
    MetricsFor(Font_);
    Measure();
}

void ReportLabel::SetFontPointSize(qreal pointSize) {
    QFont font = Font_;
    font.setPointSizeF(pointSize);
    SetFont(font);
}

void ReportLabel::SetLeft(double left) {
    Left_ = left;
    PlaceInBand();
}

void ReportLabel::SetWidth(double width) {
    // The width set here replaces any measurement still pending.
    WidthStale_ = false;
    Width_ = width;
    PlaceInBand();
}

void ReportLabel::SetHeight(double height) {
    Height_ = height;
    PlaceInBand();
}

void ReportLabel::SetLeftPixels(int pixels) {
    SetLeft(PixelsToTenths(pixels));
}

void ReportLabel::SetHeightPixels(int pixels) {
    SetHeight(PixelsToTenths(pixels));
}

// The three setters below change how a pending width would move the label, so the width is
// brought up to date under the old settings first.
void ReportLabel::SetAlignment(TextAlignment alignment) {
    MeasureWidthIfStale();
    Alignment_ = alignment;
    PlaceInBand();
}

void ReportLabel::SetAlignToBand(bool align) {
    MeasureWidthIfStale();
    AlignToBand_ = align;
    PlaceInBand();
}

void ReportLabel::SetAutoSize(bool autoSize) {
    MeasureWidthIfStale();
    AutoSize_ = autoSize;
    Measure();
}

void ReportLabel::LayoutDpiChanged() {
    // Every cached entry was measured at the old resolution, so the whole cache is dropped before
    // the current font is measured again.
    MetricsCache_.clear();
    MetricsFor(Font_);
    Measure();
}

double ReportLabel::PixelsToTenths(double pixels) const {
    return LayoutUnits::PixelsToTenths(pixels, Band_.LayoutDpi());
}

const QFontMetrics& ReportLabel::MetricsFor(const QFont& font) {
    for (auto it = MetricsCache_.begin(); it != MetricsCache_.end(); ++it) {
        if (it->Font == font) {
            // A hit moves to the back, so the cache runs from least to most recently used and the
            // eviction below takes the front.
            std::rotate(it, it + 1, MetricsCache_.end());
            return MetricsCache_.back().Metrics;
        }
    }
    // With the cache full, the front entry makes room: it is the one used longest ago.
    if (MetricsCache_.size() == MetricsCacheSize)
        MetricsCache_.erase(MetricsCache_.begin());
    MetricsCache_.push_back({font, MetricsAt(font, Band_.LayoutDpi())});
    return MetricsCache_.back().Metrics;
}

void ReportLabel::Measure() {
    if (!AutoSize_)
        return;
    // One pixel more than the font's line height, in tenths at the layout resolution; Height_ is
    // only raised to this, never lowered.
    const double minimumHeight = PixelsToTenths(MetricsCache_.back().Metrics.height() + 1);
    if (Height_ < minimumHeight)
        Height_ = minimumHeight;
    // The width is marked stale first, so that PlaceInBand skips it until MeasureWidth has set it.
    WidthStale_ = true;
    if (!WidthMayWait())
        MeasureWidth();
}

void ReportLabel::MeasureWidthIfStale() const {
    if (WidthStale_)
        MeasureWidth();
}

void ReportLabel::MeasureWidth() const {
    WidthStale_ = false;
    const QFontMetrics& metrics = MetricsCache_.back().Metrics;
    // The caption's advance plus one pixel becomes the new width.
    ResizeKeepingAnchor(PixelsToTenths(metrics.horizontalAdvance(Caption_) + 1));
    PlaceInBand();
}

// Keeps the edge or centre that the alignment anchors. With Right, width 200 and new width 150,
// Left_ grows by 50 and the right edge stays put. With Center it grows by 25.
void ReportLabel::ResizeKeepingAnchor(double width) const {
    switch (Alignment_) {
    case TextAlignment::Left:
        break;
    case TextAlignment::Right:
        Left_ += Width_ - width;
        break;
    case TextAlignment::Center:
        Left_ += (Width_ - width) / 2;
        break;
    }
    Width_ = width;
}

void ReportLabel::PlaceInBand() const {
    // A stale width is placed when it is measured.
    if (!AlignToBand_ || WidthStale_)
        return;
    switch (Alignment_) {
    case TextAlignment::Left:
        Left_ = 0;
        break;
    case TextAlignment::Right:
        // Flush with the band's right edge: a band 1000 wide and a width of 200 give Left_ 800.
        Left_ = Band_.Width() - Width_;
        break;
    case TextAlignment::Center:
        Left_ = (Band_.Width() - Width_) / 2;
        break;
    }
}
