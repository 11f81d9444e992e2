/*
 * Reads one TrueType font's tables through QRawFont to answer, in font units, the glyph, advance
 * and kerning questions of plain text runs, records which glyphs pages draw, and writes the font
 * as a PDF composite font cut down to those glyphs. The constructor checks the needed tables,
 * reads metrics and kerning and marks ligature-starting characters, while SimpleGlyph fills its
 * per-character cache lazily. Use (in the header) records each drawn glyph's character in Used_,
 * which Widths, ToUnicode and Subset all read, so WriteObjects writes only what was recorded
 * before it is called. ObjectNumber reserves the Type0 object number early, so pages can refer to
 * it before WriteObjects writes that object under the same number.
 */
#include "PdfTrueTypeFont.h"

#include "PdfObjectWriter.h"

#include <QTextLayout>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <map>

namespace {

// Reads a big-endian field; a read past the end gives 0 instead of failing, so a short or absent
// table reads as zeros, and callers treat zero counts as nothing to read.
quint16 U16(const QByteArray& table, qsizetype at) {
    return at + 2 <= table.size() ? qFromBigEndian<quint16>(table.constData() + at) : 0;
}
qint16 I16(const QByteArray& table, qsizetype at) {
    return static_cast<qint16>(U16(table, at));
}
quint32 U32(const QByteArray& table, qsizetype at) {
    return at + 4 <= table.size() ? qFromBigEndian<quint32>(table.constData() + at) : 0;
}

// Appends the value big-endian, the byte order of every TrueType field.
void PutU16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}
void PutU32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// TrueType's table checksum: the sum modulo 2^32 of big-endian 32-bit words, with a trailing
// partial word padded with zero bytes; a 6-byte table sums two words, the second being its last
// two bytes followed by two zeros.
quint32 TableChecksum(const QByteArray& table) {
    quint32 sum = 0;
    for (qsizetype at = 0; at < table.size(); at += 4) {
        quint32 word = 0;
        for (int i = 0; i < 4; ++i)
            word = (word << 8) | (at + i < table.size() ? static_cast<quint8>(table[at + i]) : 0);
        sum += word;
    }
    return sum;
}

// Excludes controls below U+0020 and U+007F..U+009F, and the Cyrillic combining marks
// U+0483..U+0489; 'é' (U+00E9) is simple, U+0301 is not.
bool IsSimpleCharacter(char32_t c) {
    // Printable, and no combining marks (U+0300..U+036F) nor the Greek that composes.
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x0300) || (c >= 0x0370 && c < 0x0483) ||
           (c >= 0x048A && c < 0x0530);
}

// The composite glyph's components, so that a subset keeps what it is built from.
void AddComponents(const QByteArray& glyph, std::vector<std::uint32_t>& pending) {
    // Shorter than the 10-byte glyph header, or a non-negative contour count, means a simple glyph
    // with no components; composite glyphs have a negative count.
    if (glyph.size() < 10 || I16(glyph, 0) >= 0)
        return;
    constexpr quint16 ArgsAreWords = 0x0001, HasScale = 0x0008, MoreComponents = 0x0020,
                      HasXYScale = 0x0040, HasTwoByTwo = 0x0080;
    // Component records follow the header: flags, glyph index, two arguments, then an optional
    // transform.
    qsizetype at = 10;
    for (;;) {
        const quint16 flags = U16(glyph, at);
        pending.push_back(U16(glyph, at + 2));
        // Four bytes of flags and index, then arguments of two bytes each as words or one byte
        // each; flags 0x0021 (words, more components) with no transform advance 8 bytes.
        at += 4 + ((flags & ArgsAreWords) ? 4 : 2);
        if (flags & HasScale)
            at += 2;
        else if (flags & HasXYScale)
            at += 4;
        else if (flags & HasTwoByTwo)
            at += 8;
        // Stopping at the end of the data keeps a truncated glyph from being read past its bytes.
        if (!(flags & MoreComponents) || at >= glyph.size())
            return;
    }
}

} // namespace

PdfTrueTypeFont::PdfTrueTypeFont(const QRawFont& font) : Font_(font) {
    // A missing table leaves Usable_ false, so the font is not used.
    for (const char* tag : {"head", "hhea", "hmtx", "maxp", "loca", "glyf"}) {
        if (Font_.fontTable(tag).isEmpty())
            return;
    }
    ReadMetrics();
    // Also zero when hmtx is too short for its metrics (see ReadMetrics).
    if (GlyphCount_ == 0)
        return;
    Usable_ = true;
    ReadKerning();
    // Sized by glyph count, so Use ignores out-of-range glyphs.
    Used_.assign(static_cast<std::size_t>(GlyphCount_), 0);
    // -2 marks not yet looked up; FindLigatureStarts then sets some entries to NotSimple, which
    // SimpleGlyph never overwrites.
    SimpleGlyphs_.assign(SimpleRangeEnd, -2);
    FindLigatureStarts();
}

