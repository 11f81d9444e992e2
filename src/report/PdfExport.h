#pragma once

#include "Outcome.h"
#include "ReportPage.h"

#include <QString>

#include <memory>
#include <vector>

// Writes pages to a PDF file: A4 in each page's orientation, the full paper without margins,
// fonts embedded. The file appears under its name only once it is complete; on failure an earlier
// file of that name is left as it was. Pages that are still being made go to a PdfPageSink,
// which this uses.
class PdfExport {
public:
    [[nodiscard]] static Outcome Write(const QString& path,
                                       const std::vector<std::shared_ptr<const ReportPage>>& pages,
                                       const QString& title);
};
