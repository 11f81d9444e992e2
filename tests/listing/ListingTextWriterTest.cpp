/*
 * Checks the exact text that ListingTextWriter::Write puts on a stream for one hand-built tree,
 * comparing the whole output with expected lines joined by newlines. Each test builds the same
 * tree under a root "data" with 2 files and 3000 bytes, wraps it in PlainLineOptions and
 * ListingLines, and passes the writer a caption, date and summary switches, a counted line and
 * fold rules. The first test varies the line options, caption and separator. The second varies the
 * root line, summary, fold rules and counted text. Date lines depend on the current date, so
 * expected rows hold a placeholder that is swapped in before the compare.
 */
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
    // Totals the expected lines trace: 2+1+3+1 = 7 files, 3000+1536+2048+7 = 6591 bytes, and nine
    // directories below the root, counting back\slash, bad, docs, gap, src, lib, with space, 100%
    // and two.
    TDirEntry& root = tree.Root();
    HandTree::Add(root, "back\\slash");
    HandTree::Add(root, "bad\xff\xfe");
    HandTree::Add(root, "docs", 1, 1536);
    HandTree::Add(root, "gap  ");
    // Add returns the new entry, so children can be hung on it; entries added without figures show
    // none in the listing.
    TDirEntry& src = HandTree::Add(root, "src");
    HandTree::Add(src, "lib", 3, 2048);
    TDirEntry& space = HandTree::Add(root, "with space");
    HandTree::Add(space, "100%", 1, 7);
    HandTree::Add(space, "two");
}

QByteArray Joined(const QByteArrayList& lines) {
    // Every line, the last included, ends in a newline, as the writer's output does; an empty list
    // gives a lone newline.
    return lines.join('\n') + '\n';
}

QByteArray Today() {
    // Builds the date line through ListingTexts, so the expected text follows its format for
    // today's date.
    return QByteArray::fromStdString(ListingTexts::DateLine(QDate::currentDate()));
}

} // namespace

class ListingTextWriterTest : public QObject {
    Q_OBJECT

private slots:
    void writesTheListing_data();
    void writesTheListing();
    void writesAFoldedListing_data();
    void writesAFoldedListing();
};

void ListingTextWriterTest::writesTheListing_data() {
    // Each row gives the line options, the writer's caption, date and summary switches, the
    // separator and the whole expected output.
    QTest::addColumn<bool>("root");
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("figures");
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<bool>("date");
    QTest::addColumn<bool>("summary");
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArrayList>("expected"); // a "date" line stands for today's date line

    // Worked figures: 3000/1024 = 2.93kb on the root line; the 6591 bytes of the subtree round to
    // 6.44kb there and to 6.437kb in the overall line.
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
    // With the four figure switches off, no tree line carries figures, but the summary lines still
    // print, with "," as the decimal mark; the caption's non-ASCII bytes pass through unchanged.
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
    // One flag drives all four figure switches; Sdc keeps its default of true.
    options.Fc = options.Hd = options.Tfc = options.Thd = figures;
    // The separator only reaches the output through ListingLines, which is how the third row's
    // "6,437kb" gets its comma.
    const ListingLines lines(options, separator.toStdString());

    std::ostringstream out;
    // The fourth field and the counted text stay empty, and empty fold rules fold nothing, so the
    // full listing is written.
    ListingTextWriter::Write(lines, tree.Root(), {caption.toStdString(), date, summary, {}, {}},
                             out, {});

    // Replaces the placeholder in the fetched copy of the list, by reference, before the compare.
    for (QByteArray& line : expected) {
        if (line == "date")
            line = Today();
    }
    // Comparing the whole text also catches blank lines and trailing newlines that are missing or
    // extra.
    QCOMPARE(QByteArray::fromStdString(out.str()), Joined(expected));
}

// Lets QTest store FoldRules values in a data column and fetch them back.
Q_DECLARE_METATYPE(FoldRules)

