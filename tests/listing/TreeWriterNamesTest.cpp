// The tree's JSON and CSV and a comparison's write an awkward name alike: a control character
// escaped the one way, a name that is not UTF-8 repaired and given its name_hex, a CSV path quoted.
#include "ComparisonTreeWriter.h"
#include "HandTree.h"
#include "TreeComparison.h"
#include "TreeCsvWriter.h"
#include "TreeJsonWriter.h"

#include <QTest>

#include <sstream>

class TreeWriterNamesTest : public QObject {
    Q_OBJECT

private slots:
    void writersEncodeNamesAlike_data();
    void writersEncodeNamesAlike();
};

void TreeWriterNamesTest::writersEncodeNamesAlike_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("jsonName"); // the child's members up to "files"
    QTest::addColumn<QByteArray>("csvPath");  // the child's CSV path field

    QTest::newRow("backspace and a control")
        << QByteArray("a\bb\x01") << QByteArray(R"({"name":"a\u0008b\u0001",)")
        << QByteArray("r/a\bb\x01");
    QTest::newRow("line break and quote")
        << QByteArray("x\n\"y") << QByteArray(R"({"name":"x\n\"y",)")
        << QByteArray("\"r/x\n\"\"y\"");
    QTest::newRow("not UTF-8") << QByteArray("bad\xFF\xFE")
                               << QByteArray("{\"name\":\"bad\xEF\xBF\xBD\xEF\xBF\xBD\","
                                             "\"name_hex\":\"626164fffe\",")
                               << QByteArray("r/bad\xFF\xFE");
}

void TreeWriterNamesTest::writersEncodeNamesAlike() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, jsonName);
    QFETCH(QByteArray, csvPath);
    HandTree tree("r", 0, 0);
    HandTree::Add(tree.Root(), name.toStdString(), 1, 10);
    const TreeComparison comparison(&tree.Root(), &tree.Root());

    std::ostringstream json, comparedJson, csv, comparedCsv;
    TreeJsonWriter::Write(tree.Root(), json, 0);
    ComparisonTreeWriter::WriteJson(comparison, comparedJson, 0);
    TreeCsvWriter::Write(tree.Root(), csv, 0);
    ComparisonTreeWriter::WriteCsv(comparison, comparedCsv, 0);

    const QByteArray child = "[" + jsonName + "\"files\":1,";
    QVERIFY2(QByteArray::fromStdString(json.str()).contains(child), json.str().c_str());
    QVERIFY2(QByteArray::fromStdString(comparedJson.str()).contains(child),
             comparedJson.str().c_str());
    const QByteArray row = "\r\n" + csvPath + ",2,";
    QVERIFY(QByteArray::fromStdString(csv.str()).contains(row));
    QVERIFY(QByteArray::fromStdString(comparedCsv.str()).contains(row));
}

QTEST_APPLESS_MAIN(TreeWriterNamesTest)
#include "TreeWriterNamesTest.moc"
