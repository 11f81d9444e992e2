#include "SpoolerReply.h"

#include <dlfcn.h>

namespace {

// From libcups: the status of the last IPP request and its text. Statuses from
// client-error-bad-request (0x0400) on are failures; below are successes and warnings.
using LastErrorFunction = int (*)();
using LastErrorStringFunction = const char* (*)();
constexpr int FirstErrorStatus = 0x0400;

// Holds the library while it is read; RTLD_NOLOAD finds only a copy already in the process and
// never loads one.
class LoadedCupsLibrary {
public:
    LoadedCupsLibrary() : Handle_(dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD)) {}
    LoadedCupsLibrary(const LoadedCupsLibrary&) = delete;
    LoadedCupsLibrary& operator=(const LoadedCupsLibrary&) = delete;
    ~LoadedCupsLibrary() {
        if (Handle_)
            dlclose(Handle_);
    }

    template <typename Function> Function Find(const char* name) const {
        return Handle_ ? reinterpret_cast<Function>(dlsym(Handle_, name)) : nullptr;
    }

private:
    void* Handle_;
};

} // namespace

QString SpoolerReply::LastRequestError() {
    const LoadedCupsLibrary library;
    const auto lastError = library.Find<LastErrorFunction>("cupsLastError");
    const auto lastErrorString = library.Find<LastErrorStringFunction>("cupsLastErrorString");
    if (!lastError || !lastErrorString || lastError() < FirstErrorStatus)
        return {};
    const char* text = lastErrorString();
    return text && *text ? QString::fromUtf8(text).simplified()
                         : QStringLiteral("the print spooler refused the job");
}
