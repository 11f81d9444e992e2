// "Compare with…" in the preview's fold row, on the offscreen platform with real trees and a real
// scan file written by tarn: the pass becomes a change report naming the file, the fold controls
// fold on change, and no file goes back to the plain report; a file that cannot be compared with
// changes nothing and is reported as a failed Load is.
#include "RunComparison.h"

#include "ChangeTexts.h"
#include "DirTree.h"
#include "FixtureTree.h"
#include "FoldControls.h"
#include "PlainOptions.h"
#include "ReportPreview.h"
#include "RunTexts.h"
#include "ScanFileWriter.h"
#include "TFormReport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The report names the file by this name alone: "compared with " followed by it.
const QString OldName = QStringLiteral("march.tarnscan.json");
// The day the old scan's ScanStarted falls on; it is noon UTC, so the date line shows 1 March.
const QDate OldDay(2026, 3, 1);

// Every text item of every page, in page order.
QStringList Texts(const ReportPreview::PageList& pages) {
    QStringList texts;
    for (const auto& page : pages)
        for (const PageItem& item : page->Items)
            if (item.ItemKind == PageItem::Kind::Text)
                texts << item.Text;
    return texts;
}

// The directory names among the texts, in print order.
QStringList Dirs(const QStringList& texts) {
    // Only the children of "top", so "top" itself and the totals lines are left out.
    static const QStringList names{"fresh", "gone", "grow", "same"};
    QStringList dirs;
    for (const QString& text : texts)
        if (names.contains(text))
            dirs << text;
    return dirs;
}

bool HasBracket(const QStringList& texts) {
    // Matches a text that ends in a bracketed mark such as "[new]" or "[gone]", which only a
    // change report prints.
    static const QRegularExpression bracket(QStringLiteral("\\[.*\\]$"));
    return std::any_of(texts.begin(), texts.end(),
                       [](const QString& text) { return bracket.match(text).hasMatch(); });
}

// The arrow keys move the box one item at a time, so it reports each step as the user's own
// choice. QVERIFY2 ends only this helper on failure, not the test.
void Choose(QComboBox& box, const QString& text) {
    const int target = box.findText(text);
    QVERIFY2(target >= 0, qPrintable(text));
    box.setFocus();
    while (box.currentIndex() != target)
        QTest::keyClick(&box, box.currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// Last month "same" (300 kb), "grow" (1000 bytes) and "gone" (100 bytes), written to a scan file
// dated OldDay; now "grow" holds 4 kb more, "gone" has gone and "fresh" (10 bytes) is new.
struct ComparedRun {
    // Members are built in this order, and it matters: Dir comes before OldFile, which takes its
    // path from it; Report comes before Window, which uses Report.QR; and Tree and Scan come
    // before Comparison, which holds them.
    FixtureTree OldFixture;
    FixtureTree NewFixture;
    QTemporaryDir Dir;
    QString OldFile = Dir.filePath(OldName);
    DirTree Tree;
    ScanMetadata Scan;
    PlainOptions Options;
    TFormReport Report{Options, "."};
    ReportPrintSettings Settings;
    ReportPreview Window{Report.QR, Settings};
    // Scan is returned by reference each time it is asked for, so a test that changes Scan after
    // construction, as countingOtherwiseIsSaid does, is seen at compare time.
    RunComparison Comparison{Tree, [this]() -> const ScanMetadata& { return Scan; }, Report};
    FoldControls* Controls = nullptr;
    QStringList Errors;

    ComparedRun() {
        // "same" and "grow" start alike in both trees; only "grow/more", "gone" and "fresh"
        // differ.
        for (FixtureTree* fixture : {&OldFixture, &NewFixture}) {
            fixture->Dir("top/same");
            fixture->File("top/same/f", 300 * 1024);
            fixture->Dir("top/grow");
            fixture->File("top/grow/f", 1000);
        }
        OldFixture.Dir("top/gone");
        OldFixture.File("top/gone/f", 100);
        NewFixture.File("top/grow/more", 4096);
        NewFixture.Dir("top/fresh");
        NewFixture.File("top/fresh/f", 10);
        // The old scan is written from its own tree, built and dropped inside WriteOldScan, before
        // the run's tree is built.
        WriteOldScan();
        Tree.BuildTree(NewFixture.Path() + "/top", 1);
        Options.List = Tree.DirList.get();
        SetRunTexts(Report, *Tree.Root(), {1, Options.Normal, QStringLiteral("top"), true, true});
        Window.SetErrorReporter([this](const QString& message) { Errors << message; });
        // The callback given here is what makes the compare button shown, as checked in the first
        // test.
        Controls = FoldControls::AddTo(
            Window, Report, [this](const QString& path) { return Comparison.CompareWith(path); });
        Window.resize(1024, 768);
        Window.show();
    }

    void WriteOldScan() const {
        DirTree old;
        old.BuildTree(OldFixture.Path() + "/top", 1);
        ScanMetadata scan;
        // Only the start time is set; the other metadata keep their defaults, so the old scan has
        // the plain count.
        scan.ScanStarted =
            std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + std::chrono::hours{12};
        // Write returns an empty string on success; encodeName gives the path's bytes as the local
        // file system names them.
        QVERIFY(ScanFileWriter::Write(QFile::encodeName(OldFile).toStdString(), *old.Root(), scan)
                    .empty());
    }

    QStringList Texts() const { return ::Texts(Window.Pages()); }
};

} // namespace

class RunComparisonTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void comparesFoldsOnChangeAndGoesBack();
    void badFileChangesNothing_data();
    void badFileChangesNothing();
    void replacedTreeIsComparedAnew();
    void countingOtherwiseIsSaid();
};

