/*
 * Embeds a QRawFont in a PDF as a Type0 font with Identity-H encoding. The constructor rebuilds an
 * OpenType file from the font's tables and opens it with HarfBuzz; Problem_ records why the font
 * cannot be embedded. Shape turns text runs into glyphs, and Use or UseWithoutText marks each
 * drawn glyph and the text it stands for. ObjectNumber reserves the font's object for pages to
 * refer to. WriteObjects then fills that object and writes the descendant CID font, the
 * descriptor, the subset program and the ToUnicode map, all keyed by one code per glyph.
 */
#include "PdfEmbeddedFont.h"

#include "PdfObjectWriter.h"

#include <QtEndian>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

namespace {

// The tables that shaping, metrics and embedding read; Qt hands out tables, not the file.
constexpr const char* TableTags[] = {"BASE", "CFF ", "CFF2", "GDEF", "GPOS", "GSUB", "HVAR", "MVAR",
                                     "OS/2", "STAT", "VORG", "VVAR", "avar", "cmap", "cvt ", "fpgm",
                                     "fvar", "gasp", "glyf", "gvar", "head", "hhea", "hmtx", "kern",
                                     "loca", "maxp", "name", "post", "prep", "vhea", "vmtx"};

// Tables a PDF reader never looks at in an embedded program.
constexpr const char* DroppedTags[] = {"BASE", "GDEF", "GPOS", "GSUB", "JSTF", "MATH", "STAT",
                                       "kern", "morx", "kerx", "trak", "feat", "DSIG"};

// Exactly four characters are read, so each name must have four, padded with spaces as in "CFF ".
hb_tag_t Tag(const char* name) {
    return HB_TAG(name[0], name[1], name[2], name[3]);
}

// OpenType fields are big-endian, unlike the page file's little-endian numbers.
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

// The font's tables as one OpenType file (its directory, then each table on four bytes), which
// HarfBuzz and FreeType read as they would the font file.
QByteArray FileOf(const QRawFont& font) {
    std::map<QByteArray, QByteArray> tables; // sorted by tag, as the directory must be
    for (const char* tag : TableTags) {
        QByteArray table = font.fontTable(tag);
        if (!table.isEmpty())
            tables.emplace(tag, std::move(table));
    }
    if (tables.empty())
        return {};
    const auto count = static_cast<quint16>(tables.size());
    // power becomes the largest power of two not above count, and selector its base-2 logarithm.
    // For example, 13 tables give power 8, selector 3, a search range of 128 and a range shift of
    // 208 − 128 = 80.
    quint16 power = 1;
    quint16 selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    QByteArray file;
    // The version field is chosen by whether the outlines come from a CFF table.
    PutU32(file, tables.count("CFF ") || tables.count("CFF2") ? 0x4F54544F : 0x00010000);
    PutU16(file, count);
    PutU16(file, static_cast<quint16>(power * 16));
    PutU16(file, selector);
    PutU16(file, static_cast<quint16>(count * 16 - power * 16));
    // Table data starts after the 12-byte header and one 16-byte directory entry per table. Each
    // offset advances by the table's size rounded up to four, so a 13-byte table moves it by 16.
    quint32 at = 12 + 16 * quint32(count);
    for (const auto& [tag, table] : tables) {
        file += tag;
        PutU32(file, 0); // checksums: nothing that reads this file checks them
        PutU32(file, at);
        PutU32(file, static_cast<quint32>(table.size()));
        at += (static_cast<quint32>(table.size()) + 3) & ~3u;
    }
    for (const auto& [tag, table] : tables) {
        file += table;
        // Pads each table to match the offsets above: (4 − 13 % 4) % 4 = 3 bytes for a 13-byte
        // table, and none for a multiple of four.
        file.append((4 - table.size() % 4) % 4, '\0');
    }
    return file;
}

bool HasTable(hb_face_t* face, const char* tag) {
    // An absent table comes back as an empty blob, so a length of 0 means the table is missing.
    hb_blob_t* blob = hb_face_reference_table(face, Tag(tag));
    const bool has = hb_blob_get_length(blob) > 0;
    hb_blob_destroy(blob);
    return has;
}

void AppendHex(QByteArray& out, unsigned value, int digits) {
    char hex[16];
    // %0*X takes the width from digits, so 65 with 4 digits becomes 0041.
    std::snprintf(hex, sizeof hex, "%0*X", digits, value);
    out += hex;
}

// Text as UTF-16 code units in hexadecimal, as a ToUnicode map gives it.
void AppendUtf16(QByteArray& out, const std::u16string& text) {
    for (const char16_t unit : text)
        AppendHex(out, unit, 4);
}

// What the ToUnicode map can say of text: control characters as spaces (Qt draws them as
// such), halves of no pair as U+FFFD.
bool IsMappable(QStringView text) {
    // Any control character or surrogate, even a correctly paired one, sends the text through
    // Mappable, which returns a paired surrogate unchanged.
    for (const QChar unit : text) {
        if (unit.unicode() < 0x20 || unit.isSurrogate())
            return false;
    }
    return true;
}

std::u16string Mappable(QStringView text) {
    std::u16string out(text.utf16(), static_cast<std::size_t>(text.size()));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char16_t unit = out[i];
        // A surrogate is kept only if it pairs with its neighbour; a lone high surrogate at the
        // end, for example, becomes U+FFFD.
        const bool paired =
            (QChar::isHighSurrogate(unit) && i + 1 < out.size() &&
             QChar::isLowSurrogate(out[i + 1])) ||
            (QChar::isLowSurrogate(unit) && i > 0 && QChar::isHighSurrogate(out[i - 1]));
        if (unit < 0x20)
            out[i] = u' ';
        else if (QChar::isSurrogate(unit) && !paired)
            out[i] = 0xFFFD;
    }
    return out;
}

} // namespace

