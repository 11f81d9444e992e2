#include "CommandLineRun.h"
#include "DirTree.h"
#include "FaultyEnumerator.h"
#include "ScanControl.h"

#include <QTest>

#include <cerrno>
#include <iostream>
#include <sstream>

namespace {

// What one run wrote and answered. Standard output and error are taken over for the run.
struct Outcome {
    int Status = -1;
    std::string Out;
    std::string Err;
};

Outcome Run(const std::vector<std::string>& arguments, FaultyEnumerator& files) {
    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* realOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* realErr = std::cerr.rdbuf(err.rdbuf());
    Outcome outcome;
    outcome.Status = CommandLineRun::Main(
        arguments, [&files](DirTree& tree, const std::string& dir, ScanControl& control) {
            tree.BuildTree(dir, files, 1, &control);
        });
    std::cout.rdbuf(realOut);
    std::cerr.rdbuf(realErr);
    outcome.Out = out.str();
    outcome.Err = err.str();
    return outcome;
}

std::string TwoDigits(int n) {
    return std::string(1, char('0' + n / 10)) + char('0' + n % 10);
}

std::string CannotRead(const std::string& path, const char* reason) {
    return "tarn: cannot read directory \"" + path + "\": " + reason + "\n";
}

} // namespace

class CommandLineRunTest : public QObject {
    Q_OBJECT

private slots:
    void namesTheUnreadableDirectoriesOnceAndStillLists_data();
    void namesTheUnreadableDirectoriesOnceAndStillLists();
    void namesAtMostTwentyThenCountsTheRest();
    void anUnreadableStartIsAnErrorAlone();
};

void CommandLineRunTest::namesTheUnreadableDirectoriesOnceAndStillLists_data() {
    QTest::addColumn<QByteArrayList>("mode");
    QTest::addColumn<QByteArray>("listing"); // a part of the listing
    QTest::newRow("csv") << QByteArrayList{"--csv"} << QByteArray("/start/ok,2,1,10,1,10,1\r\n");
    QTest::newRow("json") << QByteArrayList{"--json"} << QByteArray("{\"name\":\"ok\"");
    QTest::newRow("text") << QByteArrayList{"--text", "--no-date"}
                          << QByteArray("\n  ok  1 file (10b)\n    deep\n");
}

void CommandLineRunTest::namesTheUnreadableDirectoriesOnceAndStillLists() {
    QFETCH(QByteArrayList, mode);
    QFETCH(QByteArray, listing);
    FaultyEnumerator files;
    files.Start.Dir("denied").Fail(FaultyEnumerator::Fault::Open, 0, EACCES);
    FaultyEnumerator::Node& ok = files.Start.Dir("ok");
    ok.File("f", 10);
    ok.Dir("deep").Dir("gone").Fail(FaultyEnumerator::Fault::Open, 0, ENOENT);
    files.Start.Dir("proc").Fail(FaultyEnumerator::Fault::Skip); // left out on purpose: no error
    std::vector<std::string> arguments{"/start"};
    for (const QByteArray& argument : mode)
        arguments.push_back(argument.toStdString());

    const Outcome outcome = Run(arguments, files);
    QCOMPARE(outcome.Status, 0);
    QCOMPARE(outcome.Err, CannotRead("/start/denied", "Permission denied") +
                              CannotRead("/start/ok/deep/gone", "No such file or directory"));
    QVERIFY2(outcome.Out.find(listing.toStdString()) != std::string::npos, outcome.Out.c_str());
}

void CommandLineRunTest::namesAtMostTwentyThenCountsTheRest() {
    FaultyEnumerator files;
    // Named so that byte order differs from the order of the scan.
    for (int i = 24; i >= 0; --i)
        files.Start.Dir("u" + TwoDigits(i)).Fail(FaultyEnumerator::Fault::Open);

    const Outcome outcome = Run({"/start", "--csv"}, files);
    QCOMPARE(outcome.Status, 0);
    QCOMPARE(outcome.Out, std::string("path,depth,files,bytes,total_files,total_bytes,subdirs\r\n"
                                      "/start,1,0,0,0,0,0\r\n"));
    std::istringstream lines(outcome.Err);
    std::vector<std::string> named;
    for (std::string line; std::getline(lines, line);)
        named.push_back(line);
    QCOMPARE(named.size(), std::size_t{ScanControl::KeptUnreadable + 1});
    for (std::size_t i = 0; i + 1 < named.size(); ++i) {
        QVERIFY2(named[i].starts_with("tarn: cannot read directory \"/start/u"), named[i].c_str());
        QVERIFY2(named[i].ends_with("\": Permission denied"), named[i].c_str());
        if (i > 0)
            QVERIFY2(named[i - 1] < named[i], "in byte order, each once");
    }
    QCOMPARE(named.back(), std::string("tarn: ... and 5 more directories could not be read"));
}

void CommandLineRunTest::anUnreadableStartIsAnErrorAlone() {
    FaultyEnumerator files;
    files.StartPath = "/elsewhere/"; // the start cannot be opened
    const Outcome outcome = Run({"/start", "--text"}, files);
    QCOMPARE(outcome.Status, 1);
    QCOMPARE(outcome.Out, std::string());
    QCOMPARE(outcome.Err, std::string("tarn: Error accessing \"/start\"\n"));
}

QTEST_APPLESS_MAIN(CommandLineRunTest)
#include "CommandLineRunTest.moc"
