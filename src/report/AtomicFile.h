#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QSaveFile>
#include <QString>

#include <optional>

// A file that appears under its name only when it is complete: it is written under a temporary
// name beside the target and renamed into place by Commit. After any failure, or without Commit,
// no new or partial file is left and an earlier file of that name stays as it was.
class AtomicFile {
public:
    explicit AtomicFile(const QString& path);

    // Each gives the reason it failed (without the file's name), or nothing.
    std::optional<QString> Open();
    std::optional<QString> Write(QByteArrayView bytes);
    std::optional<QString> Commit();
    // Drops what was written; nothing more is written or committed.
    void Cancel();

    bool IsOpen() const { return File_.isOpen(); }
    // For writers that take a device; Commit still checks what they wrote.
    QIODevice& Device() { return File_; }
    QString ErrorString() const { return File_.errorString(); }

private:
    QSaveFile File_;
};
