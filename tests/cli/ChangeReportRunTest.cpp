// The change report's command line with a tarn scan file made here: two scans counted with
// different options are compared all the same, with one warning line on standard error and the
// same line in the report after the change line.
#include "CommandLineRun.h"
#include "DirTree.h"
#include "ScanFileWriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>
#include <sstream>

class ChangeReportRunTest : public QObject {
    Q_OBJECT

private slots:
    void differentCountingOptionsAreComparedWithOneWarning();
};

void ChangeReportRunTest::differentCountingOptionsAreComparedWithOneWarning() {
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
    const int status = CommandLineRun::Main({"--compare", old, dir, "--text", "--max-depth", "1"});
    std::cout.rdbuf(realOut);
    std::cerr.rdbuf(realErr);

    const std::string line = "compared across counting options: disk usage then, plain count now";
    QCOMPARE(status, 0);
    QCOMPARE(err.str(), "tarn: warning: " + line + "\n");
    const std::string text = out.str();
    QVERIFY2(text.find("no changes\n" + line + "\nfolded: 1 level\n") != std::string::npos,
             text.c_str());
}

QTEST_GUILESS_MAIN(ChangeReportRunTest)
#include "ChangeReportRunTest.moc"
