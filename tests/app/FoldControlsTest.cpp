// The folding controls in the preview's toolbar, on the offscreen platform: their items, the
// rules they show and read, and that a change the user makes runs a new pass of the report under
// the new rules, whose pages Print and Save then use.
#include "FoldControls.h"
#include "CollectingPageSink.h"
#include "DirTree.h"
#include "FixtureTree.h"
#include "PageFile.h"
#include "PlainOptions.h"
#include "ReportPreview.h"
#include "RunTexts.h"
#include "TFormReport.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

constexpr int Dirs = 150; // with one line each, more than one page in one column

QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

QStringList Texts(const ReportPreview::PageList& pages) {
    QStringList texts;
    for (const auto& page : pages)
        for (const PageItem& item : page->Items)
            if (item.ItemKind == PageItem::Kind::Text)
                texts << item.Text;
    return texts;
}

// The user picks `text` in `box` with the keyboard, as a click on an item would: the box
// reports it as activated.
void Choose(QComboBox& box, const QString& text) {
    const int target = box.findText(text);
    QVERIFY(target >= 0);
    box.setFocus();
    while (box.currentIndex() != target)
        QTest::keyClick(&box, box.currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

// A start with Dirs subdirectories d000 ... each holding one file of (number + 1) kb, and
// d000 a subdirectory of its own.
struct WideTree {
    FixtureTree Fixture;
    DirTree Tree;
    PlainOptions Options;
    TFormReport Report{Options, "."};
    ReportPrintSettings Settings;

    WideTree() {
        for (int i = 0; i < Dirs; ++i) {
            const std::string name =
                QStringLiteral("d%1").arg(i, 3, 10, QLatin1Char('0')).toStdString();
            Fixture.Dir(name);
            Fixture.File(name + "/f", std::int64_t{i + 1} * 1024);
        }
        Fixture.Dir("d000/below");
        Tree.BuildTree(Fixture.Path());
        Options.List = Tree.DirList.get();
        SetRunTexts(Report, *Tree.Root(), {1, Options.Normal, QStringLiteral("wide"), false, true});
    }
    ~WideTree() { Tree.ReleaseTree(); }
};

} // namespace

Q_DECLARE_METATYPE(FoldRules)

class FoldControlsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void offersExactlyTheItems() {
        FoldControls controls({});
        QStringList levels{QStringLiteral("all")};
        for (int i = 1; i <= 16; ++i)
            levels << QString::number(i);
        QCOMPARE(Items(*controls.ui.LevelsBox), levels);
        QCOMPARE(Items(*controls.ui.HideBelowBox),
                 (QStringList{"nothing", "1kb", "1mb", "10mb", "100mb", "1gb", "10gb"}));
        QCOMPARE(Items(*controls.ui.OrderBox), (QStringList{"by name", "by size"}));
        for (const QComboBox* box :
             {controls.ui.LevelsBox, controls.ui.HideBelowBox, controls.ui.OrderBox})
            QVERIFY(!box->toolTip().isEmpty());
        QVERIFY(controls.ui.CompareButton->isHidden()); // no way to compare was given
    }

    void showsAndReadsRules_data() {
        QTest::addColumn<FoldRules>("rules");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("nothing folded") << FoldRules{} << QStringList{"all", "nothing", "by name"};
        QTest::newRow("3 levels, 100mb, by size")
            << FoldRules{3, std::int64_t{100} << 20, FoldRules::Order::BySize}
            << QStringList{"3", "100mb", "by size"};
        QTest::newRow("the last items")
            << FoldRules{16, std::int64_t{10} << 30} << QStringList{"16", "10gb", "by name"};
        QTest::newRow("the first values")
            << FoldRules{1, 1024} << QStringList{"1", "1kb", "by name"};
    }

    void showsAndReadsRules() {
        QFETCH(FoldRules, rules);
        QFETCH(QStringList, shown);
        const FoldControls controls(rules);
        QCOMPARE((QStringList{controls.ui.LevelsBox->currentText(),
                              controls.ui.HideBelowBox->currentText(),
                              controls.ui.OrderBox->currentText()}),
                 shown);
        QCOMPARE(controls.Rules(), rules);
    }

    // Each control the user changes sets the report's rules and runs a new pass at once: page 1
    // of the folded pages is shown, and Save and Print take those pages.
    void aChangeRunsAFoldedPassThatPrintAndSaveUse() {
        QTemporaryDir dir;
        WideTree wide;
        ReportPreview window(wide.Report.QR, wide.Settings);
        FoldControls* controls = FoldControls::AddTo(window, wide.Report);
        window.resize(1024, 768);
        window.show();
        QCOMPARE(window.Build(), BandedReport::PassResult::Completed);
        QVERIFY(window.PageCount() >= 2);
        window.ShowPage(2);

        Choose(*controls->ui.LevelsBox, QStringLiteral("1"));
        QCOMPARE(wide.Report.Rules(), (FoldRules{1, 0}));
        QCOMPARE(window.PageCount(), 1); // the root line alone, with its totals
        QCOMPARE(window.CurrentPage(), 1);
        QVERIFY(Texts(window.Pages()).contains(QStringLiteral("folded: 1 level")));

        Choose(*controls->ui.LevelsBox, QStringLiteral("all"));
        Choose(*controls->ui.HideBelowBox, QStringLiteral("100mb"));
        Choose(*controls->ui.OrderBox, QStringLiteral("by size"));
        QCOMPARE(wide.Report.Rules(),
                 (FoldRules{0, std::int64_t{100} << 20, FoldRules::Order::BySize}));
        QStringList texts = Texts(window.Pages());
        QVERIFY(texts.contains(QStringLiteral("(150 more)")));
        QVERIFY(texts.contains(QStringLiteral("folded: subdirs under 100mb, largest first")));

        Choose(*controls->ui.HideBelowBox, QStringLiteral("1kb"));
        Choose(*controls->ui.LevelsBox, QStringLiteral("1"));
        Choose(*controls->ui.LevelsBox, QStringLiteral("2"));
        texts = Texts(window.Pages());
        QVERIFY(texts.contains(QStringLiteral("d000")));   // exactly 1kb: not below it
        QVERIFY(!texts.contains(QStringLiteral("below"))); // beyond the 2 levels
        QVERIFY(texts.indexOf(QStringLiteral("d149")) < texts.indexOf(QStringLiteral("d148")));

        Choose(*controls->ui.HideBelowBox, QStringLiteral("1mb"));
        QCOMPARE(window.PageCount(), 1);
        const QString saved = dir.filePath(QStringLiteral("folded.tarnpages"));
        QVERIFY(window.SaveTo(saved));
        const PageFile::LoadResult loaded = PageFile::Load(saved);
        QVERIFY(loaded.Ok());
        QCOMPARE(Texts(loaded.Pages), Texts(window.Pages()));

        wide.Settings.OutputFileName = dir.filePath(QStringLiteral("printed.pdf"));
        window.Print();
        QFile printed(wide.Settings.OutputFileName);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        const QByteArray pdf = printed.readAll();
        QCOMPARE(pdf.count("/Type /Page") - pdf.count("/Type /Pages"), 1);
    }

    // A change while the pass runs starts the pass again under the new rules.
    void aChangeDuringThePassStartsItAgain() {
        WideTree wide;
        ReportPreview window(wide.Report.QR, wide.Settings);
        FoldControls* controls = FoldControls::AddTo(window, wide.Report);
        window.show();
        QTimer::singleShot(0, controls,
                           [controls] { Choose(*controls->ui.LevelsBox, QStringLiteral("1")); });
        QCOMPARE(window.Build(), BandedReport::PassResult::Completed);
        QCOMPARE(window.PageCount(), 1);
        QVERIFY(Texts(window.Pages()).contains(QStringLiteral("folded: 1 level")));
    }
};

QTEST_MAIN(FoldControlsTest)
#include "FoldControlsTest.moc"
