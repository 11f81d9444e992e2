#pragma once

#include <QString>

// Every listing option as a plain value. A default-made one holds the defaults, the one place
// they are written: the main window sets its controls from it at construction, the font dialogs
// open with its fonts, and the command line starts from it before its arguments change anything.
// No Qt GUI types, so that the command line's text, CSV and JSON runs never touch the font system.
struct ListingSettings {
    // A font as a family and a size, e.g. "FAMILY,POINTS" on the command line.
    struct FontChoice {
        QString Family = QStringLiteral("Arial");
        double Points = 8;
        bool operator==(const FontChoice&) const = default;
    };

    QString Caption = QStringLiteral("directory listing");
    int Columns = 2;   // 1..5
    int Tab = 10;      // 6..16
    int FontDepth = 0; // 0..16
    FontChoice NormalFont;
    FontChoice SpecialFont;

    bool Root = true;
    bool Date = true;
    bool Summary = true;
    bool FileCount = true;
    bool Size = true;
    bool TotalFiles = true;
    bool TotalSize = true;
    bool SubdirCount = true;

    bool operator==(const ListingSettings&) const = default;
};
