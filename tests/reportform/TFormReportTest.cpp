/*
 * Checks what TFormReport makes of small fixture trees, in two ways: Lines drives its callbacks
 * directly, QRBeforePrint once and then QRNeedData until it reports no more data, reading the name
 * and figures labels after each call; other tests run the banded engine into a CollectingPageSink
 * and read the text items and fonts of the pages. Most tests scan a FixtureTree with
 * DirTree::BuildTree, point PlainOptions at the resulting list, build the form from those options
 * and release the tree at the end. The cases cover indentation and special fonts by depth, the
 * figures text under each switch, line heights, folding rules and the summary band's layout.
 */
#include "TFormReport.h"
#include "CollectingPageSink.h"
#include "DirTree.h"
#include "FixtureTree.h"
#include "PlainOptions.h"
#include "ReportPage.h"
#include "RunTexts.h"

#include <QGuiApplication>
#include <QTest>

#include <cmath>

namespace {

// One detail line as the callbacks leave it for the engine.
struct Line {
    // Stored after rounding the label's Left times 96/254; e.g. a Left of 26.5 gives 10.02 and so
    // 10.
    int Left; // layout pixels
    QString Name;
    QString Figures;
    // True when the name label's font equals the options' special font, compared as QFont values.
    bool Special;
    // Defaulted equality lets QCOMPARE match whole lists of lines member by member.
    bool operator==(const Line&) const = default;
};

// QTest prints lines through this when a comparison fails: left, name and figures in brackets,
// then a special marker.
char* toString(const Line& line) {
    return QTest::toString(QStringLiteral("%1 [%2] [%3]%4")
                               .arg(line.Left)
                               .arg(line.Name, line.Figures, line.Special ? " special" : ""));
}

// The worked example: a start with 2 files of 3000 bytes; docs with 1 file of 1536 bytes; src
// with no files and one subdirectory lib holding 3 files of 2048 bytes.
void BuildExample(FixtureTree& fx) {
    // The two files make the start's 3000 bytes, printed as 2.93kb since 3000/1024 is about 2.93.
    fx.File("a", 1000);
    fx.File("b", 2000);
    fx.Dir("docs");
    fx.File("docs/readme", 1536);
    // Creates both src and lib, leaving src with no files of its own.
    fx.Dir("src/lib");
    // The three files add up to 2048 bytes, printed as 2kb; the whole tree holds 3000+1536+2048 =
    // 6584 bytes, printed as 6.43kb.
    fx.File("src/lib/x", 1000);
    fx.File("src/lib/y", 1000);
    fx.File("src/lib/z", 48);
}

} // namespace

// Registers the types so QTest data columns can hold them.
Q_DECLARE_METATYPE(QList<Line>)
Q_DECLARE_METATYPE(FoldRules)

class TFormReportTest : public QObject {
    Q_OBJECT

    QList<Line> Lines(TFormReport& report, const PlainOptions& options) {
        QList<Line> lines;
        bool print = true;
        // The print flag is passed by reference as the engine would pass it; its value afterwards
        // is not checked.
        report.QRBeforePrint(print);
        for (;;) {
            bool more = true;
            // Each call advances the walk and refills the labels; more starts true each time and
            // the callback clears it at the end.
            report.QRNeedData(more);
            if (!more)
                break;
            const double pixels = report.QRLabelDir.Left() * 96 / 254.0;
            lines.push_back({int(std::lround(pixels)), report.QRLabelDir.Caption(),
                             report.QRLabelSize.Caption(),
                             report.QRLabelDir.Font() == options.Special});
        }
        return lines;
    }

private slots:
    void workedExample_data() {
        QTest::addColumn<bool>("root");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QList<Line>>("expected");
        // The start's figures: its own 2 files, then totals of 2+1+3 = 6 files over docs, src and
        // lib.
        const QString all =
            QStringLiteral("2 files (2.93kb), total: 6 files (6.43kb in 3 subdirs)");
        const QString docs = QStringLiteral("1 file (1.5kb)");
        // lib has no subdirectories, so it gets no total part; src shows nothing at all, having no
        // files and a single subdirectory.
        const QString lib = QStringLiteral("3 files (2kb)");
        // The root's name is filled in by the test: the fixture's path.
        QTest::newRow("defaults") << true << 0
                                  << QList<Line>{{10, {}, all, false},
                                                 {20, "docs", docs, false},
                                                 {20, "src", "", false},
                                                 {30, "lib", lib, false}};
        // Font depth 1 makes only the first level, the root, special.
        QTest::newRow("font depth 1: the root line in the special font")
            << true << 1
            << QList<Line>{{10, {}, all, true},
                           {20, "docs", docs, false},
                           {20, "src", "", false},
                           {30, "lib", lib, false}};
        // Without the root line every level moves one tab left, and depth 1 marks nothing special,
        // since the depth still counts the root's level.
        QTest::newRow("no root line: the first level one tab in")
            << false << 1
            << QList<Line>{
                   {10, "docs", docs, false}, {10, "src", "", false}, {20, "lib", lib, false}};
        // Depth 2 reaches the first printed level: docs and src are special, lib is not.
        QTest::newRow("no root line, font depth 2: the first printed level special")
            << false << 2
            << QList<Line>{
                   {10, "docs", docs, true}, {10, "src", "", true}, {20, "lib", lib, false}};
    }