void PdfTrueTypeFont::ReadMetrics() {
    const QByteArray head = Font_.fontTable("head");
    const QByteArray hhea = Font_.fontTable("hhea");
    const QByteArray hmtx = Font_.fontTable("hmtx");
    // unitsPerEm sits at head offset 18; the floor of 16 keeps 1000 / UnitsPerEm_ finite when the
    // field is zero or missing. A value of 2048 gives a scale of 0.48828125.
    UnitsPerEm_ = std::max<int>(U16(head, 18), 16);
    // numGlyphs, at maxp offset 4.
    GlyphCount_ = U16(Font_.fontTable("maxp"), 4);
    // numberOfHMetrics, at hhea offset 34, clamped so hmtx reads stop at the glyph count.
    const int metrics = std::min<int>(U16(hhea, 34), GlyphCount_);
    // Each long metric takes 4 bytes: an advance and a left side bearing.
    if (metrics == 0 || hmtx.size() < 4 * metrics) {
        GlyphCount_ = 0;
        return;
    }
    Advances_.resize(static_cast<std::size_t>(GlyphCount_));
    // Glyphs past the last long metric share its advance: with 3 metrics, glyph 7 reads the
    // advance at byte 8, that of glyph 2.
    for (int g = 0; g < GlyphCount_; ++g)
        Advances_[g] = U16(hmtx, 4 * std::min(g, metrics - 1));
}

// The kern table's horizontal pairs (format 0), the kerning that Qt applies to these fonts.
void PdfTrueTypeFont::ReadKerning() {
    KernsAsLeft_.assign(static_cast<std::size_t>(GlyphCount_), false);
    const QByteArray kern = Font_.fontTable("kern");
    // Only a table of version 0 is read; one whose first 16 bits are not zero is ignored, and
    // kerning stays empty.
    if (U16(kern, 0) != 0)
        return;
    const int tables = U16(kern, 2);
    qsizetype at = 4;
    // Each subtable header has 6 bytes: version, length and coverage.
    for (int t = 0; t < tables && at + 6 <= kern.size(); ++t) {
        const quint16 length = U16(kern, at + 2);
        const quint16 coverage = U16(kern, at + 4);
        // Accepts format 0 (high byte) with only the horizontal bit of the three low bits set:
        // coverage 0x0001 passes, 0x0005 (cross-stream) does not; bit 0x0008 is not checked.
        const bool horizontalPairs = (coverage & 0xFF07) == 0x0001;
        if (horizontalPairs) {
            const int pairs = U16(kern, at + 6);
            for (int p = 0; p < pairs; ++p) {
                // Pairs start after the 6-byte header and the 8 bytes of nPairs, searchRange,
                // entrySelector and rangeShift, each 6 bytes long.
                const qsizetype pair = at + 14 + 6 * qsizetype(p);
                if (pair + 6 > kern.size())
                    break;
                const quint16 left = U16(kern, pair);
                const quint16 right = U16(kern, pair + 2);
                // KernsAsLeft_ is indexed by the left glyph, so larger indexes are skipped; the
                // right glyph is not checked.
                if (left >= GlyphCount_)
                    continue;
                Kerning_[(std::uint32_t(left) << 16) | right] = I16(kern, pair + 4);
                KernsAsLeft_[left] = true;
            }
        }
        at += std::max<quint16>(length, 6);
    }
}

// Characters that start a ligature under Qt's default shaping ("fi" in some fonts) are left to
// Qt: what a run of them looks like depends on its neighbours.
void PdfTrueTypeFont::FindLigatureStarts() {
    // The same family and style laid out by Qt at 100 px: fewer glyphs than characters means a
    // ligature replaced them, so the first character is marked NotSimple; "fi" becoming one glyph
    // marks 'f'.
    QFont font;
    font.setFamily(Font_.familyName());
    font.setStyleName(Font_.styleName());
    font.setPixelSize(100);
    for (const char* pair : {"ff", "fi", "fl", "ft", "fj", "ffi", "ffl", "Th"}) {
        const QString text = QString::fromLatin1(pair);
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        qsizetype glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns())
            glyphs += run.glyphIndexes().size();
        if (glyphs != text.size())
            SimpleGlyphs_[text[0].unicode()] = NotSimple;
    }
}

