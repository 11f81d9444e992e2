/*
 * Keeps the layout inputs in range and derives from the A4 paper, its margins and its columns the
 * usable widths and height.
 */
#include "PageSetup.h"

#include <algorithm>

namespace {

constexpr QSizeF A4Portrait{2100, 2970};

} // namespace

void PageSetup::SetColumnSpace(double space) {
    ColumnSpace_ = std::max(0.0, space);
}

void PageSetup::SetColumns(int columns) {
    if (columns <= 0)
        return;
    Columns_ = std::min(columns, MaxColumns);
}

QSizeF PageSetup::PaperSize() const {
    return Orientation_ == PageOrientation::Portrait ? A4Portrait : A4Portrait.transposed();
}

double PageSetup::FullWidth() const {
    return PaperWidth() - LeftMargin_ - RightMargin_;
}

double PageSetup::ColumnWidth() const {
    // Space lies only between columns. For example, a full width of 1900 with 3 columns and space
    // 50 gives (1900 − 100) / 3 = 600. Columns_ stays at least 1, so this never divides by zero.
    return (FullWidth() - ColumnSpace_ * (Columns_ - 1)) / Columns_;
}

double PageSetup::PrintableLength() const {
    return PaperLength() - TopMargin_ - BottomMargin_;
}
