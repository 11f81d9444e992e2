/*
 * Reads this machine's host name into a zeroed buffer, giving empty on failure.
 */
#include "ScanMetadata.h"

#include <unistd.h>

#include <climits>

std::string ThisHostName() {
    // One byte fewer than the buffer is offered, so the zeroed last byte always ends the string,
    // even when the name is cut short.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}
