#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

class PdfObjectWriter;

// One TrueType font file as a PDF embeds it: a composite font (Type0 over CIDFontType2, glyph
// indexes as character codes through Identity-H), its widths, a ToUnicode map so that text can
// be extracted, and the font program cut down to the glyphs used (their indexes kept).
//
// It also answers what a text run needs to be drawn the way Qt lays it out, for plain text: the
// glyph of a character, the advance of a glyph and the kerning between two glyphs, all in font
// units, from the font's own cmap, hmtx and kern tables. Characters that Qt would shape in other
// ways (control characters, combining marks, scripts beyond Latin, Greek and Cyrillic, ligatures,
// characters the font lacks) are reported as not simple: such runs are laid out by Qt.
class PdfTrueTypeFont {
public:
    static constexpr int NotSimple = -1;

    explicit PdfTrueTypeFont(const QRawFont& font);

    // False when the font lacks a table that embedding needs (it is then not used).
    bool IsUsable() const { return Usable_; }
    int UnitsPerEm() const { return UnitsPerEm_; }

    // The glyph of a character, or NotSimple.
    int SimpleGlyph(char32_t character);
    int Advance(std::uint32_t glyph) const;
    int Kerning(std::uint32_t left, std::uint32_t right) const;

    // A glyph drawn for the character, recorded for the widths, the subset and the ToUnicode map.
    void Use(std::uint32_t glyph, char32_t character) {
        if (glyph < Used_.size() && Used_[glyph] == 0)
            Used_[glyph] = character == 0 ? 0xFFFD : character;
    }

    // The number that pages use to name this font; reserved on first use.
    int ObjectNumber(PdfObjectWriter& pdf);
    bool IsReferenced() const { return Object_ != 0; }
    // Writes the font's objects, under the number pages used.
    void WriteObjects(PdfObjectWriter& pdf, int index);

private:
    void ReadMetrics();
    void ReadKerning();
    void FindLigatureStarts();
    QByteArray Subset() const;
    QByteArray Widths() const;
    QByteArray ToUnicode() const;
    QByteArray PostScriptName(int index) const;
    QString NameRecord(int nameId) const;

public:
    // The character of a ligature glyph, from the presentation forms (U+FB00..U+FB06) that
    // fonts map to their ligatures; U+FFFD when it is none of them.
    char32_t CharacterOfLigature(std::uint32_t glyph) const;

private:
    QRawFont Font_;
    bool Usable_ = false;
    int UnitsPerEm_ = 1000;
    int GlyphCount_ = 0;
    std::vector<std::uint16_t> Advances_;                     // by glyph
    std::unordered_map<std::uint32_t, std::int16_t> Kerning_; // left << 16 | right
    std::vector<bool> KernsAsLeft_;                           // by glyph: some pair starts with it
    std::vector<int> SimpleGlyphs_; // by character below SimpleRangeEnd; -2 not yet known
    std::vector<char32_t> Used_;    // by glyph: the character it shows, 0 when unused
    int Object_ = 0;
    static constexpr char32_t SimpleRangeEnd = 0x0530; // Latin, Greek, Cyrillic
};
