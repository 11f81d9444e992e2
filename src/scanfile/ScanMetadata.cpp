#include "ScanMetadata.h"

#include "ScanControl.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

std::string ThisHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

void RecordUnreadable(ScanMetadata& metadata, const ScanControl& control) {
    metadata.Unreadable.clear();
    for (ScanControl::Unreadable& directory : control.UnreadableSample())
        metadata.Unreadable.push_back(std::move(directory.Path));
    std::sort(metadata.Unreadable.begin(), metadata.Unreadable.end());
}
