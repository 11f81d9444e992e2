/*
 * Runs the test print server. The constructor reuses the server that TARN_TEST_CUPS_SERVER names
 * when that socket's folder holds cupsd.pid; otherwise it starts its own in a private temporary
 * folder. CUPS_SERVER is pointed at the folder's socket only if no start error was recorded. Queue
 * changes, idle waits and stopping go through the shell script, with the folder as an argument.
 * Run calls CUPS programs directly, with CUPS_SERVER set in the child's environment. Output PDFs
 * and the page log are read from fixed places under the same folder.
 */
#include "CupsTestServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// Starting may install the packages first.
constexpr int CommandMilliseconds = 300000;

// The script's path is fixed at build time through the TARN_CUPS_TEST_SERVER_SCRIPT macro.
QString Script() {
    return QStringLiteral(TARN_CUPS_TEST_SERVER_SCRIPT);
}

// A server the script started has its process id beside its socket.
QString FolderOfGivenServer() {
    // An unset or relative variable, or a socket whose folder has no cupsd.pid, yields an empty
    // folder, which makes the constructor start a server of its own.
    const QString socket = qEnvironmentVariable("TARN_TEST_CUPS_SERVER");
    if (socket.isEmpty() || !QFileInfo(socket).isAbsolute())
        return {};
    const QString folder = QFileInfo(socket).absolutePath();
    return QFile::exists(folder + QStringLiteral("/cupsd.pid")) ? folder : QString();
}

} // namespace

CupsTestServer::CupsTestServer() {
    Folder_ = FolderOfGivenServer();
    if (Folder_.isEmpty())
        StartOwn();
    // After a failed start CUPS_SERVER keeps whatever value it had, and StartError says why.
    if (StartError_.isEmpty())
        qputenv("CUPS_SERVER", QFile::encodeName(Folder_ + QStringLiteral("/cups.sock")));
}

void CupsTestServer::StartOwn() {
    // The temporary folder lives as long as this object; the server's files go in its cups
    // subfolder.
    OwnFolder_ = std::make_unique<QTemporaryDir>();
    // The scheduler's filters run as user lp and must reach the folder.
    QFile::setPermissions(OwnFolder_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther);
    Folder_ = OwnFolder_->filePath(QStringLiteral("cups"));
    QString output;
    const QString self = QString::number(QCoreApplication::applicationPid());
    // The script receives this process's id after --stop-with along with the folder to start in.
    if (!RunScript({QStringLiteral("start"), Folder_, QStringLiteral("--stop-with"), self},
                   &output)) {
        // The message holds the script's merged output, trimmed, or the reason bash itself could
        // not be started.
        StartError_ = QStringLiteral("the print server did not start: %1").arg(output.trimmed());
        return;
    }
}

CupsTestServer::~CupsTestServer() {
    // Only a server this object started is stopped; a server given through the environment keeps
    // running.
    if (OwnFolder_)
        RunScript({QStringLiteral("stop"), Folder_});
}

QString CupsTestServer::Output(const QString& queue) const {
    // Each queue's output is out/<queue>.pdf under the folder, for example out/tarn-test.pdf for
    // the default queue.
    return Folder_ + QStringLiteral("/out/") + queue + QStringLiteral(".pdf");
}

QString CupsTestServer::FreshOutput(const QString& queue) const {
    QFile file(Output(queue));
    // Opening with Truncate either creates the file or empties it, so the next job's PDF is the
    // only content.
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    return file.fileName();
}

bool CupsTestServer::WaitIdle() const {
    return RunScript({QStringLiteral("wait-idle"), Folder_});
}

QList<CupsTestServer::LoggedJob> CupsTestServer::Jobs() const {
    QFile log(Folder_ + QStringLiteral("/log/page_log"));
    QList<LoggedJob> jobs;
    if (!log.open(QIODevice::ReadOnly))
        return jobs;
    // queue, job id, user, "total", sheets, copies, page ranges, orientation, media, name
    while (!log.atEnd()) {
        // Fields are split on single spaces. The name is everything from field 9 on, rejoined, so
        // a job named "my report" comes back whole. Lines with fewer than ten fields, or without
        // "total" in field 3, are skipped. Orientation, in field 7, is not kept.
        const QString line = QString::fromUtf8(log.readLine()).trimmed();
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() < 10 || fields[3] != QStringLiteral("total"))
            continue;
        jobs.append({fields[0], fields.mid(9).join(QLatin1Char(' ')), fields[4].toInt(), fields[5],
                     fields[6], fields[8]});
    }
    return jobs;
}

bool CupsTestServer::AddQueue(const QString& name) const {
    return RunScript({QStringLiteral("add-queue"), Folder_, name});
}

bool CupsTestServer::RemoveQueue(const QString& name) const {
    return RunScript({QStringLiteral("remove-queue"), Folder_, name});
}

bool CupsTestServer::SetDefault(const QString& name) const {
    return Run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
}

bool CupsTestServer::Run(const QString& program, const QStringList& arguments) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // CUPS_SERVER is set on the child only, so Run reaches this server even when the constructor
    // skipped qputenv.
    environment.insert(QStringLiteral("CUPS_SERVER"), Folder_ + QStringLiteral("/cups.sock"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Success needs the command to finish within the limit, exit normally and return 0; a crash or
    // a timeout counts as failure.
    const bool ok = process.waitForFinished(CommandMilliseconds) &&
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok)
        qWarning("%s %s: %s", qPrintable(program), qPrintable(arguments.join(QLatin1Char(' '))),
                 process.readAll().constData());
    return ok;
}

bool CupsTestServer::RunScript(const QStringList& arguments, QString* output) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"), QStringList{Script()} + arguments);
    const bool ok = process.waitForFinished(CommandMilliseconds) &&
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    const QString text = QString::fromLocal8Bit(process.readAll());
    // With an output pointer, the caller gets the text, or Qt's error string when bash could not
    // be started, and no warning is printed. Without one, a failure is only logged.
    if (output)
        *output = process.error() == QProcess::FailedToStart ? process.errorString() : text;
    if (!ok && !output)
        qWarning("%s: %s", qPrintable(arguments.join(QLatin1Char(' '))), qPrintable(text));
    return ok;
}
