// The streaming sinks hold a few pages at a time, whatever the report's size: a pass whose pages
// would take far more memory than a bound, run into each sink in a child process, raises the
// child's peak resident memory by less than the bound. No timing is asserted.
#include "BandedReport.h"
#include "PageFileSink.h"
#include "PdfPageSink.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr long long MiB = 1024 * 1024;
constexpr long long Bound = 16 * MiB;         // peak growth allowed while streaming
constexpr long long PagesAtLeast = 4 * Bound; // what the pages of the pass take in memory
constexpr int Lines = 48'000;
constexpr int NameLength = 1'500;

long long PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

long long ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<long long>(resident) * sysconf(_SC_PAGESIZE);
}

// Adds up what each page takes in memory, then hands it on.
class MeasuringSink final : public PageSink {
public:
    explicit MeasuringSink(PageSink& next) : Next_(next) {}
    void PageFinished(std::shared_ptr<const ReportPage> page) override {
        Bytes += static_cast<long long>(page->MemoryBytes());
        Next_.PageFinished(std::move(page));
    }
    long long Bytes = 0;

private:
    PageSink& Next_;
};

// One long line of text per detail line, in one column, unmeasured so the pass stays quick.
void RunPass(int lines, PageSink& sink) {
    BandedReport report;
    report.DetailBand().SetHeight(45);
    ReportLabel& name = report.DetailBand().AddLabel();
    name.SetAutoSize(false);
    name.SetFont(QFont(QStringLiteral("Arial"), 8));
    name.SetWidth(1900);
    name.SetHeight(45);
    const QString text = QString(NameLength, QLatin1Char('n'));
    int left = lines;
    report.OnNeedData = [&](bool& more) {
        more = left-- > 0;
        if (more)
            name.SetCaption(text + QString::number(left));
    };
    report.Run(sink);
}

// One pass into a new sink of the kind; the bytes its pages took, or -1 when writing failed.
long long WriteReport(bool pdf, const QString& path, int lines) {
    if (pdf) {
        PdfPageSink sink(path, QStringLiteral("tarn"));
        MeasuringSink measuring(sink);
        RunPass(lines, measuring);
        return sink.Finish().Ok() ? measuring.Bytes : -1;
    }
    PageFileSink sink(path);
    MeasuringSink measuring(sink);
    RunPass(lines, measuring);
    return sink.Finish().Ok() ? measuring.Bytes : -1;
}

// The child: writes a small report first (fonts and writers warmed up), then the big one, and
// prints the bytes the big report's pages took and the growth of its peak resident memory.
int Child(const char* kind, const QString& path) {
    const bool pdf = std::strcmp(kind, "pdf") == 0;
    if (WriteReport(pdf, path, 200) < 0)
        return 1;
    const long long before = std::max(PeakResidentBytes(), ResidentBytes());
    const long long pageBytes = WriteReport(pdf, path, Lines);
    if (pageBytes < 0)
        return 1;
    std::printf("%lld %lld\n", pageBytes, PeakResidentBytes() - before);
    return 0;
}

} // namespace

class StreamingSinksTest : public QObject {
    Q_OBJECT

private slots:
    void holdsAFewPagesWhateverTheReportsSize_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("PDF") << QStringLiteral("pdf");
        QTest::newRow("page file") << QStringLiteral("pages");
    }

    void holdsAFewPagesWhateverTheReportsSize() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer keeps freed memory in quarantine, so the peak says nothing about "
              "how many pages are held; the plain build checks the bound");
#endif
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), kind, dir.filePath(QStringLiteral("out"))});
        QVERIFY(child.waitForFinished(600'000));
        QCOMPARE(child.exitCode(), 0);
        const QStringList figures =
            QString::fromLatin1(child.readAllStandardOutput()).simplified().split(' ');
        QCOMPARE(figures.size(), 2);
        const long long pageBytes = figures[0].toLongLong();
        const long long growth = figures[1].toLongLong();
        QVERIFY2(pageBytes >= PagesAtLeast, qPrintable(figures.join(' ')));
        QVERIFY2(growth < Bound,
                 qPrintable(QStringLiteral("peak grew by %1 MiB for %2 MiB of pages")
                                .arg(growth / MiB)
                                .arg(pageBytes / MiB)));
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return Child(argv[2], QString::fromLocal8Bit(argv[3]));
    StreamingSinksTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "StreamingSinksTest.moc"