int PdfTrueTypeFont::SimpleGlyph(char32_t character) {
    if (character >= SimpleRangeEnd || !IsSimpleCharacter(character))
        return NotSimple;
    int& glyph = SimpleGlyphs_[character];
    if (glyph == -2) {
        // The narrowing keeps the value because every character reaching here is below U+0530.
        const QChar unit(static_cast<char16_t>(character));
        quint32 index = 0;
        int count = 1;
        Font_.glyphIndexesForChars(&unit, 1, &index, &count);
        // Index 0 is the missing glyph, so a character the font lacks becomes NotSimple; either
        // result is cached.
        glyph = index != 0 && index < Advances_.size() ? static_cast<int>(index) : NotSimple;
    }
    return glyph;
}

int PdfTrueTypeFont::Advance(std::uint32_t glyph) const {
    return glyph < Advances_.size() ? Advances_[glyph] : 0;
}

int PdfTrueTypeFont::Kerning(std::uint32_t left, std::uint32_t right) const {
    // The per-glyph flag skips the hash lookup for glyphs that start no pair.
    if (left >= KernsAsLeft_.size() || !KernsAsLeft_[left])
        return 0;
    const auto found = Kerning_.find((left << 16) | right);
    return found == Kerning_.end() ? 0 : found->second;
}

int PdfTrueTypeFont::ObjectNumber(PdfObjectWriter& pdf) {
    // Reserved once, on the first page that names the font; IsReferenced reports whether that
    // happened.
    if (Object_ == 0)
        Object_ = pdf.Reserve();
    return Object_;
}

void PdfTrueTypeFont::WriteObjects(PdfObjectWriter& pdf, int index) {
    const int descendant = pdf.Reserve();
    const int descriptor = pdf.Reserve();
    const int program = pdf.Reserve();
    const int toUnicode = pdf.Reserve();
    const QByteArray name = PostScriptName(index);
    // Converts font units to PDF's glyph space of 1000 units per em.
    const double scale = 1000.0 / UnitsPerEm_;
    const QByteArray head = Font_.fontTable("head");
    const QByteArray hhea = Font_.fontTable("hhea");

    QByteArray type0 = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                       " /Encoding /Identity-H /DescendantFonts [";
    PdfObjectWriter::AppendInteger(type0, descendant);
    type0 += " 0 R] /ToUnicode ";
    PdfObjectWriter::AppendInteger(type0, toUnicode);
    type0 += " 0 R >>";
    pdf.Object(Object_, type0);

    QByteArray cid = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                     " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                     " /FontDescriptor ";
    PdfObjectWriter::AppendInteger(cid, descriptor);
    cid += " 0 R /CIDToGIDMap /Identity /W " + Widths() + " >>";
    pdf.Object(descendant, cid);

    // FontBBox is head's xMin, yMin, xMax and yMax at offsets 36..42; CapHeight repeats the hhea
    // ascender.
    QByteArray desc = "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [";
    for (const qsizetype at : {36, 38, 40, 42}) {
        PdfObjectWriter::AppendNumber(desc, I16(head, at) * scale);
        desc += at == 42 ? "]" : " ";
    }
    desc += " /ItalicAngle 0 /Ascent ";
    PdfObjectWriter::AppendNumber(desc, I16(hhea, 4) * scale);
    desc += " /Descent ";
    PdfObjectWriter::AppendNumber(desc, I16(hhea, 6) * scale);
    desc += " /CapHeight ";
    PdfObjectWriter::AppendNumber(desc, I16(hhea, 4) * scale);
    desc += " /StemV 80 /FontFile2 ";
    PdfObjectWriter::AppendInteger(desc, program);
    desc += " 0 R >>";
    pdf.Object(descriptor, desc);

    const QByteArray subset = Subset();
    // Length1 gives the font program's own size, as FontFile2 streams need.
    QByteArray length1 = " /Length1 ";
    PdfObjectWriter::AppendInteger(length1, subset.size());
    pdf.Stream(program, length1, subset, true);
    pdf.Stream(toUnicode, {}, ToUnicode(), true);
}

