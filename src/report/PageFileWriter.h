#pragma once

#include "ReportPage.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// Writes tarn's page file (docs/page-file-format.md) in version 2, a page at a time: the header,
// one record per page, then the end, which holds the page count and the checksum of every byte
// before it. Each page is checked against the reader's rules and the file against its limits
// before a byte of it is given out, so every file it completes loads. The caller writes every
// byte it returns, in order; PageFileSink does that into a file.
class PageFileWriter {
public:
    PageFileWriter();
    ~PageFileWriter();
    PageFileWriter(const PageFileWriter&) = delete;
    PageFileWriter& operator=(const PageFileWriter&) = delete;

    QByteArray Header();
    // The page's record, or the reason (one line, without the file's name) it cannot be
    // written; after a refusal the file cannot be completed.
    std::optional<QString> Page(const ReportPage* page, QByteArray& record);
    std::optional<QString> End(QByteArray& end);

private:
    struct State;
    std::unique_ptr<State> State_;
};