void RunComparisonTest::comparesFoldsOnChangeAndGoesBack() {
    ComparedRun run;
    QCOMPARE(run.Window.Build(), BandedReport::PassResult::Completed);
    const QStringList plain = run.Texts();
    const QString plainDate = run.Report.QRLabelDate.Caption();
    QVERIFY(!HasBracket(plain));
    QVERIFY(run.Controls->ui.CompareButton->isVisible());

    QVERIFY(run.Controls->CompareWith(run.OldFile));
    QVERIFY(run.Controls->Comparing());
    QVERIFY(run.Controls->ui.CompareButton->isChecked());
    QStringList texts = run.Texts();
    QVERIFY2(
        texts.contains(QString::fromStdString(ChangeTexts::DateLine(QDate::currentDate(), OldDay))),
        qPrintable(texts.join('|')));
    QVERIFY(texts.contains(QStringLiteral("compared with ") + OldName));
    QVERIFY(std::any_of(texts.begin(), texts.end(),
                        [](const QString& text) { return text.endsWith("[new]"); }));
    QVERIFY(std::any_of(texts.begin(), texts.end(),
                        [](const QString& text) { return text.endsWith("[gone]"); }));
    QVERIFY(std::any_of(texts.begin(), texts.end(), [](const QString& text) {
        // "grow" now holds 1000 + 4096 = 5096 bytes, and 5096 / 1024 = 4.976, shown as 4.98kb; the
        // change is +4096 bytes = 4kb and one more file.
        return text.endsWith("(4.98kb) [+4kb, +1 file]");
    }));
    QVERIFY(std::any_of(texts.begin(), texts.end(), [](const QString& text) {
        return text.endsWith(QStringLiteral(", 1 new, 1 gone, 2 changed directories"));
    }));
    // Ordered by name, "gone" is listed too although it no longer exists on disk.
    QCOMPARE(Dirs(texts), (QStringList{"fresh", "gone", "grow", "same"}));
    QCOMPARE(Items(*run.Controls->ui.OrderBox),
             (QStringList{"by name", "by size", "largest change"}));

    // "hide below" now hides what changed by less than 1kb, however large.
    Choose(*run.Controls->ui.HideBelowBox, QStringLiteral("1kb"));
    // While comparing, "1kb" becomes the change threshold in the fourth field, and the size
    // threshold stays 0.
    QCOMPARE(run.Report.Rules(), (FoldRules{0, 0, FoldRules::Order::ByName, 1024}));
    texts = run.Texts();
    // Only "grow" changed by 1kb or more: "fresh" +10 bytes, "gone" −100, "same" 0. The other
    // three are counted in "(3 more)".
    QCOMPARE(Dirs(texts), QStringList{"grow"});
    QVERIFY(std::any_of(texts.begin(), texts.end(),
                        [](const QString& text) { return text.startsWith("(3 more)"); }));

    Choose(*run.Controls->ui.HideBelowBox, QStringLiteral("nothing"));
    Choose(*run.Controls->ui.OrderBox, QStringLiteral("largest change"));
    QCOMPARE(run.Report.Rules().SiblingOrder, FoldRules::Order::ByChange);
    // Ordered by the size of the change, whether growth or loss: grow +4096, gone −100, fresh +10,
    // same 0.
    QCOMPARE(Dirs(run.Texts()), (QStringList{"grow", "gone", "fresh", "same"}));

    // No file: the plain report, its date line and its order items again.
    Choose(*run.Controls->ui.HideBelowBox, QStringLiteral("1kb"));
    // An empty path ends the comparison; the 1kb choice made before it then turns into a size
    // threshold.
    QVERIFY(run.Controls->CompareWith(QString()));
    QVERIFY(!run.Controls->Comparing());
    QVERIFY(!run.Controls->ui.CompareButton->isChecked());
    QCOMPARE(run.Report.Rules(), (FoldRules{0, 1024, FoldRules::Order::ByName}));
    QCOMPARE(Items(*run.Controls->ui.OrderBox), (QStringList{"by name", "by size"}));
    QCOMPARE(run.Report.QRLabelDate.Caption(), plainDate);
    texts = run.Texts();
    QVERIFY(!HasBracket(texts));
    // Sorted by name: "grow" is 5096 bytes and "same" 300kb, while "fresh" is 10 bytes.
    QCOMPARE(Dirs(texts), (QStringList{"grow", "same"})); // "fresh" is under 1kb
    Choose(*run.Controls->ui.HideBelowBox, QStringLiteral("nothing"));
    // With nothing hidden again, the pages match exactly those from before any comparison.
    QCOMPARE(run.Texts(), plain);
    QVERIFY(run.Errors.isEmpty());
}

