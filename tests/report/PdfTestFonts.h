#pragma once

#include <QByteArray>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

// Fonts that the PDF tests need beyond the system's.
namespace PdfTestFonts {

// A bitmap font (BDF) that Qt draws but a PDF cannot embed, since it has no outlines: printable
// ASCII, each character a full block. Added to the application's fonts once; its family name.
inline QString BitmapFamily() {
    static const QString family = [] {
        QByteArray bdf = "STARTFONT 2.1\n"
                         "FONT -tarn-TarnBitmap-Medium-R-Normal--16-160-75-75-C-80-ISO10646-1\n"
                         "SIZE 16 75 75\nFONTBOUNDINGBOX 8 16 0 -2\nSTARTPROPERTIES 4\n"
                         "FAMILY_NAME \"TarnBitmap\"\nFONT_ASCENT 14\nFONT_DESCENT 2\n"
                         "DEFAULT_CHAR 65\nENDPROPERTIES\nCHARS 95\n";
        for (int c = 0x20; c < 0x7F; ++c) {
            bdf += "STARTCHAR c" + QByteArray::number(c) + "\nENCODING " + QByteArray::number(c) +
                   "\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 16 0 -2\nBITMAP\n" +
                   QByteArray("FF\n").repeated(16) + "ENDCHAR\n";
        }
        bdf += "ENDFONT\n";
        const int id = QFontDatabase::addApplicationFontFromData(bdf);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.front();
    }();
    return family;
}

} // namespace PdfTestFonts
