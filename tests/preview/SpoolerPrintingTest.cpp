// Printing through a real CUPS spooler: the preview's Print and ReportPrintJob send their jobs to
// the queues of a private print server (CupsTestServer), and each job is read back from the file
// its queue wrote (pdfinfo, pdftotext) and from the server's page log (job name, copies).
#include "CupsTestServer.h"
#include "PageFile.h"
#include "ReportPreview.h"
#include "ReportPrintJob.h"
#include "SampleReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

constexpr int SampleLines = 150; // 66 + 68 + 16 lines and the summary: three pages
const QString OtherQueue = QStringLiteral("tarn-other");

// The first line of each page of the sample in portrait, and the last line of page 1.
const QString FirstLineOfPage1 = QStringLiteral("/home/user");
const QString LastLineOfPage1 = QStringLiteral("docs66");
const QString FirstLineOfPage2 = QStringLiteral("photos67");
const QString LastLine = QStringLiteral("docs150");

struct PrintedFile {
    int Pages = 0;
    QString PageSize; // as pdfinfo gives it: "595 x 842 pts (A4)"
    QString Text;
    // Long words, and those whose box is taller than wide: lines running up the sheet, as
    // landscape prints.
    int UprightWords = 0;
    int Words = 0;
};

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

PrintedFile ReadPrinted(const QString& path) {
    PrintedFile printed;
    const QString info = Run(QStringLiteral("pdfinfo"), {path});
    printed.Pages =
        QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(info).captured(1).toInt();
    printed.PageSize = QRegularExpression(QStringLiteral(R"(Page size:\s+(.+))"))
                           .match(info)
                           .captured(1)
                           .trimmed();
    printed.Text = Run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    const QString boxes =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // Words of six letters or more: a short word such as "1" can be taller than wide either way.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">[^<]{6,}<)re"));
    for (const auto& match : word.globalMatch(boxes)) {
        ++printed.Words;
        const double width = match.captured(3).toDouble() - match.captured(1).toDouble();
        const double height = match.captured(4).toDouble() - match.captured(2).toDouble();
        printed.UprightWords += height > width;
    }
    return printed;
}

// Runs `action` on the modal dialog of type T (holding a child named `child`, when given) as soon
// as it is up.
template <typename T>
void WhenDialogOpens(std::function<void(T*)> action, const QString& child = QString()) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action, child] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || (!child.isEmpty() && !dialog->template findChild<QObject*>(child)))
            return;
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

template <typename T> T* Child(QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qWarning("the print dialog has no %s", name);
    return child;
}

// What the user chooses in printer setup, set on the print dialog's own controls.
struct SetupChoices {
    int Copies = 1;
    bool Landscape = false;
    int FirstPage = 0; // 0: all pages
    int LastPage = 0;
};

void ChooseInPrintDialog(QPrintDialog* dialog, const SetupChoices& choices) {
    if (auto* copies = Child<QSpinBox>(dialog, "copies"))
        copies->setValue(choices.Copies);
    if (choices.FirstPage > 0) {
        if (auto* range = Child<QRadioButton>(dialog, "printRange"))
            range->click();
        if (auto* from = Child<QSpinBox>(dialog, "from"))
            from->setValue(choices.FirstPage);
        if (auto* to = Child<QSpinBox>(dialog, "to"))
            to->setValue(choices.LastPage);
    }
    if (choices.Landscape) {
        // Orientation lives in the printer's properties, a dialog of its own.
        WhenDialogOpens<QDialog>(
            [](QDialog* properties) {
                Child<QRadioButton>(properties, "landscape")->click(); // as the user does
                properties->accept();
            },
            QStringLiteral("landscape"));
        if (auto* button = Child<QAbstractButton>(dialog, "properties"))
            button->click();
    }
    dialog->accept();
}

// A complete preview of the three-page sample with failures collected instead of shown.
struct BuiltPreview {
    SampleReport Sample{SampleLines};
    ReportPrintSettings Settings;
    ReportPreview Window{Sample.Report, Settings};
    QStringList Errors;

    BuiltPreview() {
        Window.SetErrorReporter([this](const QString& message) { Errors << message; });
        Window.resize(1024, 768);
        Window.show();
        Window.Build();
    }
};

} // namespace

Q_DECLARE_METATYPE(SetupChoices)

class SpoolerPrintingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void printerSetupChoicesReachTheJob_data();
    void printerSetupChoicesReachTheJob();
    void aRangeBeyondTheReportPrintsNothingAndSaysSo();
    void loadedPagesPrintAsTheyAre();
    void aNamedQueueTakesTheJob();
    void withoutAnyQueuePrintDoesNothing();
    void aQueueRemovedAfterSetupShowsWhyInTheStatusBar_data();
    void aQueueRemovedAfterSetupShowsWhyInTheStatusBar();
    void jobsThatCannotBePrintedSayWhy_data();
    void jobsThatCannotBePrintedSayWhy();

private:
    // The jobs logged since `before` jobs, once the spooler has finished them.
    QList<CupsTestServer::LoggedJob> JobsSince(qsizetype before) const;

    std::unique_ptr<CupsTestServer> Server_;
};

void SpoolerPrintingTest::initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    Server_ = std::make_unique<CupsTestServer>();
    if (Server_->StartError().isEmpty())
        return;
    if (qEnvironmentVariable("CI") == QStringLiteral("true"))
        QFAIL(qPrintable(Server_->StartError()));
    QSKIP(qPrintable(Server_->StartError() + QStringLiteral(" (not in CI: skipped)")));
}

void SpoolerPrintingTest::cleanup() {
    // Whatever a test did to the queues, the next one starts with the default queue alone,
    // accepting jobs.
    Server_->WaitIdle();
    if (QPrinterInfo::availablePrinterNames().contains(OtherQueue))
        Server_->RemoveQueue(OtherQueue);
    Server_->AddQueue(CupsTestServer::DefaultQueue);
    Server_->SetDefault(CupsTestServer::DefaultQueue);
}

QList<CupsTestServer::LoggedJob> SpoolerPrintingTest::JobsSince(qsizetype before) const {
    if (!Server_->WaitIdle())
        return {};
    return Server_->Jobs().mid(before);
}

void SpoolerPrintingTest::printerSetupChoicesReachTheJob_data() {
    QTest::addColumn<SetupChoices>("choices");
    QTest::addColumn<int>("expectedPages"); // in the file: one copy
    QTest::addColumn<QString>("expectedCopies");
    QTest::addColumn<QStringList>("printedLines");
    QTest::addColumn<QStringList>("unprintedLines");

    const QStringList everyPage{FirstLineOfPage1, LastLineOfPage1, FirstLineOfPage2, LastLine};
    QTest::newRow("defaults") << SetupChoices{} << 3 << QStringLiteral("-") << everyPage
                              << QStringList{};
    QTest::newRow("three copies") << SetupChoices{3, false, 0, 0} << 3 << QStringLiteral("3")
                                  << everyPage << QStringList{};
    QTest::newRow("pages 2 to 3") << SetupChoices{1, false, 2, 3} << 2 << QStringLiteral("-")
                                  << QStringList{FirstLineOfPage2, LastLine}
                                  << QStringList{FirstLineOfPage1, LastLineOfPage1};
    // 45 lines on page 1 and 47 on each later page: 150 lines and the summary take four.
    QTest::newRow("landscape") << SetupChoices{1, true, 0, 0} << 4 << QStringLiteral("-")
                               << everyPage << QStringList{};
}

void SpoolerPrintingTest::printerSetupChoicesReachTheJob() {
    QFETCH(SetupChoices, choices);
    QFETCH(int, expectedPages);
    QFETCH(QString, expectedCopies);
    QFETCH(QStringList, printedLines);
    QFETCH(QStringList, unprintedLines);
    BuiltPreview preview;
    WhenDialogOpens<QPrintDialog>(
        [&choices](QPrintDialog* dialog) { ChooseInPrintDialog(dialog, choices); });
    preview.Window.ui.ActionPrinterSetup->trigger();
    const QString output = Server_->FreshOutput();
    const qsizetype before = Server_->Jobs().size();

    preview.Window.ui.ActionPrint->trigger();

    QCOMPARE(preview.Window.PrintStatus(), QString());
    QCOMPARE(preview.Errors, QStringList());
    QCOMPARE(preview.Sample.BeforePrintCalls, 2); // a new pass
    const auto jobs = JobsSince(before);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].Queue, QString::fromLatin1(CupsTestServer::DefaultQueue));
    QCOMPARE(jobs[0].Name, QStringLiteral("tarn"));
    QCOMPARE(jobs[0].Copies, expectedCopies);
    QCOMPARE(jobs[0].Sheets, expectedPages * choices.Copies);
    QCOMPARE(jobs[0].PageRanges, QStringLiteral("-")); // the range is tarn's, not the spooler's
    const PrintedFile printed = ReadPrinted(output);
    QCOMPARE(printed.Pages, expectedPages);
    // A landscape job arrives as A4 paper with the lines turned onto it.
    QCOMPARE(printed.PageSize, QStringLiteral("595 x 842 pts (A4)"));
    QVERIFY(printed.Words > 100);
    if (choices.Landscape)
        QCOMPARE(printed.UprightWords, printed.Words);
    else
        QCOMPARE(printed.UprightWords, 0);
    for (const QString& line : printedLines)
        QVERIFY2(printed.Text.contains(line), qPrintable(line));
    for (const QString& line : unprintedLines)
        QVERIFY2(!printed.Text.contains(line), qPrintable(line));
}