    void workedExample() {
        QFETCH(bool, root);
        QFETCH(int, depth);
        QFETCH(QList<Line>, expected);
        FixtureTree fx;
        BuildExample(fx);
        DirTree tree;
        tree.BuildTree(fx.Path());
        PlainOptions options;
        options.List = tree.DirList.get();
        options.Root = root;
        options.Depth = depth;
        // A bold 12-point special font differs from the normal one, so Special in each line shows
        // which font the label took.
        options.Special = QFont(QStringLiteral("Arial"), 12, QFont::Bold);
        // The root line's name is the full path of the fixture, known only once the fixture
        // exists.
        for (Line& line : expected) {
            if (line.Name.isEmpty())
                line.Name = QString::fromStdString(fx.Path());
        }
        TFormReport report(options, ".");
        QCOMPARE(Lines(report, options), expected);
        // the final call leaves the name label reset and the walk over
        QCOMPARE(report.QRLabelDir.Font().pointSizeF(), 1.0);
        tree.ReleaseTree();
    }

    // Even with the root option off, a root that has no subdirectories keeps its line, at indent 0
    // rather than one tab in.
    void aRootWithoutSubdirectoriesKeepsItsLineWithoutTheRootOption() {
        FixtureTree fx;
        fx.File("only", 5);
        DirTree tree;
        tree.BuildTree(fx.Path());
        PlainOptions options;
        options.List = tree.DirList.get();
        options.Root = false;
        options.Special = QFont(QStringLiteral("Arial"), 12, QFont::Bold);
        TFormReport report(options, ".");
        QCOMPARE(Lines(report, options),
                 (QList<Line>{{0, QString::fromStdString(fx.Path()), "1 file (5b)", false}}));
        tree.ReleaseTree();
    }

    void figuresText_data() {
        // Options are named by space-separated letters; each letter present turns that option off.
        QTest::addColumn<QString>("switchesOff"); // letters of the options turned off
        QTest::addColumn<int>("files");
        QTest::addColumn<qlonglong>("bytes");
        QTest::addColumn<int>("children"); // subdirectories, each holding 1 file of 1000 bytes
        QTest::addColumn<QString>("expected");
        // Totals appear only with at least two subdirectories; with one, the entry, holding no
        // files, shows nothing.
        QTest::newRow("one subdirectory gives no totals") << "" << 0 << 0LL << 1 << "";
        // Totals add the entry's own files to those of its subdirectories: here 2000 bytes,
        // 1.95kb.
        QTest::newRow("two give them")
            << "" << 0 << 0LL << 2 << "total: 2 files (1.95kb in 2 subdirs)";
        QTest::newRow("one file") << "" << 1 << 10LL << 0 << "1 file (10b)";
        // Zero bytes drop the size part.
        QTest::newRow("three empty files") << "" << 3 << 0LL << 0 << "3 files";
        QTest::newRow("own count off") << "fc" << 1 << 1536LL << 0 << "(1.5kb)";
        QTest::newRow("own size off") << "hd" << 1 << 1536LL << 0 << "1 file";
        // With the total file count off the totals keep the size: own 3000 plus the children's
        // 2000 is 5000 bytes, 4.88kb.
        QTest::newRow("total file count off")
            << "tfc" << 2 << 3000LL << 2 << "2 files (2.93kb), total: (4.88kb in 2 subdirs)";
        // Turning off the total size drops the subdirectory count with it.
        QTest::newRow("subdir count needs the total size")
            << "thd" << 2 << 3000LL << 2 << "2 files (2.93kb), total: 4 files";
        QTest::newRow("subdir count off")
            << "sdc" << 2 << 3000LL << 2 << "2 files (2.93kb), total: 4 files (4.88kb)";
        // 1024 bytes stay in bytes; the kb form starts above that, as 1536 gives 1.5kb.
        QTest::newRow("1024 bytes") << "" << 1 << 1024LL << 0 << "1 file (1024b)";
        QTest::newRow("nothing at all") << "" << 0 << 0LL << 0 << "";
    }

