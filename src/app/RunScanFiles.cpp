/*
 * Gives one run's preview its scan-file load and save. Load sniffs the file's first bytes and
 * reads it into a separate tree. Only when the read succeeds and yields a root does it move that
 * tree into the run's, keep its metadata and call the texts setter. Save writes the run's root
 * with the kept metadata.
 */
#include "RunScanFiles.h"

#include "DirTree.h"
#include "ScanFileReader.h"
#include "ScanFileWriter.h"

#include <QFile>

#include <array>
#include <cctype>
#include <fstream>

namespace {

constexpr std::array<unsigned char, 4> ZstdMagic = {0x28, 0xb5, 0x2f, 0xfd};
// A scan file's document starts within this many bytes of white space.
constexpr int LeadingSpaceLimit = 4096;

std::string PathBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Whether the file's content is a scan file's: a zstd frame, or JSON that opens an object (tarn's
// own) or an array (the exports), after white space.
bool LooksLikeScanFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<char, 4> head{};
    // A file shorter than four bytes is never taken as a scan file.
    if (!in.read(head.data(), head.size()))
        return false;
    if (std::equal(ZstdMagic.begin(), ZstdMagic.end(), head.begin(),
                   [](unsigned char magic, char byte) { return magic == std::uint8_t(byte); }))
        return true;
    // Rewinds, so the white-space scan starts again at the first byte.
    in.seekg(0);
    for (int i = 0; i < LeadingSpaceLimit; ++i) {
        const int c = in.get();
        if (c == '{' || c == '[')
            return true;
        // Any other byte, or the end of the file, rejects it; more than LeadingSpaceLimit bytes of
        // white space rejects it too.
        if (c == std::char_traits<char>::eof() || !std::isspace(c))
            return false;
    }
    return false;
}

std::optional<ListingTexts::ScannedOn> ScannedOnOf(const ScanMetadata& scan) {
    if (!scan.ScanStarted)
        return std::nullopt;
    return ListingTexts::ScannedOn{*scan.ScanStarted, scan.Host};
}

} // namespace

RunScanFiles::RunScanFiles(DirTree& tree, ScanMetadata scan, TextsSetter setTexts)
    : Tree_(tree), Scan_(std::move(scan)), SetTexts_(std::move(setTexts)) {}

ScanFileHooks RunScanFiles::Hooks() {
    return {[this](const QString& path) { return Load(path); },
            [this](const QString& path) { return Save(path); }};
}

std::optional<Outcome> RunScanFiles::Load(const QString& path) {
    const std::string bytes = PathBytes(path);
    // No outcome at all, unlike a failed read: the content is not a scan file's.
    if (!LooksLikeScanFile(bytes))
        return std::nullopt;
    DirTree loaded;
    const ScanFileReader::Result read = ScanFileReader::Read(bytes, loaded);
    if (!read.Ok())
        return Outcome::Failed(QString::fromStdString(read.Error));
    if (loaded.Root() == nullptr)
        return Outcome::Failed(QStringLiteral("%1: the scanned directory \"%2\" could not be read")
                                   .arg(path, QString::fromStdString(read.Metadata.RootName)));
    // Only now is the old tree released: every failure above leaves the run's tree, scan and texts
    // as they were.
    Tree_.ReleaseTree();
    Tree_.DirList = std::move(loaded.DirList);
    Scan_ = read.Metadata;
    SetTexts_(ScannedOnOf(Scan_));
    return Outcome::Done();
}

Outcome RunScanFiles::Save(const QString& path) const {
    if (Tree_.Root() == nullptr)
        return Outcome::Failed(QStringLiteral("no tree to save"));
    return Outcome::Failed(
        QString::fromStdString(ScanFileWriter::Write(PathBytes(path), *Tree_.Root(), Scan_)));
}
