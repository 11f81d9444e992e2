/*
 * Writes report pages to a PDF at `path`, drawing only their text runs with QPainter on a
 * QPdfWriter, one A4 portrait page with no margins per report page. Non-text items and text with
 * an out-of-range font index are skipped.
 */
#include "QtPdfFloor.h"

#include "Wtf8.h"

#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

bool QtPdfFloor::Write(const QString& path,
                       const std::vector<std::shared_ptr<const ReportPage>>& pages) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QPdfWriter writer(&file);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    // Resolution is in dots per inch and an inch is 254 tenths of a millimetre: at 1200 dpi one
    // tenth is about 4.72 dots.
    const double scale = writer.resolution() / 254.0; // tenths of a millimetre to device dots
    bool first = true;
    QString text; // each run's text, decoded into one buffer
    for (const auto& page : pages) {
        if (!first)
            writer.newPage();
        first = false;
        // No font index equals UINT32_MAX, so each page's first text item sets its font.
        std::uint32_t font = UINT32_MAX;
        ReportPage::ItemReader reader(*page);
        ReportPage::ItemView item;
        while (reader.Next(item)) {
            if (item.ItemKind != PageItem::Kind::Text || item.FontIndex >= page->Fonts.size())
                continue;
            if (item.FontIndex != font) {
                painter.setFont(page->Fonts[item.FontIndex]);
                font = item.FontIndex;
            }
            Wtf8::Decode(item.Utf8, text);
            painter.drawText(QPointF(item.Rect.left() * scale, item.Rect.bottom() * scale), text);
        }
    }
    // end() finishes the document; the file's error state then catches a failed write.
    return painter.end() && file.error() == QFileDevice::NoError;
}