// A subset tag of six capitals, different for each font of the document, and the font's name.
QByteArray PdfTrueTypeFont::PostScriptName(int index) const {
    // The index in base 26 over six letters: 0 gives AAAAAA, 27 gives AAAABB.
    QByteArray tag(6, 'A');
    for (int i = 5, n = index; i >= 0; --i, n /= 26)
        tag[i] = static_cast<char>('A' + n % 26);
    // Name ID 6 is the PostScript name; only letters, digits and hyphens are kept, so it needs no
    // escaping as a PDF name.
    QByteArray name = NameRecord(6).toLatin1();
    if (name.isEmpty())
        name = (Font_.familyName() + Font_.styleName()).toLatin1();
    name.removeIf([](char c) {
        return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-');
    });
    return tag + '+' + (name.isEmpty() ? QByteArray("Font") : name);
}

// A string of the name table, from its Windows Unicode record (or else its Macintosh Roman one).
QString PdfTrueTypeFont::NameRecord(int nameId) const {
    // The header holds the record count at offset 2 and the string storage offset at 4; 12-byte
    // records start at 6, with platform, nameID, length and offset at 0, 6, 8 and 10.
    const QByteArray table = Font_.fontTable("name");
    const int count = U16(table, 2);
    const qsizetype strings = U16(table, 4);
    QString fallback;
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + 12 * qsizetype(i);
        if (U16(table, record + 6) != nameId)
            continue;
        const int platform = U16(table, record);
        const qsizetype length = U16(table, record + 8);
        const qsizetype at = strings + U16(table, record + 10);
        if (at + length > table.size())
            continue;
        // The first Windows record (UTF-16BE) is returned at once; Macintosh ones are read as
        // Latin-1, and the last one found is kept as fallback.
        if (platform == 3) {
            QString name;
            for (qsizetype c = 0; c + 1 < length; c += 2)
                name += QChar(U16(table, at + c));
            return name;
        }
        if (platform == 1)
            fallback = QString::fromLatin1(table.mid(at, length));
    }
    return fallback;
}

char32_t PdfTrueTypeFont::CharacterOfLigature(std::uint32_t glyph) const {
    // Looks up each of the seven presentation forms U+FB00..U+FB06 and compares its glyph with the
    // one given.
    for (char16_t c = 0xFB00; c <= 0xFB06; ++c) {
        const QChar unit(c);
        quint32 index = 0;
        int count = 1;
        Font_.glyphIndexesForChars(&unit, 1, &index, &count);
        if (index == glyph)
            return c;
    }
    return 0xFFFD;
}

// The W array as runs of consecutive used glyphs, glyph 0 always included: with glyphs 5 and 6
// used it reads "[0 [w0 ] 5 [w5 w6 ] ]".
QByteArray PdfTrueTypeFont::Widths() const {
    QByteArray widths = "[";
    const double scale = 1000.0 / UnitsPerEm_;
    for (int g = 0; g < GlyphCount_;) {
        if (Used_[g] == 0 && g != 0) {
            ++g;
            continue;
        }
        PdfObjectWriter::AppendInteger(widths, g);
        widths += " [";
        for (; g < GlyphCount_ && (Used_[g] != 0 || g == 0); ++g) {
            PdfObjectWriter::AppendNumber(widths, Advances_[g] * scale);
            widths += ' ';
        }
        widths += "] ";
    }
    widths += ']';
    return widths;
}