    void figuresText() {
        QFETCH(QString, switchesOff);
        QFETCH(int, files);
        QFETCH(qlonglong, bytes);
        QFETCH(int, children);
        QFETCH(QString, expected);
        // SkipEmptyParts makes an empty string give no letters, so every option stays on.
        const QStringList off = switchesOff.split(' ', Qt::SkipEmptyParts);
        PlainOptions options;
        options.Fc = !off.contains("fc");
        options.Hd = !off.contains("hd");
        options.Tfc = !off.contains("tfc");
        options.Thd = !off.contains("thd");
        options.Sdc = !off.contains("sdc");
        // The entry is built by hand rather than scanned; each child points back at it as Parent
        // and at its list as List.
        TDirEntry entry;
        entry.Files = files;
        entry.Bytes = bytes;
        entry.SubDirs = std::make_unique<TDirList>();
        for (int i = 0; i < children; ++i) {
            auto child = std::make_unique<TDirEntry>();
            child->Name = "c" + std::to_string(i);
            child->Files = 1;
            child->Bytes = 1000;
            child->Parent = &entry;
            child->List = entry.SubDirs.get();
            entry.SubDirs->push_back(std::move(child));
        }
        TFormReport report(options, ".");
        // Only the figures are asked for, so options.List stays null.
        QCOMPARE(QString::fromStdString(report.Lines().FiguresText(entry)), expected);
    }

    void aLineAfterALargerFontIsLower() {
        FixtureTree fx;
        fx.Dir("child");
        DirTree tree;
        tree.BuildTree(fx.Path());
        PlainOptions options;
        options.List = tree.DirList.get();
        // Depth 1 puts the root line in the 20-point special font and its child in the smaller
        // normal one.
        options.Depth = 1;
        options.Special = QFont(QStringLiteral("Arial"), 20);
        TFormReport report(options, ".");
        bool flag = true;
        report.QRBeforePrint(flag);
        report.QRNeedData(flag);
        // The band height is read after each line's call, since the form sets it from that line's
        // label.
        const double rootHeight = report.DetailBand.Height();
        report.QRNeedData(flag);
        const double childHeight = report.DetailBand.Height();
        QVERIFY(childHeight < rootHeight);
        // The band takes the height of the child's label exactly.
        QCOMPARE(childHeight, report.QRLabelDir.Height());
        tree.ReleaseTree();
    }

    // The form under folding rules: the folded lines in place of the full listing, a "(K more)"
    // line in the normal font whatever the font depth, and back to the full listing at the next
    // pass once the rules fold nothing.
    void foldedLines_data() {
        QTest::addColumn<bool>("root");
        QTest::addColumn<FoldRules>("rules");
        QTest::addColumn<QList<Line>>("expected");
        const QString all =
            QStringLiteral("2 files (2.93kb), total: 6 files (6.43kb in 3 subdirs)");
        // Rules are the level limit, the size limit in bytes and, optionally, the order. Two
        // levels stop at src, whose figures then carry lib's totals even with one subdirectory;
        // depth 16 makes every level line special.
        QTest::newRow("2 levels: src at the limit with the totals of lib")
            << true << FoldRules{2, 0}
            << QList<Line>{{10, {}, all, true},
                           {20, "docs", "1 file (1.5kb)", true},
                           {20, "src", "total: 3 files (2kb in 1 subdirs)", true}};
        // Subtrees under 2000 bytes are hidden: docs with 1536 goes, src with 2048 stays. The
        // hidden ones become one "(1 more)" line one tab in, in the normal font, with their
        // totals.
        QTest::newRow("no root line, docs hidden, largest first")
            << false << FoldRules{0, 2000, FoldRules::Order::BySize}
            << QList<Line>{{10, "src", "", true},
                           {20, "lib", "3 files (2kb)", true},
                           {10, "(1 more)", "total: 1 file (1.5kb in 1 subdirs)", false}};
    }

