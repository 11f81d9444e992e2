#pragma once

#include <QString>

// The print spooler's answer to the last request this thread sent it, such as the job that a
// QPrinter on a CUPS queue submits when its painter ends.
//
// Qt's CUPS print engine sends the job and drops the spooler's answer, so a job that the
// spooler refuses (the queue was removed, or it rejects jobs) leaves the printer in no error
// state. libcups keeps the status of each thread's last request; this reads it from the copy of
// libcups that Qt's print plugin has loaded. Without that library in the process (no CUPS) there
// is no answer to read.
class SpoolerReply final {
public:
    // Empty when the last request succeeded or there is no spooler; otherwise the spooler's
    // reason, in one line.
    static QString LastRequestError();
};
