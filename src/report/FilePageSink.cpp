/*
 * Picks a report's file kind from the path's last suffix and makes the matching sink: "out.PDF"
 * gives a PDF, while "out.pdf.bak" gives a page file.
 */
#include "FilePageSink.h"

#include "PageFileSink.h"
#include "PdfPageSink.h"

#include <QFileInfo>

FilePageSink::Kind FilePageSink::KindOf(const QString& path) {
    const bool pdf =
        QFileInfo(path).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0;
    return pdf ? Kind::Pdf : Kind::PageFile;
}

std::unique_ptr<FilePageSink> FilePageSink::Make(Kind kind, const QString& path,
                                                 const QString& title) {
    if (kind == Kind::Pdf)
        return std::make_unique<PdfPageSink>(path, title);
    return std::make_unique<PageFileSink>(path);
}
