#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QString>
#include <QStringView>

#include <hb.h>

#include <cstdint>
#include <string>
#include <vector>

class PdfObjectWriter;

// One font file as a PDF embeds it: a composite font (Type0, Identity-H) whose two-byte codes
// name its glyphs, over a CIDFontType2 with the TrueType program (FontFile2) or a CIDFontType0
// with the CFF or CFF2 one as OpenType (FontFile3), cut down by hb-subset to the glyphs used;
// its widths; and a ToUnicode map from each glyph to the text it stands for. Codes are glyph
// indexes, which the subset keeps, or in a CID-keyed CFF program the glyphs' CIDs.
//
// It also shapes text with HarfBuzz in font units, the way Qt shapes it with the same font.
class PdfEmbeddedFont {
public:
    struct Glyph {
        std::uint32_t Index = 0;
        std::uint32_t Cluster = 0; // the UTF-16 offset of the first character it shows
        int Advance = 0;           // font units
        int OffsetX = 0;
        int OffsetY = 0; // up
    };

    explicit PdfEmbeddedFont(const QRawFont& font);
    ~PdfEmbeddedFont();
    PdfEmbeddedFont(const PdfEmbeddedFont&) = delete;
    PdfEmbeddedFont& operator=(const PdfEmbeddedFont&) = delete;

    // Empty when the font can be embedded; else why it cannot.
    const QString& Problem() const { return Problem_; }
    int UnitsPerEm() const { return UnitsPerEm_; }

    // Appends the glyphs of text[from, from + length) in this font alone, shaped as the given
    // script with its kerning, ligatures and marks (the text around gives the context); false
    // when a character has no glyph here.
    bool Shape(QStringView text, qsizetype from, qsizetype length, hb_script_t script,
               std::vector<Glyph>& out);
    // A glyph's advance in font units, as the widths give it.
    int Width(std::uint32_t glyph);

    // The two bytes that name a glyph in the content stream.
    std::uint16_t Code(std::uint32_t glyph) const;
    // Records a glyph drawn for text; false when the ToUnicode map already gives it another
    // text, so that this use needs its text given beside it.
    bool Use(std::uint32_t glyph, QStringView text);
    // Records a glyph drawn whose text is given beside it.
    void UseWithoutText(std::uint32_t glyph);

    // The number that pages use to name this font; reserved on first use.
    int ObjectNumber(PdfObjectWriter& pdf);
    bool IsReferenced() const { return Object_ != 0; }
    // Writes the font's objects under the number pages used; empty, or why it could not.
    [[nodiscard]] QString WriteObjects(PdfObjectWriter& pdf, int index);

private:
    void Open();
    void ReadCharacterIdentifiers();
    QByteArray Subset() const;
    QByteArray Widths() const;
    QByteArray ToUnicode() const;
    QByteArray PostScriptName(int index) const;

    QRawFont Font_;
    QString Problem_;
    QByteArray File_; // the font's tables as one OpenType file
    hb_blob_t* Blob_ = nullptr;
    hb_face_t* Face_ = nullptr;
    hb_font_t* HbFont_ = nullptr;
    hb_buffer_t* Buffer_ = nullptr;
    bool IsCff_ = false;
    int UnitsPerEm_ = 1000;
    unsigned GlyphCount_ = 0;
    std::vector<std::uint16_t> Codes_;  // by glyph, when codes are not the glyph indexes
    std::vector<bool> Used_;            // by glyph
    std::vector<int> Widths_;           // by glyph, font units; -1 until asked for
    std::vector<std::u16string> Texts_; // by glyph: what the ToUnicode map gives
    int Object_ = 0;
};
