/*
 * Streams the pages of a pass into an AtomicFile through a PageFileWriter. The first page opens
 * the file and writes the header, and each page's record follows. Finish then appends the end
 * record and commits. The first failure is kept as the whole message and stops every later write,
 * and any failure cancels the file.
 */
#include "PageFileSink.h"

#include <QDir>

namespace {

QString SaveMessage(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot save \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

PageFileSink::PageFileSink(const QString& path) : Path_(path), File_(path) {}

// Finish cancels the file itself on failure, so only a sink that was never finished cancels here.
PageFileSink::~PageFileSink() {
    if (!Finished_)
        File_.Cancel();
}

void PageFileSink::PageFinished(std::shared_ptr<const ReportPage> page) {
    // After a failure, later pages are dropped without a word; the caller learns the reason from
    // Failed or Finish.
    if (Failed() || Finished_)
        return;
    // The file is opened with the first page, so a pass that makes none touches nothing.
    if (!File_.IsOpen()) {
        if (const std::optional<QString> reason = File_.Open()) {
            Fail(*reason);
            return;
        }
        if (!Write(Writer_.Header()))
            return;
    }
    QByteArray record;
    if (const std::optional<QString> reason = Writer_.Page(page.get(), record)) {
        Fail(*reason);
        return;
    }
    Write(record);
}

Outcome PageFileSink::Finish() {
    if (Finished_)
        return Outcome::Failed(SaveMessage(Path_, QStringLiteral("the file was finished already")));
    Finished_ = true;
    QByteArray end;
    if (!Failed()) {
        if (const std::optional<QString> reason = Writer_.End(end))
            Fail(*reason);
    }
    // The file is committed only after the end record is written; a failed write or commit falls
    // through to Cancel below.
    if (!Failed() && Write(end)) {
        if (const std::optional<QString> reason = File_.Commit())
            Fail(*reason);
    }
    if (Failed()) {
        File_.Cancel();
        return Outcome::Failed(Error_);
    }
    return Outcome::Done();
}

bool PageFileSink::Write(const QByteArray& bytes) {
    const std::optional<QString> reason = File_.Write(bytes);
    if (reason)
        Fail(*reason);
    return !reason;
}

// Only the first reason is kept, so the writer's later "an earlier page was refused" cannot hide
// the real cause.
void PageFileSink::Fail(const QString& reason) {
    if (Error_.isEmpty())
        Error_ = SaveMessage(Path_, reason);
}