void ListingTextWriterTest::writesAFoldedListing_data() {
    QTest::addColumn<bool>("root");
    QTest::addColumn<bool>("summary");
    QTest::addColumn<FoldRules>("rules");
    // An empty counted text gives no counted line in the output.
    QTest::addColumn<QByteArray>("counted");
    QTest::addColumn<QByteArrayList>("expected");
    // In the threshold rows, the subtrees under 100 bytes fold into one "(4 more)" line:
    // back\slash, bad, gap and "with space" (7 bytes). Its 6 subdirs are those four plus 100% and
    // two. With one level, src instead shows lib inside its total.
    QTest::newRow("1 level, no root line: the note after the summary")
        << false << true << FoldRules{1, 0} << QByteArray()
        << QByteArrayList{"",
                          "",
                          "back\\slash",
                          "bad\xff\xfe",
                          "docs  1 file (1.5kb)",
                          "gap  ",
                          "src  total: 3 files (2kb in 1 subdirs)",
                          "with space  total: 1 file (7b in 2 subdirs)",
                          "",
                          "overall: 6.437kb",
                          "7 files, 9 subdirs",
                          "folded: 1 level"};
    // The "(K more)" line at the top printed level has no indentation either.
    QTest::newRow("a threshold, no root line")
        << false << true << FoldRules{0, 100} << QByteArray()
        << QByteArrayList{"",
                          "",
                          "docs  1 file (1.5kb)",
                          "src",
                          "  lib  3 files (2kb)",
                          "(4 more)  total: 1 file (7b in 6 subdirs)",
                          "",
                          "overall: 6.437kb",
                          "7 files, 9 subdirs",
                          "folded: subdirs under 100b"};
    // Sizes: src 2048, docs 1536, "with space" 7 and the three empty ones under 100 bytes.
    QTest::newRow("a threshold, largest first, no summary: the note all the same")
        << true << false << FoldRules{0, 100, FoldRules::Order::BySize} << QByteArray()
        << QByteArrayList{"",
                          "",
                          "data  2 files (2.93kb), total: 7 files (6.44kb in 9 subdirs)",
                          "  src",
                          "    lib  3 files (2kb)",
                          "  docs  1 file (1.5kb)",
                          "  (4 more)  total: 1 file (7b in 6 subdirs)",
                          "",
                          "folded: subdirs under 100b, largest first"};
    // The counted line comes after the summary lines and before the folded note, with or
    // without either.
    QTest::newRow("counted and folded")
        << false << true << FoldRules{1, 0} << QByteArray("counted: hard links once")
        << QByteArrayList{"",
                          "",
                          "back\\slash",
                          "bad\xff\xfe",
                          "docs  1 file (1.5kb)",
                          "gap  ",
                          "src  total: 3 files (2kb in 1 subdirs)",
                          "with space  total: 1 file (7b in 2 subdirs)",
                          "",
                          "overall: 6.437kb",
                          "7 files, 9 subdirs",
                          "counted: hard links once",
                          "folded: 1 level"};
    // Default FoldRules fold nothing, so the tree lines match the full listing and no folded note
    // follows; the counted line still ends the output.
    QTest::newRow("counted, no summary, not folded")
        << false << false << FoldRules{} << QByteArray("counted: disk usage")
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
                          "",
                          "counted: disk usage"};
}

void ListingTextWriterTest::writesAFoldedListing() {
    QFETCH(bool, root);
    QFETCH(bool, summary);
    QFETCH(FoldRules, rules);
    QFETCH(QByteArray, counted);
    QFETCH(QByteArrayList, expected);
    HandTree tree("data", 2, 3000);
    BuildOddTree(tree);
    // Apart from the root line the options stay at their defaults: tab 10 and every figure switch
    // on.
    PlainLineOptions options;
    options.List = &tree.List;
    options.Root = root;
    const ListingLines lines(options, ".");

    std::ostringstream out;
    // No caption and no date, so the output opens with the two empty lines seen in every row.
    ListingTextWriter::Write(lines, tree.Root(), {"", false, summary, {}, counted.toStdString()},
                             out, rules);

    QCOMPARE(QByteArray::fromStdString(out.str()), Joined(expected));
}

// Runs the test slots without creating a QApplication object.
QTEST_APPLESS_MAIN(ListingTextWriterTest)
#include "ListingTextWriterTest.moc"
