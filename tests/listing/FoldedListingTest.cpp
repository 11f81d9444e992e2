// The lines of a folded listing: the worked example under levels and thresholds with the root
// line on and off, the "(K more)" line's name, font and figures under every switch, and the
// totals of a line at the level limit.
#include "FoldedListing.h"
#include "HandTree.h"
#include "ListingLines.h"
#include "PlainLineOptions.h"

#include <QTest>

#include <vector>

namespace {

using Font = DetailLine::FontClass;
using Lines = std::vector<DetailLine>;

// Builds an expected line in DetailLine's field order: depth, left offset, font, name, figures.
// The font defaults to normal because most expected lines use it.
DetailLine Line(int depth, int left, std::string name, std::string figures,
                Font font = Font::Normal) {
    return {depth, left, font, std::move(name), std::move(figures)};
}

// Drains a FoldedListing made over ListingLines, with "." as the decimal separator, calling Next
// with one reused DetailLine until it returns false. The ListingLines object is kept alive for the
// whole drain.
Lines Folded(const ListingLineOptions& options, const FoldRules& rules) {
    const ListingLines lines(options, ".");
    FoldedListing folded(lines, rules);
    Lines all;
    for (DetailLine line; folded.Next(line);)
        all.push_back(line);
    return all;
}

// Writes one text row per line, holding every field, so a failed QCOMPARE prints both lists in
// full side by side.
QString Describe(const Lines& lines) {
    QString text;
    for (const DetailLine& line : lines)
        text += QStringLiteral("%1 %2 %3 [%4] [%5]\n")
                    .arg(line.Depth)
                    .arg(line.Left)
                    .arg(line.Font == Font::Special ? "special" : "normal")
                    .arg(QString::fromStdString(line.Name), QString::fromStdString(line.Figures));
    return text;
}

// The worked example at default options: the root's own 3000 b shows as 2.93kb. Its totals add
// docs (1 file, 1536 b) and lib (3 files, 2048 b): 6 files and 6584 b, which is 6.43kb, in the 3
// subdirs docs, src and lib.
const std::string All = "2 files (2.93kb), total: 6 files (6.43kb in 3 subdirs)";
const std::string Docs = "1 file (1.5kb)";
const std::string Lib = "3 files (2kb)";

} // namespace

// Declaring these as metatypes lets them serve as QTest data columns and QFETCH targets.
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(FoldRules)

class FoldedListingTest : public QObject {
    Q_OBJECT

private slots:
    void workedExample_data() {
        QTest::addColumn<bool>("root");
        QTest::addColumn<FoldRules>("rules");
        QTest::addColumn<Lines>("expected");
        // src has a single subdirectory: only the level limit gives it totals.
        const std::string srcTotals = "total: 3 files (2kb in 1 subdirs)";
        // Left is 10 per depth level with the root line shown; at one level nothing below the root
        // is listed.
        QTest::newRow("root on, 1 level: the root line carries everything")
            << true << FoldRules{1, 0} << Lines{Line(1, 10, "/data", All)};
        QTest::newRow("root on, 2 levels: src at the limit shows the totals of lib")
            << true << FoldRules{2, 0}
            << Lines{Line(1, 10, "/data", All), Line(2, 20, "docs", Docs),
                     Line(2, 20, "src", srcTotals)};
        // Without the root line, depth still counts from the root (docs is 2), but the left offset
        // drops by one tab.
        QTest::newRow("root off, 1 level: the first level one tab in, src with its totals")
            << false << FoldRules{1, 0}
            << Lines{Line(2, 10, "docs", Docs), Line(2, 10, "src", srcTotals)};
        // src shows no figures: it has no files of its own and only one subdirectory, which gives
        // no totals below the limit.
        QTest::newRow("root off, 2 levels: the full listing")
            << false << FoldRules{2, 0}
            << Lines{Line(2, 10, "docs", Docs), Line(2, 10, "src", ""), Line(3, 20, "lib", Lib)};
        // MinSize 2000 folds docs (1536 b) into a "(1 more)" line, placed after src's subtree.
        // src's subtree, at 2048 b, stays.
        QTest::newRow("a threshold hides docs: one more line after src's subtree")
            << true << FoldRules{0, 2000}
            << Lines{Line(1, 10, "/data", All), Line(2, 20, "src", ""), Line(3, 30, "lib", Lib),
                     Line(2, 20, "(1 more)", "total: 1 file (1.5kb in 1 subdirs)")};
        // At 3000 both fold: 1+3 = 4 files, 1536+2048 = 3584 b (3.5kb), and 3 subdirs counting
        // docs, src and lib.
        QTest::newRow("a threshold hides src too: its subdirectory counts in the sums")
            << true << FoldRules{0, 3000}
            << Lines{Line(1, 10, "/data", All),
                     Line(2, 20, "(2 more)", "total: 4 files (3.5kb in 3 subdirs)")};
        QTest::newRow("root off, both hidden: the more line at the top level")
            << false << FoldRules{0, 3000}
            << Lines{Line(2, 10, "(2 more)", "total: 4 files (3.5kb in 3 subdirs)")};
        // No level limit and no threshold, with siblings ordered by subtree bytes: src (2048 b)
        // comes before docs (1536 b).
        QTest::newRow("by size: src before docs")
            << false << FoldRules{0, 0, FoldRules::Order::BySize}
            << Lines{Line(2, 10, "src", ""), Line(3, 20, "lib", Lib), Line(2, 10, "docs", Docs)};
    }

