#include "AtomicFile.h"

AtomicFile::AtomicFile(const QString& path) : File_(path) {}

std::optional<QString> AtomicFile::Open() {
    if (!File_.open(QIODevice::WriteOnly))
        return File_.errorString();
    return std::nullopt;
}

std::optional<QString> AtomicFile::Write(QByteArrayView bytes) {
    if (File_.write(bytes.data(), bytes.size()) != bytes.size())
        return File_.errorString();
    return std::nullopt;
}

std::optional<QString> AtomicFile::Commit() {
    // QSaveFile::commit() ignores a failure of its own final flush and renames the truncated file
    // into place (Qt 6.4), so the buffer is flushed, and every earlier write checked, first.
    if (!File_.flush() || File_.error() != QFileDevice::NoError) {
        const QString reason = File_.errorString();
        File_.cancelWriting();
        return reason;
    }
    if (!File_.commit())
        return File_.errorString();
    return std::nullopt;
}

void AtomicFile::Cancel() {
    File_.cancelWriting();
}
