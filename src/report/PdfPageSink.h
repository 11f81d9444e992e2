#pragma once

#include "AtomicFile.h"
#include "FilePageSink.h"
#include "Outcome.h"
#include "PdfExport.h"
#include "ResolutionDevice.h"

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class PdfObjectWriter;
class PdfEmbeddedFont;
class QRawFont;

// Writes the pages of a pass to a PDF file as they arrive, so that a report of any size is
// written while only its current page is held: A4 in each page's orientation, the full paper
// without margins, fonts embedded (subset composite fonts, TrueType or CFF, with a ToUnicode map;
// see PdfEmbeddedFont).
//
// The pages look as PageRenderer draws them onto Qt's PDF writer: text at the same positions
// (Qt's resolution of 1200 dpi, its font sizes in whole pixels there, its shaping), the same
// fonts and fills, the same fill left out where it would repaint its colour. A run that its font
// draws alone is shaped by HarfBuzz as Qt shapes it and written as strings with adjustments; a
// run that needs more (fallback fonts, control characters, right-to-left text) is laid out by
// Qt and written glyph by glyph. Text reads back as written: each glyph stands for its cluster,
// and where the ToUnicode map cannot say so the text goes beside the glyphs (ActualText).
// A run that cannot be drawn (its font cannot be embedded) fails the file.
//
// Pages are written on a thread of the sink's own, a page or two behind the pass that lays them
// out, so that laying out and writing share the cores; a failure there stops the pass as one here.
//
// The file appears under its name only when Finish succeeds: it is written under a temporary
// name beside the target and renamed into place; after a failure, or without Finish, no new or
// partial file is left and an earlier file of that name stays as it was.
class PdfPageSink final : public FilePageSink {
public:
    PdfPageSink(const QString& path, const QString& title);
    ~PdfPageSink() override;
    PdfPageSink(const PdfPageSink&) = delete;
    PdfPageSink& operator=(const PdfPageSink&) = delete;

    void PageFinished(std::shared_ptr<const ReportPage> page) override;

    // Completes the file after the last page; fails when no page came or writing failed.
    [[nodiscard]] Outcome Finish() override;

    // A failure so far: a caller may stop its pass early on one.
    bool Failed() const override { return HasFailed_.load(); }

private:
    struct FontUse;
    class PageContent;

    bool Start();
    void WriteQueuedPages();
    void StopWriter();
    void WritePage(const ReportPage& page);
    FontUse* UseOf(const QFont& font);
    PdfEmbeddedFont* EmbeddedFontOf(const QRawFont& raw);
    // The font as the document embeds it; null, and the sink failed, when it cannot be.
    PdfEmbeddedFont* FontOf(const QRawFont& raw);
    int AlphaState(int alpha);
    void WriteResources();
    void Fail(const QString& reason);

    QString Path_;
    QString Title_;
    AtomicFile File_;
    std::unique_ptr<PdfObjectWriter> Pdf_;
    int Catalog_ = 0;
    int PageTree_ = 0;
    int Resources_ = 0;
    int Info_ = 0;
    std::vector<int> Pages_; // page object numbers
    ResolutionDevice Device_;
    std::vector<std::unique_ptr<PdfEmbeddedFont>> Fonts_;
    QHash<QString, int> FontByFace_;              // into Fonts_
    QHash<QFont, std::shared_ptr<FontUse>> Uses_; // each report font as the PDF draws it
    std::map<int, int> AlphaStates_;              // alpha -> graphics state object
    QByteArray Content_;                          // the current page's, reused
    QString Error_;                               // the first failure
    std::mutex ErrorLock_;
    std::atomic<bool> HasFailed_ = false;
    bool Finished_ = false;

    // Pages handed over and not yet written; the writer thread takes them in turn.
    static constexpr std::size_t PagesQueued = 2;
    std::thread Writer_;
    std::mutex QueueLock_;
    std::condition_variable QueueChanged_;
    std::deque<std::shared_ptr<const ReportPage>> Queue_;
    bool Closing_ = false;
};
