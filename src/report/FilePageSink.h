#pragma once

#include "Outcome.h"
#include "PageSink.h"

#include <QString>

#include <memory>

// A page sink that writes a file: a PDF or a page file. The one place that decides which kind a
// path gets and makes its sink, for the command line's --pdf and --save and the preview's Save.
// The file appears under its name only when Finish succeeds.
class FilePageSink : public PageSink {
public:
    enum class Kind { Pdf, PageFile };

    // A PDF for a path ending in ".pdf" (any case), a page file for any other.
    static Kind KindOf(const QString& path);
    // `title` names the document where the kind records one (the PDF's title).
    static std::unique_ptr<FilePageSink> Make(Kind kind, const QString& path, const QString& title);

    // Completes the file after the last page; the message names the file and the reason.
    [[nodiscard]] virtual Outcome Finish() = 0;
    // A failure so far: a caller may stop its pass early on one.
    virtual bool Failed() const = 0;
};