    void workedExample() {
        QFETCH(bool, root);
        QFETCH(FoldRules, rules);
        QFETCH(Lines, expected);
        // A root of 2 files and 3000 bytes, with docs, src and lib added below it by
        // AddWorkedExample.
        HandTree tree("/data", 2, 3000);
        AddWorkedExample(tree);
        PlainLineOptions options;
        options.List = &tree.List;
        options.Root = root;
        const Lines lines = Folded(options, rules);
        QCOMPARE(Describe(lines), Describe(expected));
    }

    // The "(K more)" line: the totals part alone, each switch as on any line, nothing for sums
    // of 0; the normal font whatever the font depth; the name font of entries as usual.
    void moreLineFiguresFollowTheSwitches_data() {
        QTest::addColumn<bool>("tfc");
        QTest::addColumn<bool>("thd");
        QTest::addColumn<bool>("sdc");
        QTest::addColumn<QString>("figures");
        QTest::newRow("all on") << true << true << true << "total: 4 files (3.5kb in 3 subdirs)";
        QTest::newRow("no total file count")
            << false << true << true << "total: (3.5kb in 3 subdirs)";
        // Turning off the total size also drops the subdirectory count, which is printed inside
        // the size's parentheses.
        QTest::newRow("no total size: no subdirectory count either")
            << true << false << true << "total: 4 files";
        QTest::newRow("no subdirectory count") << true << true << false << "total: 4 files (3.5kb)";
        // With both totals off the more line has no figures, even though the subdirectory count is
        // on.
        QTest::newRow("no totals at all") << false << false << true << "";
    }

    void moreLineFiguresFollowTheSwitches() {
        QFETCH(bool, tfc);
        QFETCH(bool, thd);
        QFETCH(bool, sdc);
        QFETCH(QString, figures);
        HandTree tree("/data", 2, 3000);
        AddWorkedExample(tree);
        PlainLineOptions options;
        options.List = &tree.List;
        options.Tfc = tfc;
        options.Thd = thd;
        options.Sdc = sdc;
        // Font depth 16 makes the root line special; the checks below show the "(2 more)" line
        // stays in the normal font all the same.
        options.Depth = 16;
        // {0, 3000} folds both docs and src, leaving exactly the root line and one "(2 more)"
        // line.
        const Lines lines = Folded(options, {0, 3000});
        QCOMPARE(lines.size(), std::size_t{2});
        QCOMPARE(lines[0].Font, Font::Special);
        QCOMPARE(lines[1].Name, std::string("(2 more)"));
        QCOMPARE(lines[1].Font, Font::Normal);
        QCOMPARE(QString::fromStdString(lines[1].Figures), figures);
    }

    void emptyHiddenSiblingsHaveNoFigures() {
        HandTree tree("r", 0, 0);
        HandTree::Add(tree.Root(), "a");
        HandTree::Add(tree.Root(), "b");
        // a and b hold nothing, so threshold 1 folds them. The root's subdir count still counts
        // them: 3 in all.
        HandTree::Add(tree.Root(), "big", 1, 100);
        PlainLineOptions options;
        options.List = &tree.List;
        // The folded pair sums to 0 files and 0 bytes, so the more line's figures stay empty.
        const Lines lines = Folded(options, {0, 1});
        QCOMPARE(Describe(lines),
                 Describe({Line(1, 10, "r", "total: 1 file (100b in 3 subdirs)"),
                           Line(2, 20, "big", "1 file (100b)"), Line(2, 20, "(2 more)", "")}));
    }

    // At the limit the totals come with one subdirectory entry, and not for a line without any
    // (its own figures say it all) nor for a subtree that adds nothing.
    void totalsAtTheLevelLimit() {
        HandTree tree("r", 0, 0);
        // leaf has no subdirectory, so its own figures are all its line shows.
        HandTree::Add(tree.Root(), "leaf", 1, 10);
        TDirEntry& one = HandTree::Add(tree.Root(), "one", 1, 10);
        // one has a single subdirectory, so only the level limit brings out its totals: 1+2 = 3
        // files and 10+20 = 30 b.
        HandTree::Add(one, "below", 2, 20);
        TDirEntry& quiet = HandTree::Add(tree.Root(), "quiet", 1, 10);
        // quiet's only subdirectory adds no files or bytes, so quiet gets no totals even at the
        // limit.
        HandTree::Add(quiet, "nothing");
        PlainLineOptions options;
        options.List = &tree.List;
        options.Root = false;
        QCOMPARE(Describe(Folded(options, {1, 0})),
                 Describe({Line(2, 10, "leaf", "1 file (10b)"),
                           Line(2, 10, "one", "1 file (10b), total: 3 files (30b in 1 subdirs)"),
                           Line(2, 10, "quiet", "1 file (10b)")}));
    }

    void noTreeNoLines() {
        PlainLineOptions options;
        // With no List set, the fold yields no line.
        QVERIFY(Folded(options, {1, 0}).empty());
    }
};

QTEST_APPLESS_MAIN(FoldedListingTest)
#include "FoldedListingTest.moc"