QByteArray PdfTrueTypeFont::ToUnicode() const {
    QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<int> glyphs;
    // Glyph 0 gets no entry; entries go out in blocks of at most 100, the limit of one bfchar
    // section.
    for (int g = 1; g < GlyphCount_; ++g) {
        if (Used_[g] != 0)
            glyphs.push_back(g);
    }
    char entry[64];
    for (std::size_t start = 0; start < glyphs.size(); start += 100) {
        const std::size_t end = std::min(glyphs.size(), start + 100);
        std::snprintf(entry, sizeof entry, "%zu beginbfchar\n", end - start);
        map += entry;
        for (std::size_t i = start; i < end; ++i) {
            const char32_t c = Used_[glyphs[i]];
            // Beyond U+FFFF as a UTF-16 surrogate pair: U+1F600 becomes <D83DDE00>.
            if (c >= 0x10000) {
                const unsigned high = 0xD800 + ((c - 0x10000) >> 10);
                const unsigned low = 0xDC00 + ((c - 0x10000) & 0x3FF);
                std::snprintf(entry, sizeof entry, "<%04X> <%04X%04X>\n", glyphs[i], high, low);
            } else {
                std::snprintf(entry, sizeof entry, "<%04X> <%04X>\n", glyphs[i], unsigned(c));
            }
            map += entry;
        }
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return map;
}

// The font program with only the outlines of the glyphs used (and of what they are built from);
// the others stay as empty glyphs, so glyph indexes keep their meaning.
QByteArray PdfTrueTypeFont::Subset() const {
    const QByteArray loca = Font_.fontTable("loca");
    const QByteArray glyf = Font_.fontTable("glyf");
    QByteArray head = Font_.fontTable("head");
    // indexToLocFormat at head offset 50: 0 means short offsets stored halved, otherwise 32-bit.
    const bool longOffsets = I16(head, 50) != 0;
    const auto offset = [&](int g) -> qsizetype {
        return longOffsets ? U32(loca, 4 * g) : 2 * qsizetype(U16(loca, 2 * g));
    };
    const auto outline = [&](int g) {
        const qsizetype from = offset(g);
        const qsizetype to = offset(g + 1);
        // An empty glyph (equal offsets) or offsets beyond glyf give an empty outline.
        return from < to && to <= glyf.size() ? glyf.mid(from, to - from) : QByteArray();
    };

    std::vector<bool> keep(static_cast<std::size_t>(GlyphCount_), false);
    // Glyph 0 is always kept; keep stops revisits, so shared or cyclic components end the loop.
    std::vector<std::uint32_t> pending{0};
    for (int g = 0; g < GlyphCount_; ++g) {
        if (Used_[g] != 0)
            pending.push_back(static_cast<std::uint32_t>(g));
    }
    while (!pending.empty()) {
        const std::uint32_t g = pending.back();
        pending.pop_back();
        if (g >= keep.size() || keep[g])
            continue;
        keep[g] = true;
        AddComponents(outline(static_cast<int>(g)), pending);
    }

    QByteArray newGlyf;
    QByteArray newLoca;
    for (int g = 0; g < GlyphCount_; ++g) {
        // Every glyph gets an entry, unkept ones with zero length, so indexes keep their meaning;
        // the new loca is always long, hence the head field is set to 1 below.
        PutU32(newLoca, static_cast<quint32>(newGlyf.size()));
        if (keep[g]) {
            newGlyf += outline(g);
            // Pads each outline to 4 bytes.
            while (newGlyf.size() % 4 != 0)
                newGlyf += '\0';
        }
    }
    PutU32(newLoca, static_cast<quint32>(newGlyf.size()));
    qToBigEndian<qint16>(1, head.data() + 50); // long loca offsets
    // The adjustment must be zero while the head and file checksums are summed.
    qToBigEndian<quint32>(0, head.data() + 8); // checkSumAdjustment, set below

    // Only the tables needed to draw glyphs by index are copied; cmap, name and kern are not.
    std::map<QByteArray, QByteArray> tables; // sorted by tag, as the directory must be
    for (const char* tag : {"cvt ", "fpgm", "hhea", "hmtx", "maxp", "prep"}) {
        QByteArray table = Font_.fontTable(tag);
        if (!table.isEmpty())
            tables[tag] = std::move(table);
    }
    tables["head"] = head;
    tables["glyf"] = newGlyf;
    tables["loca"] = newLoca;

    // Directory search fields: 9 tables give a largest power of 2 of 8, searchRange 128,
    // entrySelector 3 and rangeShift 16.
    const auto count = static_cast<quint16>(tables.size());
    quint16 power = 1;
    quint16 selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    QByteArray font;
    PutU32(font, 0x00010000);
    PutU16(font, count);
    PutU16(font, static_cast<quint16>(power * 16));
    PutU16(font, selector);
    PutU16(font, static_cast<quint16>(count * 16 - power * 16));
    // Table data starts after the 12-byte header and 16 bytes per directory entry; each offset
    // advances by the length rounded up to 4, matching the padding below.
    quint32 at = 12 + 16 * quint32(count);
    qsizetype headAt = 0;
    for (const auto& [tag, table] : tables) {
        font += tag;
        PutU32(font, TableChecksum(table));
        PutU32(font, at);
        PutU32(font, static_cast<quint32>(table.size()));
        if (tag == "head")
            headAt = at;
        at += (static_cast<quint32>(table.size()) + 3) & ~3u;
    }
    for (const auto& [tag, table] : tables) {
        font += table;
        while (font.size() % 4 != 0)
            font += '\0';
    }
    // checkSumAdjustment is 0xB1B0AFBA minus the whole file's checksum, taken while the field was
    // zero.
    qToBigEndian<quint32>(0xB1B0AFBA - TableChecksum(font), font.data() + headAt + 8);
    return font;
}
