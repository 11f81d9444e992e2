#pragma once

#include "AtomicFile.h"
#include "Outcome.h"
#include "PageFileWriter.h"
#include "PageSink.h"

#include <QString>

#include <memory>

// Writes the pages of a pass to a page file (version 2) as they arrive, so that a report of any
// size is saved while only its current page is held. The file appears under its name only when
// Finish succeeds: it is written under a temporary name beside the target and renamed into place,
// and after any failure, or without Finish, no new or partial file is left and an earlier file
// of that name stays as it was.
//
// Use: hand the sink to BandedReport::Run (or feed it pages), then call Finish once.
class PageFileSink final : public PageSink {
public:
    explicit PageFileSink(const QString& path);
    ~PageFileSink() override;

    void PageFinished(std::shared_ptr<const ReportPage> page) override;

    // Completes the file after the last page. Fails when no page came, when a page broke the
    // format's rules (the first such reason is given) or when writing failed; the message reads
    // "Cannot save "<file>": <reason>".
    [[nodiscard]] Outcome Finish();

    // The first failure so far, if any: a caller may stop its pass early on one.
    bool Failed() const { return !Error_.isEmpty(); }

private:
    bool Write(const QByteArray& bytes);
    void Fail(const QString& reason);

    QString Path_;
    AtomicFile File_;
    PageFileWriter Writer_;
    QString Error_; // the whole message, set once
    bool Finished_ = false;
};