// Printer settings last for the program's life: pages 4 to 5 chosen for a longer report select
// nothing of the three-page one that follows (a folded one, say).
void SpoolerPrintingTest::aRangeBeyondTheReportPrintsNothingAndSaysSo() {
    ReportPrintSettings settings;
    {
        SampleReport longer(400);
        ReportPreview window(longer.Report, settings);
        window.Build();
        WhenDialogOpens<QPrintDialog>([](QPrintDialog* dialog) {
            ChooseInPrintDialog(dialog, SetupChoices{1, false, 4, 5});
        });
        window.ui.ActionPrinterSetup->trigger();
    }
    QCOMPARE(settings.FirstPage, 4);
    SampleReport shorter(SampleLines);
    ReportPreview window(shorter.Report, settings);
    QStringList errors;
    window.SetErrorReporter([&errors](const QString& message) { errors << message; });
    window.Build();
    const qsizetype before = Server_->Jobs().size();

    window.ui.ActionPrint->trigger();

    QCOMPARE(window.PrintStatus(),
             QStringLiteral("Nothing was printed: pages 4 to 5 were chosen, the report has 3"));
    QCOMPARE(errors, QStringList());
    QCOMPARE(JobsSince(before).size(), 0);
    QVERIFY(window.ui.ActionPrint->isEnabled());

    // A range that reaches into the report prints what it reaches, and says nothing.
    settings.FirstPage = 3;
    window.ui.ActionPrint->trigger();
    QCOMPARE(window.PrintStatus(), QString());
    QCOMPARE(JobsSince(before).size(), 1);
}

void SpoolerPrintingTest::loadedPagesPrintAsTheyAre() {
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("listing.tarnpages"));
    {
        BuiltPreview preview;
        QVERIFY(preview.Window.SaveTo(saved));
    }
    SampleReport other(10);
    ReportPrintSettings settings;
    settings.FirstPage = settings.LastPage = 2; // chosen for the report's pages, not the file's
    ReportPreview window(other.Report, settings);
    window.Build();
    QVERIFY(window.LoadFrom(saved));
    const QString output = Server_->FreshOutput();
    const qsizetype before = Server_->Jobs().size();

    window.ui.ActionPrint->trigger();

    QCOMPARE(window.PrintStatus(), QString());
    QCOMPARE(other.BeforePrintCalls, 1); // no new pass
    const auto jobs = JobsSince(before);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].Name, QStringLiteral("tarn"));
    const PrintedFile printed = ReadPrinted(output);
    QCOMPARE(printed.Pages, 3);
    QVERIFY(printed.Text.contains(FirstLineOfPage1) && printed.Text.contains(LastLine));
}

// The road of `tarn DIR --print --printer NAME`: a report straight onto a queue, no window.
void SpoolerPrintingTest::aNamedQueueTakesTheJob() {
    QVERIFY(Server_->AddQueue(OtherQueue));
    SampleReport sample(SampleLines);
    ReportPrintSettings settings;
    settings.PrinterName = OtherQueue;
    settings.Orientation = PageOrientation::Landscape;
    const QString output = Server_->FreshOutput(OtherQueue);
    const QString defaultOutput = Server_->FreshOutput();
    const qsizetype before = Server_->Jobs().size();

    const ReportPrintJob::Result result = ReportPrintJob::PrintReport(sample.Report, settings);

    QCOMPARE(result.Job.Error, QString());
    QCOMPARE(result.Status, ReportPrintJob::Result::State::Printed);
    QCOMPARE(result.PagesPrinted, 4);
    const auto jobs = JobsSince(before);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].Queue, OtherQueue);
    QCOMPARE(jobs[0].Name, QStringLiteral("tarn"));
    QCOMPARE(jobs[0].Media, QStringLiteral("A4"));
    QCOMPARE(ReadPrinted(output).Pages, 4);
    QCOMPARE(ReadPrinted(defaultOutput).Pages, 0);
}

