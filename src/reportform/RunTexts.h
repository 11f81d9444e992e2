#pragma once

#include "ListingSettings.h"

#include <QFont>
#include <QString>

class TDirEntry;
class TFormReport;

// The values that stay fixed for a whole run of the report, whoever runs it.
struct RunTextValues {
    int Columns = ListingSettings().Columns;
    QFont NormalFont;
    QString Caption;
    bool Date = ListingSettings().Date;
    bool Summary = ListingSettings().Summary;
};

// Sets the report's column count, the size label's font, the caption, the date line and the two
// summary lines of the run whose tree has `root` at its top; the report forgets what it kept of
// the tree before.
void SetRunTexts(TFormReport& report, const TDirEntry& root, const RunTextValues& values);
