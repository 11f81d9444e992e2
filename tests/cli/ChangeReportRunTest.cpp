// The change report's command line with a tarn scan file made here: two scans counted with
// different options are compared all the same, with one warning line on standard error and the
// same line in the report after the change line, in the text and on the saved pages alike.
#include "CommandLineRun.h"
#include "DirTree.h"
#include "PageFile.h"
#include "ScanFileWriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>
#include <sstream>

class ChangeReportRunTest : public QObject {
    Q_OBJECT

private slots:
    void differentCountingOptionsAreComparedWithOneWarning_data();
    void differentCountingOptionsAreComparedWithOneWarning();
};

namespace {

// The text lines of every page of a saved page file, in order.
QStringList SavedLines(const QString& path) {
    const PageFile::LoadResult loaded = PageFile::Load(path);
    QStringList lines;
    for (const auto& page : loaded.Pages) {
        for (const auto& item : page->Items) {
            if (item.ItemKind == PageItem::Kind::Text)
                lines << item.Text;
        }
    }
    return lines;
}

} // namespace

void ChangeReportRunTest::differentCountingOptionsAreComparedWithOneWarning_data() {
    QTest::addColumn<bool>("pages"); // the report saved as pages rather than written as text
    QTest::newRow("text") << false;
    QTest::newRow("saved pages") << true;
}

void ChangeReportRunTest::differentCountingOptionsAreComparedWithOneWarning() {
    QFETCH(bool, pages);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("t/a")));
    const std::string dir = (folder.path() + QStringLiteral("/t")).toStdString();
    const std::string old = (folder.path() + QStringLiteral("/old.json")).toStdString();
    {
        DirTree tree;
        tree.BuildTree(dir, 1);
        QVERIFY(tree.Root() != nullptr);
        ScanMetadata metadata;
        metadata.Counting.DiskUsage = true;
        QCOMPARE(ScanFileWriter::Write(old, *tree.Root(), metadata), std::string());
    }

    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* realOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* realErr = std::cerr.rdbuf(err.rdbuf());
    const std::string saved = (folder.path() + QStringLiteral("/r.tarnpages")).toStdString();
    std::vector<std::string> arguments{"--compare", old, dir, "--max-depth", "1"};
    if (pages)
        arguments.insert(arguments.end(), {"--save", saved});
    else
        arguments.emplace_back("--text");
    const int status = CommandLineRun::Main(arguments);
    std::cout.rdbuf(realOut);
    std::cerr.rdbuf(realErr);

    const std::string line = "compared across counting options: disk usage then, plain count now";
    QCOMPARE(status, 0);
    QCOMPARE(err.str(), "tarn: warning: " + line + "\n");
    if (pages) {
        const QStringList lines = SavedLines(QString::fromStdString(saved));
        const qsizetype at = lines.indexOf(QStringLiteral("no changes"));
        QVERIFY2(at >= 0 && lines.value(at + 1) == QString::fromStdString(line),
                 qPrintable(lines.join('\n')));
        return;
    }
    const std::string text = out.str();
    QVERIFY2(text.find("no changes\n" + line + "\nfolded: 1 level\n") != std::string::npos,
             text.c_str());
}

QTEST_APPLESS_MAIN(ChangeReportRunTest)
#include "ChangeReportRunTest.moc"