PdfEmbeddedFont::PdfEmbeddedFont(const QRawFont& font) : Font_(font) {
    Open();
}

PdfEmbeddedFont::~PdfEmbeddedFont() {
    hb_buffer_destroy(Buffer_);
    hb_font_destroy(HbFont_);
    hb_face_destroy(Face_);
    hb_blob_destroy(Blob_);
}

void PdfEmbeddedFont::Open() {
    // Blob_ reads File_'s bytes in place without a copy, so File_ must stay unchanged while Blob_
    // lives. As a member, File_ is destroyed only after the destructor has released the blob.
    File_ = FileOf(Font_);
    Blob_ = hb_blob_create(File_.constData(), static_cast<unsigned>(File_.size()),
                           HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    Face_ = hb_face_create(Blob_, 0);
    HbFont_ = hb_font_create(Face_);
    Buffer_ = hb_buffer_create();
    GlyphCount_ = hb_face_get_glyph_count(Face_);
    UnitsPerEm_ = static_cast<int>(hb_face_get_upem(Face_));
    IsCff_ = HasTable(Face_, "CFF ") || HasTable(Face_, "CFF2");
    const QString name = Font_.familyName() + ' ' + Font_.styleName();
    if (File_.isEmpty() || GlyphCount_ == 0 || !HasTable(Face_, "hmtx") ||
        !HasTable(Face_, "cmap")) {
        Problem_ =
            QStringLiteral("the font \"%1\" cannot be embedded: it is no OpenType font").arg(name);
        return;
    }
    if (!IsCff_ && !(HasTable(Face_, "glyf") && HasTable(Face_, "loca"))) {
        Problem_ =
            QStringLiteral("the font \"%1\" cannot be embedded: it has no outlines").arg(name);
        return;
    }
    // A scale equal to the units per em gives advances and offsets in font units; WriteObjects
    // later scales them by 1000 / UnitsPerEm_.
    hb_font_set_scale(HbFont_, UnitsPerEm_, UnitsPerEm_);
    // Per-glyph state is sized only for an embeddable font. A width of -1 means not yet measured,
    // and an empty text means none has been recorded.
    Used_.assign(GlyphCount_, false);
    Widths_.assign(GlyphCount_, -1);
    Texts_.assign(GlyphCount_, {});
    if (IsCff_)
        ReadCharacterIdentifiers();
}

// A CID-keyed CFF program names its glyphs by CID, which need not be the glyph index.
void PdfEmbeddedFont::ReadCharacterIdentifiers() {
    FT_Library library = nullptr;
    // FreeType is started only for this lookup and shut down on every path out.
    if (FT_Init_FreeType(&library) != 0) {
        Problem_ = QStringLiteral("FreeType cannot start");
        return;
    }
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(File_.constData()),
                           static_cast<FT_Long>(File_.size()), 0, &face) != 0) {
        Problem_ = QStringLiteral("the font \"%1\" cannot be read")
                       .arg(Font_.familyName() + ' ' + Font_.styleName());
        FT_Done_FreeType(library);
        return;
    }
    FT_Bool keyed = 0;
    // Only an internally CID-keyed CFF program gets a code table; otherwise Codes_ stays empty and
    // Code uses the glyph index.
    if (FT_Get_CID_Is_Internally_CID_Keyed(face, &keyed) == 0 && keyed) {
        Codes_.resize(GlyphCount_);
        bool identity = true;
        for (FT_UInt glyph = 0; glyph < GlyphCount_; ++glyph) {
            FT_UInt cid = glyph;
            FT_Get_CID_From_Glyph_Index(face, glyph, &cid);
            Codes_[glyph] = static_cast<std::uint16_t>(cid);
            identity = identity && cid == glyph;
        }
        // An identity mapping is dropped, so Code returns the index directly, as it does for other
        // fonts.
        if (identity)
            Codes_.clear();
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

bool PdfEmbeddedFont::Shape(QStringView text, qsizetype from, qsizetype length, hb_script_t script,
                            std::vector<Glyph>& out) {
    // A font with a Problem_ returns false, just as a run with a missing glyph does.
    if (!Problem_.isEmpty())
        return false;
    hb_buffer_clear_contents(Buffer_);
    // The whole text is given as context but only from..from+length is shaped, so glyphs at the
    // run's edges see their neighbours. Each cluster is therefore an index into text.
    hb_buffer_add_utf16(Buffer_, reinterpret_cast<const std::uint16_t*>(text.utf16()),
                        static_cast<int>(text.size()), static_cast<unsigned>(from),
                        static_cast<int>(length));
    hb_buffer_set_script(Buffer_, script);
    // The direction is forced to left-to-right; guessing then fills only the properties still
    // unset.
    hb_buffer_set_direction(Buffer_, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(Buffer_);
    hb_shape(HbFont_, Buffer_, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(Buffer_, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(Buffer_, &count);
    out.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        // Glyph 0 is the font's missing glyph, and a single one fails the whole run.
        if (infos[i].codepoint == 0)
            return false;
        out.push_back({infos[i].codepoint, infos[i].cluster, positions[i].x_advance,
                       positions[i].x_offset, positions[i].y_offset});
    }
    return true;
}

int PdfEmbeddedFont::Width(std::uint32_t glyph) {
    // A glyph beyond the cache is measured on each call.
    if (glyph >= Widths_.size())
        return hb_font_get_glyph_h_advance(HbFont_, glyph);
    int& width = Widths_[glyph];
    if (width < 0)
        width = hb_font_get_glyph_h_advance(HbFont_, glyph);
    return width;
}

std::uint16_t PdfEmbeddedFont::Code(std::uint32_t glyph) const {
    // Without a CID table the code is the glyph index, which a TrueType descendant maps back
    // through /CIDToGIDMap /Identity.
    return glyph < Codes_.size() ? Codes_[glyph] : static_cast<std::uint16_t>(glyph);
}

bool PdfEmbeddedFont::Use(std::uint32_t glyph, QStringView text) {
    // A glyph outside the font is accepted and nothing is recorded for it.
    if (glyph >= GlyphCount_)
        return true;
    Used_[glyph] = true;
    std::u16string& known = Texts_[glyph];
    // The first text given for a glyph wins; the call returns false when later text differs, since
    // one code maps to only one text.
    if (!IsMappable(text)) {
        const std::u16string mappable = Mappable(text);
        if (known.empty())
            known = mappable;
        return known == mappable;
    }
    const std::u16string_view wanted(text.utf16(), static_cast<std::size_t>(text.size()));
    if (known.empty())
        known = wanted;
    return known == wanted;
}

// Marks the glyph for the subset and the widths without a ToUnicode entry.
void PdfEmbeddedFont::UseWithoutText(std::uint32_t glyph) {
    if (glyph < GlyphCount_)
        Used_[glyph] = true;
}

int PdfEmbeddedFont::ObjectNumber(PdfObjectWriter& pdf) {
    // The number is reserved on the first request, so every page's reference and WriteObjects
    // share one number.
    if (Object_ == 0)
        Object_ = pdf.Reserve();
    return Object_;
}

QString PdfEmbeddedFont::WriteObjects(PdfObjectWriter& pdf, int index) {
    // The subset is made first, so a failure returns before any object is reserved or written.
    const QByteArray program = Subset();
    if (program.isEmpty())
        return QStringLiteral("the font \"%1\" cannot be subset")
            .arg(Font_.familyName() + ' ' + Font_.styleName());
    const int descendant = pdf.Reserve();
    const int descriptor = pdf.Reserve();
    const int programObject = pdf.Reserve();
    const int toUnicode = pdf.Reserve();
    const QByteArray name = PostScriptName(index);
    // PDF glyph space has 1000 units per em, so a 2048-unit font scales by 1000/2048 ≈ 0.488.
    const double scale = 1000.0 / UnitsPerEm_;

    QByteArray type0 = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                       " /Encoding /Identity-H /DescendantFonts [";
    PdfObjectWriter::AppendInteger(type0, descendant);
    type0 += " 0 R] /ToUnicode ";
    PdfObjectWriter::AppendInteger(type0, toUnicode);
    type0 += " 0 R >>";
    pdf.Object(Object_, type0);

    QByteArray cid = "<< /Type /Font /Subtype ";
    cid += IsCff_ ? "/CIDFontType0" : "/CIDFontType2";
    cid += " /BaseFont /" + name +
           " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
           " /FontDescriptor ";
    PdfObjectWriter::AppendInteger(cid, descriptor);
    cid += " 0 R";
    // TrueType glyphs are addressed by index, so the identity map applies; a CFF program finds its
    // glyphs by CID itself.
    if (!IsCff_)
        cid += " /CIDToGIDMap /Identity";
    cid += " /W " + Widths() + " >>";
    pdf.Object(descendant, cid);

    hb_font_extents_t extents{};
    hb_font_get_h_extents(HbFont_, &extents);
    hb_position_t capHeight = extents.ascender;
    hb_ot_metrics_get_position(HbFont_, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight);
    hb_blob_t* head = hb_face_reference_table(Face_, HB_TAG('h', 'e', 'a', 'd'));
    unsigned headSize = 0;
    const char* headData = hb_blob_get_data(head, &headSize);
    QByteArray desc = "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [";
    // Four signed 16-bit values at these offsets of the head table form the FontBBox. A table too
    // short for one of them gives 0 in its place.
    for (const unsigned at : {36u, 38u, 40u, 42u}) {
        const qint16 value = at + 2 <= headSize ? qFromBigEndian<qint16>(headData + at) : 0;
        PdfObjectWriter::AppendNumber(desc, value * scale);
        desc += at == 42 ? "]" : " ";
    }
    hb_blob_destroy(head);
    desc += " /ItalicAngle 0 /Ascent ";
    PdfObjectWriter::AppendNumber(desc, extents.ascender * scale);
    desc += " /Descent ";
    PdfObjectWriter::AppendNumber(desc, extents.descender * scale);
    desc += " /CapHeight ";
    PdfObjectWriter::AppendNumber(desc, capHeight * scale);
    desc += IsCff_ ? " /StemV 80 /FontFile3 " : " /StemV 80 /FontFile2 ";
    PdfObjectWriter::AppendInteger(desc, programObject);
    desc += " 0 R >>";
    pdf.Object(descriptor, desc);

    if (IsCff_) {
        // A CFF program is embedded as a whole OpenType file under FontFile3. A TrueType program
        // goes under FontFile2 and needs its length as /Length1.
        pdf.Stream(programObject, " /Subtype /OpenType", program, true);
    } else {
        QByteArray length1 = " /Length1 ";
        PdfObjectWriter::AppendInteger(length1, program.size());
        pdf.Stream(programObject, length1, program, true);
    }
    pdf.Stream(toUnicode, {}, ToUnicode(), true);
    return {};
}

// A subset tag of six capitals, different for each font of the document, and the font's name.
QByteArray PdfEmbeddedFont::PostScriptName(int index) const {
    // The index is written in base 26 with A as zero and the least significant letter last. Index
    // 27 gives AAAABB, and tags are distinct for indexes below 26^6.
    QByteArray tag(6, 'A');
    for (int i = 5, n = index; i >= 0; --i, n /= 26)
        tag[i] = static_cast<char>('A' + n % 26);
    char buffer[128] = {};
    unsigned size = sizeof buffer;
    // The buffer starts zeroed, so name is empty when the font lacks this entry; the family and
    // style are then used instead.
    hb_ot_name_get_utf8(Face_, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, buffer);
    QByteArray name(buffer);
    if (name.isEmpty())
        name = (Font_.familyName() + Font_.styleName()).toLatin1();
    // Only letters, digits and hyphens remain, so the name needs no escaping. Family "My Sans"
    // with style "Bold" gives MySansBold.
    name.removeIf([](char c) {
        return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-');
    });
    return tag + '+' + (name.isEmpty() ? QByteArray("Font") : name);
}

// The widths of glyph 0 and of the glyphs used, by code, in thousandths of the text size.
QByteArray PdfEmbeddedFont::Widths() const {
    std::vector<std::pair<std::uint16_t, std::uint32_t>> byCode; // code, glyph
    for (std::uint32_t g = 0; g < GlyphCount_; ++g) {
        // Glyph 0 is always listed, as the subset always keeps it.
        if (Used_[g] || g == 0)
            byCode.emplace_back(Code(g), g);
    }
    // Sorting by code lets consecutive codes share one width array.
    std::sort(byCode.begin(), byCode.end());
    QByteArray widths = "[";
    const double scale = 1000.0 / UnitsPerEm_;
    for (std::size_t i = 0; i < byCode.size();) {
        PdfObjectWriter::AppendInteger(widths, byCode[i].first);
        widths += " [";
        std::size_t j = i;
        // Each entry is a start code followed by the widths of consecutive codes; codes 3, 4, 5
        // and 9 give "3 [w3 w4 w5 ] 9 [w9 ]".
        do {
            PdfObjectWriter::AppendNumber(
                widths, hb_font_get_glyph_h_advance(HbFont_, byCode[j].second) * scale);
            widths += ' ';
            ++j;
        } while (j < byCode.size() && byCode[j].first == byCode[j - 1].first + 1);
        widths += "] ";
        i = j;
    }
    widths += ']';
    return widths;
}

QByteArray PdfEmbeddedFont::ToUnicode() const {
    QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<std::uint16_t, std::uint32_t>> byCode;
    for (std::uint32_t g = 0; g < GlyphCount_; ++g) {
        // Only glyphs that Use gave text appear, so glyphs from UseWithoutText stay out of the
        // map.
        if (!Texts_[g].empty())
            byCode.emplace_back(Code(g), g);
    }
    std::sort(byCode.begin(), byCode.end());
    // Entries are written in blocks of at most 100, the most one beginbfchar section may hold.
    for (std::size_t start = 0; start < byCode.size(); start += 100) {
        const std::size_t end = std::min(byCode.size(), start + 100);
        PdfObjectWriter::AppendInteger(map, static_cast<long long>(end - start));
        map += " beginbfchar\n";
        for (std::size_t i = start; i < end; ++i) {
            map += '<';
            AppendHex(map, byCode[i].first, 4);
            map += "> <";
            AppendUtf16(map, Texts_[byCode[i].second]);
            map += ">\n";
        }
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return map;
}

// The program with the outlines of glyph 0 and of the glyphs used (and of what they are built
// from); the others stay as empty glyphs, so that indexes and CIDs keep their meaning. The
// characters the glyphs stand for keep their cmap entries, which font checkers expect.
QByteArray PdfEmbeddedFont::Subset() const {
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        return {};
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    hb_set_add(glyphs, 0);
    hb_set_t* characters = hb_subset_input_unicode_set(input);
    for (std::uint32_t g = 0; g < GlyphCount_; ++g) {
        if (!Used_[g])
            continue;
        hb_set_add(glyphs, g);
        const QString text = QString::fromUtf16(Texts_[g].data(), qsizetype(Texts_[g].size()));
        // A cmap entry is kept only for a glyph that stands for a single character, either one
        // code unit or a surrogate pair; texts of several characters add none.
        if (text.size() == 1 || (text.size() == 2 && text[0].isHighSurrogate()))
            hb_set_add(characters, text.toUcs4().front());
    }
    hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : DroppedTags)
        hb_set_add(dropped, Tag(tag));
    // Retaining glyph indexes keeps the codes in W and ToUnicode, and any drawn with them, naming
    // the same glyphs.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_face_t* subset = hb_subset_or_fail(Face_, input);
    hb_subset_input_destroy(input);
    if (!subset)
        return {};
    hb_blob_t* blob = hb_face_reference_blob(subset);
    unsigned size = 0;
    const char* data = hb_blob_get_data(blob, &size);
    // The data is copied into program before the subset face and blob are released.
    QByteArray program(data, static_cast<qsizetype>(size));
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    return program;
}
