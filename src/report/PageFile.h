#pragma once

#include "Outcome.h"
#include "ReportPage.h"

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

// Loads report pages saved in tarn's own page-file format (docs/page-file-format.md), versions 1
// and 2. The format is explicit little-endian fields, independent of Qt's serialisation, so a
// file written by one build reads the same in any other. PageFileWriter writes it (version 2),
// PageFileSink into a file.
//
// Contract: Load and LoadFromBytes validate every field before they trust it and return either
// all pages of the file or none, with a one-line message; a foreign, damaged, truncated or
// absurdly large input is refused without a crash and without an allocation beyond what the
// input's size justifies.
class PageFile {
public:
    using PageList = std::vector<std::shared_ptr<const ReportPage>>;

    // The outcome, and every page of the file, in order; no page unless it is Ok.
    struct LoadResult : Outcome {
        PageList Pages;
    };

    // The suffix, without the dot, that file dialogs offer for page files.
    static QString FileSuffix() { return QStringLiteral("tarnpages"); }

    PageFile() = delete;

    [[nodiscard]] static LoadResult Load(const QString& path);

    // Decodes a whole page file held in memory. sourceName only names the input in messages; Load
    // uses this after reading the file, and a fuzz target can feed it bytes directly.
    [[nodiscard]] static LoadResult LoadFromBytes(QByteArrayView bytes, const QString& sourceName);
};