void SpoolerPrintingTest::withoutAnyQueuePrintDoesNothing() {
    QVERIFY(Server_->RemoveQueue(CupsTestServer::DefaultQueue));
    BuiltPreview preview;
    const qsizetype before = Server_->Jobs().size();

    preview.Window.ui.ActionPrint->trigger();

    QCOMPARE(preview.Sample.BeforePrintCalls, 1); // no pass was started
    QCOMPARE(preview.Window.PrintStatus(), QString());
    QCOMPARE(preview.Errors, QStringList());
    QCOMPARE(JobsSince(before).size(), 0);
    SampleReport sample(3);
    QCOMPARE(ReportPrintJob::PrintReport(sample.Report, {}).Status,
             ReportPrintJob::Result::State::NoPrinter);
}

void SpoolerPrintingTest::aQueueRemovedAfterSetupShowsWhyInTheStatusBar_data() {
    QTest::addColumn<int>("removedAtLine"); // 0: before Print is pressed

    QTest::newRow("removed before Print") << 0;
    // The check before the pass passes; the spooler refuses the job at its end.
    QTest::newRow("removed while the pass runs") << 100;
}

void SpoolerPrintingTest::aQueueRemovedAfterSetupShowsWhyInTheStatusBar() {
    QFETCH(int, removedAtLine);
    QVERIFY(Server_->AddQueue(OtherQueue));
    BuiltPreview preview;
    WhenDialogOpens<QPrintDialog>([](QPrintDialog* dialog) {
        if (auto* printers = Child<QComboBox>(dialog, "printers"))
            printers->setCurrentText(OtherQueue);
        dialog->accept();
    });
    preview.Window.ui.ActionPrinterSetup->trigger();
    QCOMPARE(preview.Settings.PrinterName, OtherQueue);
    if (removedAtLine == 0)
        QVERIFY(Server_->RemoveQueue(OtherQueue));
    else
        preview.Sample.AfterLine = [&](int line) {
            if (line == removedAtLine)
                Server_->RemoveQueue(OtherQueue);
        };
    const qsizetype before = Server_->Jobs().size();

    preview.Window.ui.ActionPrint->trigger();

    const QString status = preview.Window.PrintStatus();
    QVERIFY2(status.contains(OtherQueue), qPrintable(status));
    const auto* label = preview.Window.findChild<QLabel*>(QStringLiteral("PrintStatusLabel"));
    QVERIFY(label && label->isVisible() && label->text() == status);
    QCOMPARE(preview.Errors, QStringList()); // no box over the window
    QCOMPARE(JobsSince(before).size(), 0);   // nor a job on the default queue instead
    QVERIFY(preview.Window.ui.ActionPrint->isEnabled());
    QCOMPARE(preview.Sample.BeforePrintCalls, removedAtLine == 0 ? 1 : 2);
}

void SpoolerPrintingTest::jobsThatCannotBePrintedSayWhy_data() {
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QList<QStringList>>("setup"); // CUPS commands run before printing
    QTest::addColumn<QString>("expectedError");

    QTest::newRow("unknown printer")
        << QStringLiteral("no-such-queue") << QList<QStringList>{}
        << QStringLiteral("The printer \"no-such-queue\" is not installed");
    QTest::newRow("queue that rejects jobs")
        << QString()
        << QList<QStringList>{{QStringLiteral("cupsreject"), CupsTestServer::DefaultQueue}}
        << QStringLiteral(
               "Printing to tarn-test failed: Destination \"tarn-test\" is not accepting "
               "jobs.");
    QTest::newRow("no default printer")
        << QString()
        << QList<QStringList>{{QStringLiteral("lpadmin"), QStringLiteral("-d"), OtherQueue},
                              {QStringLiteral("lpadmin"), QStringLiteral("-x"), OtherQueue}}
        << QStringLiteral("No default printer is set");
}

void SpoolerPrintingTest::jobsThatCannotBePrintedSayWhy() {
    QFETCH(QString, printer);
    QFETCH(QList<QStringList>, setup);
    QFETCH(QString, expectedError);
    QVERIFY(Server_->AddQueue(OtherQueue));
    for (const QStringList& command : setup)
        QVERIFY(Server_->Run(command[0], command.mid(1)));
    SampleReport sample(SampleLines);
    ReportPrintSettings settings;
    settings.PrinterName = printer;
    const qsizetype before = Server_->Jobs().size();

    const ReportPrintJob::Result result = ReportPrintJob::PrintReport(sample.Report, settings);

    QCOMPARE(result.Status, ReportPrintJob::Result::State::Failed);
    QCOMPARE(result.Job.Error, expectedError);
    QCOMPARE(JobsSince(before).size(), 0);
}

QTEST_MAIN(SpoolerPrintingTest)
#include "SpoolerPrintingTest.moc"
