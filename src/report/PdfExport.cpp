/*
 * Feeds the pages in order to a PdfPageSink, stops at its first failure, and returns what
 * finishing the sink reports.
 */
#include "PdfExport.h"

#include "PdfPageSink.h"

Outcome PdfExport::Write(const QString& path,
                         const std::vector<std::shared_ptr<const ReportPage>>& pages,
                         const QString& title) {
    PdfPageSink sink(path, title);
    for (const auto& page : pages) {
        if (sink.Failed())
            break;
        sink.PageFinished(page);
    }
    return sink.Finish();
}
