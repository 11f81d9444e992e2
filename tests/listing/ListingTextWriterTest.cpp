#include "ListingTextWriter.h"
#include "HandTree.h"
#include "ListingLines.h"
#include "ListingTexts.h"
#include "PlainLineOptions.h"

#include <QTest>

#include <sstream>

namespace {

// The worked example plus names that text handling gets wrong: spaces, "%", a backslash, bytes
// that are not UTF-8, and a name that ends in two spaces like the gap before the figures.
void BuildOddTree(HandTree& tree) {
    TDirEntry& root = tree.Root();
    HandTree::Add(root, "back\\slash");
    HandTree::Add(root, "bad\xff\xfe");
    HandTree::Add(root, "docs", 1, 1536);
    HandTree::Add(root, "gap  ");
    TDirEntry& src = HandTree::Add(root, "src");
    HandTree::Add(src, "lib", 3, 2048);
    TDirEntry& space = HandTree::Add(root, "with space");
    HandTree::Add(space, "100%", 1, 7);
    HandTree::Add(space, "two");
}

QByteArray Joined(const QByteArrayList& lines) {
    return lines.join('\n') + '\n';
}

QByteArray Today() {
    return QByteArray::fromStdString(ListingTexts::DateLine(QDate::currentDate()));
}

} // namespace

class ListingTextWriterTest : public QObject {
    Q_OBJECT

private slots:
    void writesTheListing_data();
    void writesTheListing();
};

void ListingTextWriterTest::writesTheListing_data() {
    QTest::addColumn<bool>("root");
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("figures");
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<bool>("date");
    QTest::addColumn<bool>("summary");
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArrayList>("expected"); // a "date" line stands for today's date line

    QTest::newRow("defaults") << true << 10 << true << QByteArray("directory listing") << true
                              << true << QByteArray(".")
                              << QByteArrayList{
                                     "directory listing",
                                     "date",
                                     "",
                                     "data  2 files (2.93kb), total: 7 files (6.44kb in 9 subdirs)",
                                     "  back\\slash",
                                     "  bad\xff\xfe",
                                     "  docs  1 file (1.5kb)",
                                     "  gap  ",
                                     "  src",
                                     "    lib  3 files (2kb)",
                                     "  with space  total: 1 file (7b in 2 subdirs)",
                                     "    100%  1 file (7b)",
                                     "    two",
                                     "",
                                     "overall: 6.437kb",
                                     "7 files, 9 subdirs"};
    // The indentation follows the levels, not the tab width; the top printed level has none.
    QTest::newRow("no root line, wide tab, no date, no summary, empty caption")
        << false << 16 << true << QByteArray() << false << false << QByteArray(".")
        << QByteArrayList{"",
                          "",
                          "back\\slash",
                          "bad\xff\xfe",
                          "docs  1 file (1.5kb)",
                          "gap  ",
                          "src",
                          "  lib  3 files (2kb)",
                          "with space  total: 1 file (7b in 2 subdirs)",
                          "  100%  1 file (7b)",
                          "  two",
                          ""};
    QTest::newRow("no figures: no gap after the names; the summary in the user's separator")
        << true << 10 << false << QByteArray("caf\xc3\xa9") << false << true << QByteArray(",")
        << QByteArrayList{
               "caf\xc3\xa9", "",        "data",  "  back\\slash",    "  bad\xff\xfe",
               "  docs",      "  gap  ", "  src", "    lib",          "  with space",
               "    100%",    "    two", "",      "overall: 6,437kb", "7 files, 9 subdirs"};
}

void ListingTextWriterTest::writesTheListing() {
    QFETCH(bool, root);
    QFETCH(int, tab);
    QFETCH(bool, figures);
    QFETCH(QByteArray, caption);
    QFETCH(bool, date);
    QFETCH(bool, summary);
    QFETCH(QByteArray, separator);
    QFETCH(QByteArrayList, expected);
    HandTree tree("data", 2, 3000);
    BuildOddTree(tree);
    PlainLineOptions options;
    options.List = &tree.List;
    options.Root = root;
    options.Tab = tab;
    options.Fc = options.Hd = options.Tfc = options.Thd = figures;
    const ListingLines lines(options, separator.toStdString());

    std::ostringstream out;
    ListingTextWriter::Write(lines, tree.Root(), {caption.toStdString(), date, summary}, out);

    for (QByteArray& line : expected) {
        if (line == "date")
            line = Today();
    }
    QCOMPARE(QByteArray::fromStdString(out.str()), Joined(expected));
}

QTEST_APPLESS_MAIN(ListingTextWriterTest)
#include "ListingTextWriterTest.moc"