    void foldedLines() {
        QFETCH(bool, root);
        QFETCH(FoldRules, rules);
        QFETCH(QList<Line>, expected);
        FixtureTree fx;
        BuildExample(fx);
        DirTree tree;
        tree.BuildTree(fx.Path());
        PlainOptions options;
        options.List = tree.DirList.get();
        options.Root = root;
        // Deep enough for every listed level to be special, so only the more line's normal font
        // stands out.
        options.Depth = 16;
        options.Special = QFont(QStringLiteral("Arial"), 12, QFont::Bold);
        for (Line& line : expected) {
            if (line.Name.isEmpty())
                line.Name = QString::fromStdString(fx.Path());
        }
        TFormReport report(options, ".");
        report.SetFoldRules(rules);
        QCOMPARE(Lines(report, options), expected);
        // Default rules fold nothing; the next pass gives the full listing again.
        report.SetFoldRules({});
        QCOMPARE(Lines(report, options).size(), root ? 4 : 3);
        tree.ReleaseTree();
    }

    // The folded note is one more line of the summary band, where the credit line was; the credit
    // line and the band's foot move down by one line. A report that never folds keeps its band as
    // it always was, and one that folds no more gets it back.
    void foldedNoteBelowTheSummaryLines() {
        FixtureTree fx;
        BuildExample(fx);
        DirTree tree;
        tree.BuildTree(fx.Path());
        PlainOptions options;
        options.List = tree.DirList.get();
        TFormReport report(options, ".");
        // Collects every text item of a pass in page order.
        const auto run = [&report] {
            CollectingPageSink sink;
            report.QR.Run(sink);
            QStringList texts;
            for (const auto& page : sink.Pages())
                for (const PageItem& item : page->Items)
                    if (item.ItemKind == PageItem::Kind::Text)
                        texts << item.Text;
            return texts;
        };
        run();
        // Before any folding pass the form has no folded label at all.
        QVERIFY(report.QRLabelFolded == nullptr);
        QCOMPARE(report.SummaryBand1.Height(), 129.6);
        QCOMPARE(report.QRLabelC.Top(), 95.3);

        // 100 << 20 is 104857600 bytes, shown in the note as 100mb.
        report.SetFoldRules({3, std::int64_t{100} << 20, FoldRules::Order::BySize});
        const QStringList texts = run();
        QVERIFY(report.QRLabelFolded != nullptr);
        const QString note = QStringLiteral("folded: 3 levels, subdirs under 100mb, largest first");
        QCOMPARE(report.QRLabelFolded->Caption(), note);
        QCOMPARE(texts.last(), note); // after the summary lines and the credit line
        // The note takes the credit line's old top of 95.3.
        QCOMPARE(report.QRLabelFolded->Top(), 95.3);
        QCOMPARE(report.QRLabelFolded->Left(), report.QRLabelSummary2.Left());
        QVERIFY(report.QRLabelFolded->Height() >= 45.0);
        // The credit line and the band's foot move down one 45-unit line: 95.3+45 = 140.3 and
        // 129.6+45 = 174.6.
        QCOMPARE(report.QRLabelC.Top(), 140.3);
        QCOMPARE(report.SummaryBand1.Height(), 174.6);

        report.SetFoldRules({});
        QVERIFY(!run().contains(note));
        // Once unfolded the label is kept but shrunk to nothing, so the band returns to its old
        // layout.
        QCOMPARE(report.QRLabelFolded->Width(), 0.0);
        QCOMPARE(report.QRLabelFolded->Height(), 0.0);
        QCOMPARE(report.QRLabelC.Top(), 95.3);
        QCOMPARE(report.SummaryBand1.Height(), 129.6);
        tree.ReleaseTree();
    }

    // Folded passes keep the tree's subtree totals from pass to pass; a new run makes them anew.
    void aNewRunFoldsWithTheNewTreesTotals() {
        FixtureTree fx;
        BuildExample(fx);
        DirTree tree;
        tree.BuildTree(fx.Path());
        PlainOptions options;
        options.List = tree.DirList.get();
        TFormReport report(options, ".");
        // Two levels fold the root's lines, so its figures come from the subtree totals the pass
        // keeps.
        report.SetFoldRules({2, 0});
        const auto rootFigures = [&] {
            // Called before each reading, so each reading is a new run.
            SetRunTexts(report, *tree.Root(), {1, options.Normal, {}, false, true});
            return Lines(report, options).front().Figures;
        };
        QCOMPARE(rootFigures(),
                 QStringLiteral("2 files (2.93kb), total: 6 files (6.43kb in 3 subdirs)"));
        // The same entries with other figures, as a new scan at the same addresses would give.
        TDirEntry& docs = *tree.Root()->SubDirs->front();
        // The entry is changed in place, without a new scan; 6 files become 10 while the size
        // stays 6.43kb.
        docs.Files += 4;
        QCOMPARE(rootFigures(),
                 QStringLiteral("2 files (2.93kb), total: 10 files (6.43kb in 3 subdirs)"));
        tree.ReleaseTree();
    }