void RunComparisonTest::badFileChangesNothing_data() {
    // Empty contents write no file, so bad.json does not exist.
    QTest::addColumn<QByteArray>("contents"); // empty: no file at all
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("page file") << QByteArray("TARNPAGE\x02");
    // Cut off in the middle of a key, so the JSON parse fails.
    QTest::newRow("cut scan file") << QByteArray("{\"format\":\"tarn-scan\",\"vers");
}

void RunComparisonTest::badFileChangesNothing() {
    QFETCH(QByteArray, contents);
    ComparedRun run;
    QCOMPARE(run.Window.Build(), BandedReport::PassResult::Completed);
    QVERIFY(run.Controls->CompareWith(run.OldFile));
    const QStringList before = run.Texts();
    QVERIFY(HasBracket(before));
    const QString bad = run.Dir.filePath(QStringLiteral("bad.json"));
    if (!contents.isEmpty()) {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // Returning false keeps the comparison with the old file, as the checks below show.
    QVERIFY(!run.Controls->CompareWith(bad));

    QCOMPARE(run.Errors.size(), 1);
    // The message begins with the bad file's path.
    QVERIFY2(run.Errors.front().startsWith(bad), qPrintable(run.Errors.front()));
    QVERIFY(run.Controls->Comparing());
    QVERIFY(run.Comparison.Comparing());
    QCOMPARE(run.Texts(), before);
    // A new pass under the kept comparison gives the same pages, not only the pages left from
    // before.
    run.Window.Regenerate();
    QCOMPARE(run.Texts(), before);
}

// A scan file loaded into the run while comparing is compared with the old scan in its turn:
// here the old tree itself, so nothing changed.
void RunComparisonTest::replacedTreeIsComparedAnew() {
    ComparedRun run;
    QCOMPARE(run.Window.Build(), BandedReport::PassResult::Completed);
    QVERIFY(run.Controls->CompareWith(run.OldFile));
    // The new tree is built from the old fixture, so compared with the old scan nothing has
    // changed.
    run.Tree.ReleaseTree();
    run.Tree.BuildTree(run.OldFixture.Path() + "/top", 1);
    // The options must point at the new tree's list, because the old list has been released.
    run.Options.List = run.Tree.DirList.get();
    SetRunTexts(run.Report, *run.Tree.Root(),
                {1, run.Options.Normal, QStringLiteral("top"), true, true});
    // Taken before TreeReplaced, while the report still shows the plain date.
    const QString plainDate = run.Report.QRLabelDate.Caption();
    // Tells the comparison to compare the new tree anew; Regenerate then runs the pass.
    run.Comparison.TreeReplaced();

    run.Window.Regenerate();
    const QStringList texts = run.Texts();
    QVERIFY2(texts.contains(QStringLiteral("no changes")), qPrintable(texts.join('|')));
    QVERIFY(!HasBracket(texts));
    // While comparing, the date caption shows the time since the old scan instead of the plain
    // date.
    QVERIFY(run.Report.QRLabelDate.Caption().contains(QStringLiteral("changes since")));
    QVERIFY(texts.contains(QStringLiteral("compared with ") + OldName));
    QVERIFY(run.Controls->CompareWith(QString()));
    // Ending the comparison gives back the plain date taken above.
    QCOMPARE(run.Report.QRLabelDate.Caption(), plainDate);
}

// The run counted with disk usage, the old scan plainly: compared all the same, and said so.
void RunComparisonTest::countingOtherwiseIsSaid() {
    ComparedRun run;
    // Set after construction, and read through the lambda when the comparison starts; the old scan
    // was written with the plain count.
    run.Scan.Counting.DiskUsage = true;
    QCOMPARE(run.Window.Build(), BandedReport::PassResult::Completed);
    QVERIFY(run.Controls->CompareWith(run.OldFile));
    const QStringList texts = run.Texts();
    const qsizetype across = texts.indexOf(
        QStringLiteral("compared across counting options: plain count then, disk usage now"));
    // The index must be above 0 so that the line before it can be read.
    QVERIFY2(across > 0, qPrintable(texts.join('|')));
    // The counting note comes after the summary line and before the line naming the compared file.
    QVERIFY(texts[across - 1].endsWith(QStringLiteral("changed directories")));
    QCOMPARE(texts[across + 1], QStringLiteral("compared with ") + OldName);
}

QTEST_MAIN(RunComparisonTest)
#include "RunComparisonTest.moc"
