#pragma once

#include "AtomicFile.h"
#include "Outcome.h"
#include "PageSink.h"
#include "PdfExport.h"
#include "ResolutionDevice.h"

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class PdfObjectWriter;
class PdfTrueTypeFont;
class QRawFont;

// Writes the pages of a pass to a PDF file as they arrive, so that a report of any size is
// written while only its current page is held: A4 in each page's orientation, the full paper
// without margins, fonts embedded (subset, as composite TrueType fonts with a ToUnicode map).
//
// The pages look as PageRenderer draws them onto Qt's PDF writer: text at the same positions
// (Qt's resolution of 1200 dpi, its font sizes in whole pixels there, the fonts' kerning), the
// same fonts and fills, the same fill left out where it would repaint its colour. A plain text
// run is laid out from the font's tables and written as one string with its kerning; a run that
// needs more (combining marks, other scripts, ligatures, fallback fonts, control characters) is
// laid out by Qt and written glyph by glyph.
//
// The file appears under its name only when Finish succeeds: it is written under a temporary
// name beside the target and renamed into place; after a failure, or without Finish, no new or
// partial file is left and an earlier file of that name stays as it was.
class PdfPageSink final : public PageSink {
public:
    PdfPageSink(const QString& path, const QString& title);
    ~PdfPageSink() override;
    PdfPageSink(const PdfPageSink&) = delete;
    PdfPageSink& operator=(const PdfPageSink&) = delete;

    void PageFinished(std::shared_ptr<const ReportPage> page) override;

    // Completes the file after the last page; fails when no page came or writing failed.
    [[nodiscard]] Outcome Finish();

    // A failure so far: a caller may stop its pass early on one.
    bool Failed() const { return !Error_.isEmpty(); }

private:
    struct FontUse;
    class PageContent;

    bool Start();
    void WritePage(const ReportPage& page);
    FontUse* UseOf(const QFont& font);
    PdfTrueTypeFont* FontOf(const QRawFont& raw);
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
    std::vector<std::unique_ptr<PdfTrueTypeFont>> Fonts_;
    QHash<QString, int> FontByFace_;              // into Fonts_, -1 when unusable
    QHash<QFont, std::shared_ptr<FontUse>> Uses_; // each report font as the PDF draws it
    std::map<int, int> AlphaStates_;              // alpha -> graphics state object
    QByteArray Content_;                          // the current page's, reused
    QString Error_;
    bool Finished_ = false;
};
