// The rows of the tree formats: pre-order, each with its path joined from the starting directory
// as given, its depth and its subtree totals, and the depth limit that leaves rows out but keeps
// every total whole.
#include "TreeRows.h"
#include "HandTree.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

// A row as plain values: "path depth total_files total_bytes subdirs".
using Rows = std::vector<std::string>;

Rows RowsOf(const TDirEntry& root, int maxDepth) {
    Rows rows;
    ForEachTreeRow(root, maxDepth, [&rows](const TreeRow& row) {
        rows.push_back(std::string(row.Path) + ' ' + std::to_string(row.Depth) + ' ' +
                       std::to_string(row.Totals.Files) + ' ' + std::to_string(row.Totals.Bytes) +
                       ' ' + std::to_string(row.Subdirs()));
    });
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(Rows)

class TreeRowsTest : public QObject {
    Q_OBJECT

private slots:
    void rows_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("maxDepth");
        QTest::addColumn<Rows>("expected");
        // The worked example: start 2 files 3000 b; docs 1 file 1536 b; src empty; src/lib 3
        // files 2048 b.
        QTest::newRow("every row") << "/data" << 0
                                   << Rows{"/data 1 6 6584 3", "/data/docs 2 1 1536 0",
                                           "/data/src 2 3 2048 1", "/data/src/lib 3 3 2048 0"};
        QTest::newRow("a start with its slash gets no second one")
            << "/data/" << 0
            << Rows{"/data/ 1 6 6584 3", "/data/docs 2 1 1536 0", "/data/src 2 3 2048 1",
                    "/data/src/lib 3 3 2048 0"};
        QTest::newRow("depth 2: lib left out, src's totals whole")
            << "d" << 2 << Rows{"d 1 6 6584 3", "d/docs 2 1 1536 0", "d/src 2 3 2048 1"};
        QTest::newRow("depth 1: the root alone with everything")
            << "/" << 1 << Rows{"/ 1 6 6584 3"};
    }

    void rows() {
        QFETCH(QString, start);
        QFETCH(int, maxDepth);
        QFETCH(Rows, expected);
        HandTree tree(start.toStdString(), 2, 3000);
        AddWorkedExample(tree);
        QCOMPARE(RowsOf(tree.Root(), maxDepth), expected);
    }

    // A sibling after a deep subtree takes its parent's path and its own totals, with and without
    // a depth limit.
    void aSiblingAfterADeepSubtree() {
        HandTree tree("r", 0, 0);
        TDirEntry& a = HandTree::Add(tree.Root(), "a");
        HandTree::Add(HandTree::Add(a, "deep"), "deeper", 1, 1);
        HandTree::Add(tree.Root(), "b", 1, 2);
        QCOMPARE(RowsOf(tree.Root(), 0), (Rows{"r 1 2 3 4", "r/a 2 1 1 2", "r/a/deep 3 1 1 1",
                                               "r/a/deep/deeper 4 1 1 0", "r/b 2 1 2 0"}));
        // At the depth limit, the row after a and its subtree is b's, with b's own totals.
        QCOMPARE(RowsOf(tree.Root(), 2), (Rows{"r 1 2 3 4", "r/a 2 1 1 2", "r/b 2 1 2 0"}));
    }
};

QTEST_APPLESS_MAIN(TreeRowsTest)
#include "TreeRowsTest.moc"