    // Every text of the page in the font of its label, read from the page drawing: a label's
    // font or size changed by a point shows here. The detail lines take the fonts of the options
    // (the special one down to the font depth) and the figures the run's normal font.
    void labelFonts_data() {
        // Each row names the start of one text on the page and the font it must be drawn in; the
        // root row's text is replaced by the fixture path.
        QTest::addColumn<QString>("text"); // the start of the text run
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        // Caption, date line, summaries, credit line and folded note have fonts of their own,
        // whatever the options.
        QTest::newRow("caption") << "my caption"
                                 << "Arial" << 16.0 << true;
        QTest::newRow("date line") << "printed on "
                                   << "Arial" << 8.0 << false;
        QTest::newRow("size summary") << "overall: "
                                      << "Arial" << 10.0 << true;
        QTest::newRow("count summary") << "6 files, 3 subdirs"
                                       << "Arial" << 10.0 << true;
        QTest::newRow("credit line") << "tarn v"
                                     << "Arial" << 6.0 << false;
        QTest::newRow("folded note") << "folded: "
                                     << "Arial" << 10.0 << false;
        // Depth 1 puts the root line in the special font and docs, one level down, in the normal
        // one.
        QTest::newRow("root line: special font") << "<root>"
                                                 << "Arial" << 12.0 << true;
        QTest::newRow("docs line: normal font") << "docs"
                                                << "Liberation Serif" << 9.0 << false;
        // Figures use the normal font passed to SetRunTexts, not a font of the form's own.
        QTest::newRow("figures: the run's normal font") << "1 file (1.5kb)"
                                                        << "Liberation Serif" << 9.0 << false;
    }

    void labelFonts() {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(bool, bold);
        FixtureTree fx;
        BuildExample(fx);
        DirTree tree;
        tree.BuildTree(fx.Path());
        PlainOptions options;
        options.List = tree.DirList.get();
        options.Depth = 1;
        options.Special = QFont(QStringLiteral("Arial"), 12, QFont::Bold);
        options.Normal = QFont(QStringLiteral("Liberation Serif"), 9);
        if (text == "<root>")
            text = QString::fromStdString(fx.Path());
        TFormReport report(options, ".");
        // Rules are set so the page carries a folded note for its row to find.
        report.SetFoldRules({5, 0});
        // Sets the caption text and the run's normal font, among the run texts.
        SetRunTexts(report, *tree.Root(), {1, options.Normal, "my caption", true, true});
        CollectingPageSink sink;
        QCOMPARE(report.QR.Run(sink), BandedReport::PassResult::Completed);
        // All texts must be on one page, so one font table serves every lookup.
        QCOMPARE(sink.Pages().size(), std::size_t{1});
        const ReportPage& page = *sink.Pages().front();
        int found = 0;
        for (const PageItem& item : page.Items) {
            if (item.ItemKind != PageItem::Kind::Text || !item.Text.startsWith(text))
                continue;
            ++found;
            // FontIndex points into the page's own font table.
            const QFont& font = page.Fonts.at(item.FontIndex);
            QCOMPARE(font.family(), family);
            QCOMPARE(font.pointSizeF(), points);
            QCOMPARE(font.bold(), bold);
        }
        // Exactly one text may start with the row's text, so no row passes by matching another
        // label.
        QCOMPARE(found, 1);
        tree.ReleaseTree();
    }

    // An empty fixture directory scans to a single entry.
    void aOneEntryTreeGivesOnePageWithTitleLineAndSummary() {
        FixtureTree fx;
        DirTree tree;
        tree.BuildTree(fx.Path());
        PlainOptions options;
        options.List = tree.DirList.get();
        TFormReport report(options, ".");
        // The captions are set straight on the labels instead of through SetRunTexts.
        report.QRLabelCaption.SetCaption("my caption");
        report.QRLabelSummary.SetCaption("overall: 0b");
        CollectingPageSink sink;
        QCOMPARE(report.QR.Run(sink), BandedReport::PassResult::Completed);
        QCOMPARE(sink.Pages().size(), std::size_t{1});
        QStringList texts;
        for (const PageItem& item : sink.Pages()[0]->Items) {
            if (item.ItemKind == PageItem::Kind::Text)
                texts << item.Text;
        }
        QVERIFY(texts.contains("my caption"));
        QVERIFY(texts.contains(QString::fromStdString(fx.Path())));
        QVERIFY(texts.contains("overall: 0b"));
        tree.ReleaseTree();
    }
};

// QFont and font metrics need a QGuiApplication, so one is made before the tests run.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    TFormReportTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TFormReportTest.moc"
