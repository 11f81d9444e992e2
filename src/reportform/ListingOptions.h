#pragma once

#include "ListingLineOptions.h"

#include <QFont>

// The listing options as the report form reads them, each at the moment it needs it: the options
// of the lines, and the two fonts that a line's font class stands for. The main window answers
// from its live controls and font dialogs, tests and the command line from plain values.
class ListingOptions : public ListingLineOptions {
public:
    virtual QFont FontDialogSpecial() const = 0;
    virtual QFont FontDialogNormal() const = 0;
};
