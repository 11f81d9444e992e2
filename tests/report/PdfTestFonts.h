#pragma once

#include <QByteArray>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

// Fonts that the PDF tests need beyond the system's.
namespace PdfTestFonts {

// A bitmap font (BDF) that Qt draws but a PDF cannot embed, since it has no outlines: every
// character it has is a full block. Added to the application's fonts once; its family name.
inline QString BitmapFamily() {
    static const QString family = [] {
        QByteArray bdf = "STARTFONT 2.1\n"
                         "FONT -tarn-TarnBitmap-Medium-R-Normal--16-160-75-75-C-80-ISO10646-1\n"
                         "SIZE 16 75 75\nFONTBOUNDINGBOX 8 16 0 -2\nSTARTPROPERTIES 4\n"
                         "FAMILY_NAME \"TarnBitmap\"\nFONT_ASCENT 14\nFONT_DESCENT 2\n"
                         "DEFAULT_CHAR 65\nENDPROPERTIES\nCHARS 1\n"
                         "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 16 0 -2\n"
                         "BITMAP\n";
        for (int row = 0; row < 16; ++row)
            bdf += "FF\n";
        bdf += "ENDCHAR\nENDFONT\n";
        const int id = QFontDatabase::addApplicationFontFromData(bdf);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.front();
    }();
    return family;
}

} // namespace PdfTestFonts
