// The window's scan files, with real files: what the preview's Load and Save do with tarn's own
// scan file, an export in ncdu's format, a page file and a damaged file.
#include "RunScanFiles.h"

#include "DirTree.h"
#include "FixtureTree.h"
#include "TreeCsvWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sstream>

namespace {

// Renders the whole tree from its root through the CSV writer, so that two trees, or one tree
// before and after a load, can be compared as plain strings.
std::string Csv(const DirTree& tree) {
    std::ostringstream out;
    TreeCsvWriter::Write(*tree.Root(), out, 0);
    return out.str();
}

// QVERIFY and QCOMPARE in a void helper return only from this helper when they fail, and the
// calling test goes on afterwards. The second check requires every byte to be written, not just
// some of them.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A run's tree as the window holds it during a preview, with the texts its loads set.
struct Run {
    DirTree Tree;
    // Holds one entry for each call the loads make to the callback, in call order, including empty
    // optionals. Tests use it to count the calls and read what each call passed.
    std::vector<std::optional<ListingTexts::ScannedOn>> TextsSet;
    // Declared after Tree, because members are built in declaration order and Files is constructed
    // with a reference to Tree and a callback that writes to TextsSet.
    RunScanFiles Files;

    // A default ScanMetadata gives a run whose scan has no host and no start time set.
    explicit Run(const ScanMetadata& scan = {})
        : Files(Tree, scan, [this](const auto& scanned) { TextsSet.push_back(scanned); }) {}
};

} // namespace

class RunScanFilesTest : public QObject {
    Q_OBJECT
private slots:
    void savedTreeLoadsBackWithItsScan();
    void exportLoadsWithItsTimestamp();
    void otherFilesLeaveTheTreeAlone_data();
    void otherFilesLeaveTheTreeAlone();
};

// Saves a scan of top with a host and a start time set, then loads it into a second run that
// already holds a different tree (top/a). The CSV equality shows that Load replaces the tree that
// was there. The single callback shows that the saved host and start come back with it.
void RunScanFilesTest::savedTreeLoadsBackWithItsScan() {
    FixtureTree fixture;
    fixture.Dir("top/a/b");
    fixture.File("top/a/f", 300);
    fixture.File("top/g", 7);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.tarnscan.json.zst"));
    ScanMetadata scan;
    scan.Host = "far-host";
    scan.ScanStarted = std::chrono::sys_days{std::chrono::year{2026} / 3 / 1};
    Run scanned(scan);
    scanned.Tree.BuildTree(fixture.Path() + "/top", 1);
    QVERIFY(scanned.Files.Save(path).Ok());

    Run other;
    other.Tree.BuildTree(fixture.Path() + "/top/a", 1);
    const std::optional<Outcome> loaded = other.Files.Load(path);

    QVERIFY(loaded && loaded->Ok());
    QCOMPARE(Csv(other.Tree), Csv(scanned.Tree));
    QCOMPARE(other.TextsSet.size(), std::size_t(1));
    QVERIFY(other.TextsSet.front().has_value());
    QVERIFY(other.TextsSet.front()->Started == *scan.ScanStarted);
    QCOMPARE(other.TextsSet.front()->Host, std::string("far-host"));
}

// The export starts with a space and a newline before its array, so Load must accept leading
// whitespace. The name of the first entry becomes the root's name.
void RunScanFilesTest::exportLoadsWithItsTimestamp() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("server.export"));
    WriteFile(path, " \n[1,2,{\"progname\":\"ncdu\",\"timestamp\":1772330400},"
                    "[{\"name\":\"/srv\"},{\"name\":\"f\",\"asize\":5},"
                    "[{\"name\":\"d\"},{\"name\":\"g\",\"asize\":2}]]]");
    Run run;
    const std::optional<Outcome> loaded = run.Files.Load(path);
    QVERIFY(loaded && loaded->Ok());
    QCOMPARE(run.Tree.Root()->Name, std::string("/srv"));
    QCOMPARE(run.TextsSet.size(), std::size_t(1));
    // The count must equal the file's timestamp field as written. The export has no host field, so
    // Host comes back empty.
    QCOMPARE(run.TextsSet.front()->Started.time_since_epoch().count(), 1772330400);
    QCOMPARE(run.TextsSet.front()->Host, std::string());
}

// A page file is no scan file (Load tries it as pages); a damaged scan file is refused with the
// reader's message; neither touches the run's tree or texts.
void RunScanFilesTest::otherFilesLeaveTheTreeAlone_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("scanFile");
    // Load returns no outcome for these first three rows, which means it does not treat them as
    // scan files.
    QTest::newRow("page file") << QByteArray("TARNPAGE\x02") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // The brackets and braces here appear only after other text, so the file must not be taken for
    // an export.
    QTest::newRow("brackets later") << QByteArray("  %PDF-1.4 [1] {}") << false;
    // These last three rows are recognised as scan files but are cut short or damaged, so each
    // gives a failed outcome.
    QTest::newRow("cut tarn scan") << QByteArray("{\"format\":\"tarn-scan\",\"vers") << true;
    QTest::newRow("cut export") << QByteArray("[1,0,{},[{\"name\":\"/r\"},") << true;
    // The explicit size 6 is needed because QByteArray built from a bare char pointer stops at the
    // first zero byte, and these bytes contain zeros.
    QTest::newRow("bad zstd") << QByteArray("\x28\xb5\x2f\xfd\x00\x00", 6) << true;
}

void RunScanFilesTest::otherFilesLeaveTheTreeAlone() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, scanFile);
    FixtureTree fixture;
    fixture.Dir("top");
    fixture.File("top/f", 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("some.file"));
    WriteFile(path, contents);
    Run run;
    run.Tree.BuildTree(fixture.Path() + "/top", 1);
    const std::string before = Csv(run.Tree);

    const std::optional<Outcome> loaded = run.Files.Load(path);

    // An outcome exists exactly when the row is a scan file. It must then fail with a message that
    // starts with the path and a colon and gives a byte position.
    QCOMPARE(loaded.has_value(), scanFile);
    if (loaded) {
        QVERIFY(!loaded->Ok());
        QVERIFY2(loaded->Error.startsWith(path + QStringLiteral(": ")), qPrintable(loaded->Error));
        QVERIFY2(loaded->Error.contains(QStringLiteral("(at byte ")), qPrintable(loaded->Error));
    }
    // For every row, the tree keeps its CSV from before the load and no callback fires.
    QCOMPARE(Csv(run.Tree), before);
    QVERIFY(run.TextsSet.empty());
}

QTEST_MAIN(RunScanFilesTest)
#include "RunScanFilesTest.moc"
