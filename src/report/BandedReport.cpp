/*
 * Lays a banded report out onto pages: a title band, one detail band per data row, then a summary
 * band. A BandPlacer places each band, and the band is drawn onto the current page, which reaches
 * the PageSink when the next page starts or the pass ends. Run drives a pass through the caller's
 * callbacks: BeforePrint may skip it, OnNeedData says whether another row exists, and
 * ProcessEvents runs before each row, where Cancel can be called. The page setters set the bands'
 * widths again.
 */
#include "BandedReport.h"

#include "BandPlacer.h"
#include "LayoutUnits.h"
#include "PageSink.h"
#include "ReportPage.h"

#include <QScopeGuard>

#include <memory>
#include <utility>

namespace {

// The pages of one pass. Each band goes where the placer puts it; a page goes to the sink as soon
// as the next one starts, or when the pass finishes.
class PageBuilder {
public:
    PageBuilder(const PageSetup& page, double titleHeight, PageSink& sink)
        : Placer_(page, titleHeight), PaperSize_(page.PaperSize()), Sink_(sink) {}

    void Place(const ReportBand& band) {
        const BandPlacement placement = Placer_.Place(band.Height());
        if (placement.StartsPage)
            StartPage();
        band.DrawOnto(*Current_, placement.TopLeft);
    }

    void Finish() {
        if (Current_) {
            Current_->Finish();
            // Current_ is moved out, so a second Finish hands nothing over twice.
            Sink_.PageFinished(std::move(Current_));
        }
        Current_.reset();
    }

private:
    void StartPage() {
        // The page in progress goes to the sink before its successor replaces it, which keeps the
        // pages in order.
        Finish();
        Current_ = std::make_shared<ReportPage>();
        Current_->PaperSize = PaperSize_;
    }

    BandPlacer Placer_;
    QSizeF PaperSize_;
    PageSink& Sink_;
    std::shared_ptr<ReportPage> Current_;
};

} // namespace

BandedReport::BandedReport()
    : LayoutDpi_(LayoutUnits::DefaultLayoutDpi), Title_(BandType::Title, LayoutDpi_),
      Detail_(BandType::Detail, LayoutDpi_), Summary_(BandType::Summary, LayoutDpi_) {
    LayBands();
}

void BandedReport::SetPage(const PageSetup& page) {
    Page_ = page;
    LayBands();
}

void BandedReport::SetColumns(int columns) {
    Page_.SetColumns(columns);
    LayBands();
}

void BandedReport::SetOrientation(PageOrientation orientation) {
    Page_.SetOrientation(orientation);
    LayBands();
}

void BandedReport::SetLayoutDpi(int dpi) {
    if (dpi <= 0)
        return;
    LayoutDpi_ = dpi;
    for (ReportBand* band : {&Title_, &Detail_, &Summary_})
        band->SetLayoutDpi(dpi);
}

BandedReport::PassResult BandedReport::Run(PageSink& sink) {
    // A call made from inside a pass, for example from ProcessEvents, is refused without touching
    // the running pass.
    if (Running_)
        return PassResult::AlreadyRunning;
    Running_ = true;
    Cancelled_ = false;
    // Clears Running_ on every return below, Skipped, Empty and Cancelled included.
    const auto endPass = qScopeGuard([this] { Running_ = false; });

    bool printReport = true;
    if (BeforePrint)
        BeforePrint(printReport);
    if (!printReport)
        return PassResult::Skipped;

    // Asked before the title is placed, so an empty source gives no page at all.
    bool moreData = NeedData();
    if (!moreData)
        return PassResult::Empty;

    PageBuilder pages(Page_, Title_.Height(), sink);
    pages.Place(Title_);
    while (moreData) {
        if (ProcessEvents)
            ProcessEvents();
        // Returning here skips Finish, so the unfinished page never reaches the sink.
        if (Cancelled_)
            return PassResult::Cancelled;
        pages.Place(Detail_);
        moreData = NeedData();
    }
    pages.Place(Summary_);
    pages.Finish();
    return PassResult::Completed;
}

void BandedReport::Cancel() {
    // A Cancel outside a pass is ignored, and Run clears the flag at its start anyway.
    if (Running_)
        Cancelled_ = true;
}

void BandedReport::LayBands() {
    Title_.SetWidth(Page_.FullWidth());
    Detail_.SetWidth(Page_.ColumnWidth());
    Summary_.SetWidth(Page_.FullWidth());
}

bool BandedReport::NeedData() {
    // Preset to false so that a callback which forgets to answer ends the listing.
    bool moreData = false;
    if (OnNeedData)
        OnNeedData(moreData);
    return moreData;
}
