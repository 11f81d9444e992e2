#include "PageFileSink.h"

PageFileSink::PageFileSink(const QString& path) : Path_(path), File_(path) {}

PageFileSink::~PageFileSink() {
    if (!Finished_)
        File_.cancelWriting();
}

void PageFileSink::PageFinished(std::shared_ptr<const ReportPage> page) {
    if (Failed() || Finished_)
        return;
    // The file is opened with the first page, so a pass that makes none touches nothing.
    if (!File_.isOpen()) {
        if (!File_.open(QIODevice::WriteOnly)) {
            Fail(File_.errorString());
            return;
        }
        if (!Write(Encoder_.Header()))
            return;
    }
    QByteArray record;
    if (const std::optional<QString> reason = Encoder_.Page(page.get(), record)) {
        Fail(*reason);
        return;
    }
    Write(record);
}

PageFile::SaveResult PageFileSink::Finish() {
    if (Finished_)
        return {PageFile::SaveMessage(Path_, QStringLiteral("the file was finished already"))};
    Finished_ = true;
    QByteArray end;
    if (!Failed()) {
        if (const std::optional<QString> reason = Encoder_.End(end))
            Fail(*reason);
    }
    // QSaveFile::commit() ignores a failure of its own final flush and renames the truncated file
    // into place (Qt 6.4), so the buffer is flushed, and checked, first.
    if (!Failed() && Write(end) && !File_.flush())
        Fail(File_.errorString());
    if (Failed()) {
        File_.cancelWriting();
        return {Error_};
    }
    if (!File_.commit())
        return {PageFile::SaveMessage(Path_, File_.errorString())};
    return {};
}

bool PageFileSink::Write(const QByteArray& bytes) {
    if (File_.write(bytes) == bytes.size())
        return true;
    Fail(File_.errorString());
    return false;
}

void PageFileSink::Fail(const QString& reason) {
    if (Error_.isEmpty())
        Error_ = PageFile::SaveMessage(Path_, reason);
}
