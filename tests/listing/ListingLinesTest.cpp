/*
 * Tests ListingLines, which turns a directory tree into DetailLine rows. First and Next walk the
 * entries in listing order, Line builds an entry's row, and FiguresText gives its figures alone.
 * The worked example is checked under the root option, font depth and tab width. A data table
 * covers the figures text under each switch, singular and plural, size units and the decimal
 * separator given to the constructor. Further cases show that a root without subdirectories keeps
 * its line, that option changes after construction reach later calls, and that a missing or empty
 * tree gives no entry.
 */
#include "ListingLines.h"
#include "HandTree.h"
#include "PlainLineOptions.h"

#include <QTest>

#include <vector>

namespace {

using Font = DetailLine::FontClass;

DetailLine Line(int depth, int left, Font font, std::string name, std::string figures) {
    return {depth, left, font, std::move(name), std::move(figures)};
}

// Follows First and Next until Next returns null, building each entry's line, as a caller walks
// the listing.
std::vector<DetailLine> AllLines(const ListingLines& lines) {
    std::vector<DetailLine> all;
    for (const TDirEntry* entry = lines.First(); entry != nullptr; entry = lines.Next(*entry))
        all.push_back(lines.Line(*entry));
    return all;
}

QString Describe(const std::vector<DetailLine>& lines) {
    QString text;
    for (const DetailLine& line : lines)
        text += QStringLiteral("%1 %2 %3 [%4] [%5]\n")
                    .arg(line.Depth)
                    .arg(line.Left)
                    .arg(line.Font == Font::Special ? "special" : "normal")
                    .arg(QString::fromStdString(line.Name), QString::fromStdString(line.Figures));
    return text;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<DetailLine>)

class ListingLinesTest : public QObject {
    Q_OBJECT

private slots:
    void workedExample_data();
    void workedExample();
    void figuresText_data();
    void figuresText();
    void aRootWithoutSubdirectoriesKeepsItsLine_data();
    void aRootWithoutSubdirectoriesKeepsItsLine();
    void everyOptionIsReadWhenItsLineIsMade();
    void noTreeNoLines();
};

void ListingLinesTest::workedExample_data() {
    QTest::addColumn<bool>("root");
    QTest::addColumn<int>("fontDepth");
    QTest::addColumn<int>("tab");
    QTest::addColumn<std::vector<DetailLine>>("expected");
    // 3000 b is 2.93kb, 1536 b is 1.5kb and 2048 b is 2kb. The root's totals add 1+3 files and
    // 1536+2048 bytes to its own.
    const std::string all = "2 files (2.93kb), total: 6 files (6.43kb in 3 subdirs)";
    const std::string docs = "1 file (1.5kb)";
    const std::string lib = "3 files (2kb)";
    QTest::newRow("defaults") << true << 0 << 10
                              << std::vector{Line(1, 10, Font::Normal, "/data", all),
                                             Line(2, 20, Font::Normal, "docs", docs),
                                             Line(2, 20, Font::Normal, "src", ""),
                                             Line(3, 30, Font::Normal, "lib", lib)};
    // Left is depth times the tab (16, 32, 48). Font depth 1 makes lines at depth 1 special, so
    // only the root's line is.
    QTest::newRow("font depth 1: the root line special, tab 16")
        << true << 1 << 16
        << std::vector{Line(1, 16, Font::Special, "/data", all),
                       Line(2, 32, Font::Normal, "docs", docs),
                       Line(2, 32, Font::Normal, "src", ""), Line(3, 48, Font::Normal, "lib", lib)};
    // Depth still counts from the root: font depth 1 marks no printed line.
    QTest::newRow("no root line: the first level one tab in")
        << false << 1 << 10
        << std::vector{Line(2, 10, Font::Normal, "docs", docs),
                       Line(2, 10, Font::Normal, "src", ""), Line(3, 20, Font::Normal, "lib", lib)};
    // Font depth 2 marks docs and src, the first printed level, as special and leaves lib at depth
    // 3 normal.
    QTest::newRow("no root line, font depth 2: the first printed level special")
        << false << 2 << 10
        << std::vector{Line(2, 10, Font::Special, "docs", docs),
                       Line(2, 10, Font::Special, "src", ""),
                       Line(3, 20, Font::Normal, "lib", lib)};
}

void ListingLinesTest::workedExample() {
    QFETCH(bool, root);
    QFETCH(int, fontDepth);
    QFETCH(int, tab);
    QFETCH(std::vector<DetailLine>, expected);
    HandTree tree("/data", 2, 3000);
    AddWorkedExample(tree);
    PlainLineOptions options;
    options.List = &tree.List;
    options.Root = root;
    options.Depth = fontDepth;
    options.Tab = tab;
    QCOMPARE(Describe(AllLines(ListingLines(options, "."))), Describe(expected));
}

void ListingLinesTest::figuresText_data() {
    QTest::addColumn<QString>("switchesOff"); // the options turned off
    QTest::addColumn<int>("files");
    QTest::addColumn<qlonglong>("bytes");
    QTest::addColumn<int>("children"); // subdirectories, each holding 1 file of 1000 bytes
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");
    // One subdirectory suppresses the totals, and with nothing of its own the whole text is empty.
    QTest::newRow("one subdirectory gives no totals") << "" << 0 << 0LL << 1 << "."
                                                      << "";
    // Two children of 1000 b make 2000 b, or 1.95kb; with no own figures the text starts at the
    // totals, with no comma.
    QTest::newRow("two give them, without a leading comma")
        << "" << 0 << 0LL << 2 << "."
        << "total: 2 files (1.95kb in 2 subdirs)";
    QTest::newRow("one file") << "" << 1 << 10LL << 0 << "."
                              << "1 file (10b)";
    QTest::newRow("three empty files") << "" << 3 << 0LL << 0 << "."
                                       << "3 files";
    // With the own count off, the text starts at the size's parenthesis.
    QTest::newRow("own count off: no blank before the size") << "fc" << 1 << 1536LL << 0 << "."
                                                             << "(1.5kb)";
    QTest::newRow("own size off") << "hd" << 1 << 1536LL << 0 << "."
                                  << "1 file";
    QTest::newRow("total file count off") << "tfc" << 2 << 3000LL << 2 << "."
                                          << "2 files (2.93kb), total: (4.88kb in 2 subdirs)";
    // Total size off removes the parentheses the subdir count lives in, so the count goes too; 2+2
    // = 4 files.
    QTest::newRow("subdir count needs the total size") << "thd" << 2 << 3000LL << 2 << "."
                                                       << "2 files (2.93kb), total: 4 files";
    QTest::newRow("subdir count off") << "sdc" << 2 << 3000LL << 2 << "."
                                      << "2 files (2.93kb), total: 4 files (4.88kb)";
    QTest::newRow("every total off") << "tfc thd" << 2 << 3000LL << 2 << "."
                                     << "2 files (2.93kb)";
    // This row pins 1024 b as "1024b", not "1kb".
    QTest::newRow("1024 bytes") << "" << 1 << 1024LL << 0 << "."
                                << "1 file (1024b)";
    // The separator replaces the decimal point in every size: 1536 b gives 1,5kb, and the 3536 b
    // total gives 3,45kb.
    QTest::newRow("the user's decimal separator")
        << "" << 1 << 1536LL << 2 << ","
        << "1 file (1,5kb), total: 3 files (3,45kb in 2 subdirs)";
    QTest::newRow("nothing at all") << "" << 0 << 0LL << 0 << "."
                                    << "";
}

void ListingLinesTest::figuresText() {
    QFETCH(QString, switchesOff);
    QFETCH(int, files);
    QFETCH(qlonglong, bytes);
    QFETCH(int, children);
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    // Each name in the column turns its switch off; the others stay on.
    const QStringList off = switchesOff.split(' ', Qt::SkipEmptyParts);
    PlainLineOptions options;
    options.Fc = !off.contains("fc");
    options.Hd = !off.contains("hd");
    options.Tfc = !off.contains("tfc");
    options.Thd = !off.contains("thd");
    options.Sdc = !off.contains("sdc");
    HandTree tree("e", files, bytes);
    for (int i = 0; i < children; ++i)
        HandTree::Add(tree.Root(), "c" + std::to_string(i), 1, 1000);
    const ListingLines lines(options, separator.toStdString());
    // FiguresText and the Figures of Line must agree for the same entry.
    QCOMPARE(QString::fromStdString(lines.FiguresText(tree.Root())), expected);
    QCOMPARE(QString::fromStdString(lines.Line(tree.Root()).Figures), expected);
}

void ListingLinesTest::aRootWithoutSubdirectoriesKeepsItsLine_data() {
    QTest::addColumn<bool>("emptyList");
    QTest::newRow("no list") << false;
    QTest::newRow("an empty list, as when every subdirectory was unreadable") << true;
}

void ListingLinesTest::aRootWithoutSubdirectoriesKeepsItsLine() {
    QFETCH(bool, emptyList);
    HandTree tree("/only", 1, 5);
    if (emptyList)
        tree.Root().SubDirs = std::make_unique<TDirList>();
    PlainLineOptions options;
    options.List = &tree.List;
    // The root option is off, yet with nothing below it the root keeps its line at depth 1, left
    // 0, and special under font depth 1.
    options.Root = false;
    options.Depth = 1;
    QCOMPARE(Describe(AllLines(ListingLines(options, "."))),
             Describe({Line(1, 0, Font::Special, "/only", "1 file (5b)")}));
}

void ListingLinesTest::everyOptionIsReadWhenItsLineIsMade() {
    HandTree tree("/data", 2, 3000);
    AddWorkedExample(tree);
    PlainLineOptions options;
    options.List = &tree.List;
    const ListingLines lines(options, ".");
    const TDirEntry* first = lines.First();
    // With the default root option on, First is the root entry.
    QCOMPARE(first, &tree.Root());
    QCOMPARE(lines.Line(*first).Left, 10);

    options.Root = false;
    options.Tab = 16;
    options.Depth = 2;
    options.Fc = false;
    // The options were changed after construction. docs comes out at depth 2, special under font
    // depth 2, one 16 tab in with the root off, and showing only its size.
    const TDirEntry* docs = lines.Next(*first);
    QCOMPARE(Describe({lines.Line(*docs)}),
             Describe({Line(2, 16, Font::Special, "docs", "(1.5kb)")}));
    QCOMPARE(lines.First(), docs); // the start too follows the root option of the moment
}

void ListingLinesTest::noTreeNoLines() {
    PlainLineOptions options;
    // Neither a missing list nor an empty one gives a first entry.
    QCOMPARE(ListingLines(options, ".").First(), nullptr);
    TDirList empty;
    options.List = &empty;
    QCOMPARE(ListingLines(options, ".").First(), nullptr);
}

QTEST_APPLESS_MAIN(ListingLinesTest)
#include "ListingLinesTest.moc"
