#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A private CUPS print server for the tests, run by scripts/cups-test-server.sh: the server whose
// socket TARN_TEST_CUPS_SERVER names, when that is one the script started (CI starts one for all
// its runs), otherwise one of its own in a temporary folder, stopped when this object goes or the
// process ends. Its default queue "tarn-test" writes each job's PDF into a file; its page log
// names each job. The process reaches it through CUPS_SERVER, which this sets; the variable has
// another name outside so that no other test sees a printer.
//
// Make it before anything in the process asks for printers: libcups reads CUPS_SERVER once.
class CupsTestServer {
public:
    static constexpr const char* DefaultQueue = "tarn-test";

    // One line of the page log: the scheduler writes one per job once pdftopdf has counted it.
    struct LoggedJob {
        QString Queue;
        QString Name;
        int Sheets = 0;     // pages times copies
        QString Copies;     // the job's copies attribute; "-" when the job did not set it
        QString PageRanges; // "-" when none
        QString Media;
    };

    CupsTestServer();
    ~CupsTestServer();

    // Empty when the server runs; otherwise why it could not be started.
    const QString& StartError() const { return StartError_; }

    // The file that `queue` writes, emptied so that the next job's output stands alone.
    QString FreshOutput(const QString& queue = DefaultQueue) const;
    QString Output(const QString& queue = DefaultQueue) const;
    // Waits until the spooler holds no pending or printing job; false after 30 s.
    bool WaitIdle() const;
    // The jobs logged so far; compare counts before and after a print to find its jobs.
    QList<LoggedJob> Jobs() const;

    bool AddQueue(const QString& name) const;
    bool RemoveQueue(const QString& name) const;
    bool SetDefault(const QString& name) const;
    // Runs a CUPS command (cupsreject, cupsaccept, lpadmin...) against this server.
    bool Run(const QString& program, const QStringList& arguments) const;

private:
    void StartOwn();
    bool RunScript(const QStringList& arguments, QString* output = nullptr) const;

    std::unique_ptr<QTemporaryDir> OwnFolder_; // set when this object started the server
    QString Folder_;
    QString StartError_;
};
