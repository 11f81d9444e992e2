#pragma once

#include <QPaintDevice>

// A paint device that exists only to tell font metrics and text layout a resolution: a label
// measures itself at the layout's, the PDF writer lays text out at a PDF device's.
class ResolutionDevice final : public QPaintDevice {
public:
    explicit ResolutionDevice(int dpi) : Dpi_(dpi) {}
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int Dpi_;
};
