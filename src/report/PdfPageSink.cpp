#include "PdfPageSink.h"

#include "LayoutUnits.h"
#include "PdfEmbeddedFont.h"
#include "PdfObjectWriter.h"
#include "RepaintedFillFilter.h"
#include "ReportPage.h"
#include "Wtf8.h"

#include <QDir>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageSize>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Qt's PDF writer lays out at 1200 dpi and maps its pixels to points: the text positions and
// font sizes here are Qt's.
constexpr int PdfDpi = 1200;
constexpr double PointsPerDot = 72.0 / PdfDpi;
constexpr double DotsPerTenth = PdfDpi / LayoutUnits::TenthsPerInch;

// A font file as the fonts of the document tell them apart.
QString FaceOf(const QRawFont& raw) {
    return raw.familyName() + '\n' + raw.styleName();
}

QString Message(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
}

// A4 in points as Qt rounds it, in the page's orientation.
QSize SheetPoints(const ReportPage& page) {
    const QSize a4 = QPageSize(QPageSize::A4).sizePoints();
    return page.PaperSize.width() > page.PaperSize.height() ? a4.transposed() : a4;
}

bool IsAsciiLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The code point at i, or the unit itself when it is half of no pair.
char32_t CodePointAt(const QString& text, qsizetype i) {
    const QChar unit = text[i];
    if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text[i + 1]);
    return unit.unicode();
}

// Characters that Qt lays out in ways of its own (control characters, which it turns into
// spaces or tab stops, invisible formatting characters, half surrogate pairs, directional
// text): a run with one of them is laid out by Qt.
bool IsPlainCharacter(char32_t c) {
    if (c < 0x80)
        return c >= 0x20 && c != 0x7F;
    if (c < 0xA0 || c == 0xAD || (c >= 0xD800 && c < 0xE000) || c == 0xFEFF || c > 0x10FFFF)
        return false;
    if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
        (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) ||
        (c >= 0xE0000 && c <= 0xE0FFF))
        return false;
    const hb_direction_t direction =
        hb_script_get_horizontal_direction(hb_unicode_script(hb_unicode_funcs_get_default(), c));
    return direction != HB_DIRECTION_RTL;
}

// Text as a PDF text string in hexadecimal: UTF-16BE after a byte-order mark, control
// characters as spaces and halves of no pair as U+FFFD.
void AppendTextString(QByteArray& out, QStringView text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    out += "<FEFF";
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t unit = text[i].unicode();
        const bool paired =
            (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ||
            (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate());
        if (unit < 0x20)
            unit = u' ';
        else if (text[i].isSurrogate() && !paired)
            unit = 0xFFFD;
        for (const int shift : {12, 8, 4, 0})
            out += Hex[(unit >> shift) & 0xF];
    }
    out += '>';
}

} // namespace

// A report font as this PDF draws it.
struct PdfPageSink::FontUse {
    // A run's text as the primary font shapes it, kept for the next run of the same text:
    // names and figures recur all through a listing.
    struct ShapedRun {
        QString Text;
        std::vector<PdfEmbeddedFont::Glyph> Glyphs; // none when the font cannot draw it alone
        long long Advance = 0;                      // font units
        // What drawing it wrote after moving to its start, once its glyphs are all in the
        // ToUnicode map with its text (they stay so): the next draw writes the same.
        QByteArray Written;
    };
    struct ByteHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const {
            return std::hash<std::string_view>()(bytes);
        }
    };
    // Memory is bounded: a long run is not kept, and all are dropped when they hold too much.
    static constexpr std::size_t LongestKept = 256;                // bytes of UTF-8
    static constexpr std::size_t BytesKept = std::size_t(4) << 20; // text and glyphs

    QFont DeviceFont;                // resolved at the PDF's resolution, for Qt's layout
    PdfEmbeddedFont* Font = nullptr; // the primary font file; null when it cannot be embedded
    int Resource = 0;                // "/F<n>"
    double PixelSize = 0;            // at 1200 dpi, whole pixels as Qt takes them
    double Ascent = 0;               // in dots at 1200 dpi
    std::unordered_map<std::string, ShapedRun, ByteHash, std::equal_to<>> ShapedRuns; // by UTF-8
    std::size_t ShapedBytes = 0;
    ShapedRun LongRun; // the last run too long to keep
};

// Builds one page's content stream. User space is the PDF's (points, y upwards); a text object
// is open while texts follow one another and closed for a fill.
class PdfPageSink::PageContent {
public:
    PageContent(PdfPageSink& sink, const ReportPage& page, QByteArray& out)
        : Sink_(sink), Page_(page), Out_(out), Height_(SheetPoints(page).height()),
          Uses_(page.Fonts.size(), nullptr) {}

    void Draw() {
        ReportPage::ItemReader reader(Page_);
        ReportPage::ItemView item;
        while (reader.Next(item)) {
            if (item.ItemKind == PageItem::Kind::Fill)
                DrawFill(item);
            else
                DrawText(item);
        }
        EndText();
    }

private:
    void DrawFill(const ReportPage::ItemView& item) {
        if (Fills_.SkipFill(item.Rect, item.Colour))
            return;
        EndText();
        UseColour(item.Colour);
        const double k = DotsPerTenth * PointsPerDot;
        PdfObjectWriter::AppendNumber(Out_, item.Rect.x() * k);
        Out_ += ' ';
        PdfObjectWriter::AppendNumber(Out_, Height_ - item.Rect.y() * k);
        Out_ += ' ';
        PdfObjectWriter::AppendNumber(Out_, item.Rect.width() * k);
        Out_ += ' ';
        PdfObjectWriter::AppendNumber(Out_, -item.Rect.height() * k);
        Out_ += " re f\n";
    }

    void DrawText(const ReportPage::ItemView& item) {
        // A page read from a file could name a font it lacks; such a run is left out.
        if (item.FontIndex >= Page_.Fonts.size() || item.Utf8.isEmpty())
            return;
        FontUse*& use = Uses_[item.FontIndex];
        if (!use)
            use = Sink_.UseOf(Page_.Fonts[item.FontIndex]);
        Fills_.TextDrawn(item.Rect);
        TextColour_ = item.Colour;
        if (use->Font) {
            FontUse::ShapedRun& run = ShapedRunOf(*use, item.Utf8);
            if (!run.Glyphs.empty()) {
                DrawShapedText(item, *use, run);
                return;
            }
            Text_ = run.Text;
        } else {
            Wtf8::Decode(item.Utf8, Text_);
        }
        DrawTextLaidOutByQt(item, *use);
    }

    FontUse::ShapedRun& ShapedRunOf(FontUse& use, QByteArrayView utf8) {
        const std::string_view key(utf8.data(), static_cast<std::size_t>(utf8.size()));
        if (const auto known = use.ShapedRuns.find(key); known != use.ShapedRuns.end())
            return known->second;
        FontUse::ShapedRun run;
        run.Text = Wtf8::Decode(utf8);
        if (ShapeRun(*use.Font, run.Text, run.Glyphs)) {
            for (const PdfEmbeddedFont::Glyph& glyph : run.Glyphs)
                run.Advance += glyph.Advance;
        } else {
            run.Glyphs.clear();
        }
        if (key.size() > FontUse::LongestKept) {
            use.LongRun = std::move(run);
            return use.LongRun;
        }
        const std::size_t bytes = key.size() + std::size_t(run.Text.size()) * sizeof(QChar) +
                                  run.Glyphs.size() * sizeof(PdfEmbeddedFont::Glyph);
        if (use.ShapedBytes + bytes > FontUse::BytesKept) {
            use.ShapedRuns.clear();
            use.ShapedBytes = 0;
        }
        use.ShapedBytes += bytes;
        return use.ShapedRuns.emplace(std::string(key), std::move(run)).first->second;
    }

    // A run that the primary font draws alone, shaped by HarfBuzz a script at a time as Qt
    // shapes it, written as strings with the adjustments between glyphs.
    void DrawShapedText(const ReportPage::ItemView& item, const FontUse& use,
                        FontUse::ShapedRun& run) {
        PdfEmbeddedFont& font = *use.Font;
        const double dotsPerUnit = use.PixelSize / font.UnitsPerEm();
        StartRun(use.Resource, use.PixelSize, RunStart(item, run.Advance * dotsPerUnit),
                 Baseline(item, use));
        if (!run.Written.isEmpty()) {
            Out_ += run.Written;
            return;
        }
        const qsizetype from = Out_.size();
        const int spans = Spans_;
        const double toThousandths = 1000.0 / font.UnitsPerEm();
        const double pointsPerUnit = dotsPerUnit * PointsPerDot;
        long long pen = 0;  // where HarfBuzz puts the next glyph, in font units
        double written = 0; // where the PDF's text position is, in font units
        const std::vector<PdfEmbeddedFont::Glyph>& glyphs = run.Glyphs;
        for (std::size_t i = 0; i < glyphs.size();) {
            std::size_t end = i + 1; // the glyphs of one cluster show the same characters
            while (end < glyphs.size() && glyphs[end].Cluster == glyphs[i].Cluster)
                ++end;
            const qsizetype to = end < glyphs.size() ? glyphs[end].Cluster : run.Text.size();
            const QStringView text =
                QStringView(run.Text).sliced(glyphs[i].Cluster, to - glyphs[i].Cluster);
            for (std::size_t g = i; g < end; ++g) {
                const PdfEmbeddedFont::Glyph& glyph = glyphs[g];
                const double target = double(pen + glyph.OffsetX);
                if (target != written)
                    Adjust((written - target) * toThousandths);
                if (glyph.OffsetY != 0 || Rise_ != 0)
                    Rise(glyph.OffsetY * pointsPerUnit);
                WriteGlyph(font, glyph.Index, g == i ? text : QStringView(), end - i == 1);
                written = target + font.Width(glyph.Index);
                pen += glyph.Advance;
            }
            i = end;
        }
        Rise(0);
        CloseArray();
        if (Spans_ == spans)
            run.Written = Out_.sliced(from);
    }

    // Shapes text into glyphs in one font, a script at a time; false when it cannot (characters
    // the font lacks, control characters, right-to-left text).
    static bool ShapeRun(PdfEmbeddedFont& font, const QString& text,
                         std::vector<PdfEmbeddedFont::Glyph>& glyphs) {
        glyphs.clear();
        qsizetype start = 0;
        hb_script_t script = HB_SCRIPT_COMMON;
        hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
        for (qsizetype i = 0; i < text.size();) {
            const char32_t c = CodePointAt(text, i);
            const qsizetype length = c >= 0x10000 ? 2 : 1;
            if (!IsPlainCharacter(c))
                return false;
            hb_script_t own = c < 0x80 ? (IsAsciiLetter(c) ? HB_SCRIPT_LATIN : HB_SCRIPT_COMMON)
                                       : hb_unicode_script(unicode, c);
            if (own == HB_SCRIPT_INHERITED || own == HB_SCRIPT_UNKNOWN)
                own = HB_SCRIPT_COMMON;
            if (own != HB_SCRIPT_COMMON && own != script) {
                if (script != HB_SCRIPT_COMMON) {
                    if (!font.Shape(text, start, i - start, script, glyphs))
                        return false;
                    start = i;
                }
                script = own;
            }
            i += length;
        }
        return font.Shape(text, start, text.size() - start, script, glyphs) && !glyphs.empty();
    }

    // Laid out by Qt, with its fallback fonts and shaping, and written glyph by glyph at the
    // positions Qt gives them.
    void DrawTextLaidOutByQt(const ReportPage::ItemView& item, FontUse& use) {
        QTextLayout layout(Text_, use.DeviceFont, &Sink_.Device_);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid())
            return;
        const double start = RunStart(item, line.horizontalAdvance());
        const double baseline = Baseline(item, use) - line.ascent();
        const QList<QGlyphRun> runs = InDrawingOrder(layout.glyphRuns());
        std::vector<PdfEmbeddedFont*> fonts;
        std::vector<int> resources;
        for (const QGlyphRun& run : runs) {
            fonts.push_back(Sink_.FontOf(run.rawFont()));
            if (!fonts.back())
                return; // the sink has failed: the run cannot be drawn
            resources.push_back(Sink_.FontByFace_.value(FaceOf(run.rawFont())));
        }
        const std::vector<PlacedGlyph> placed = InTextOrder(layout, runs);
        for (std::size_t i = 0; i < placed.size();) {
            // A group: glyphs whose characters overlap, whole graphemes.
            CharacterRange text = placed[i].Characters;
            std::size_t end = i + 1;
            while (end < placed.size() && placed[end].Characters.From < text.To) {
                text.To = std::max(text.To, placed[end].Characters.To);
                ++end;
            }
            const QStringView characters =
                QStringView(Text_).sliced(text.From, text.To - text.From);
            for (std::size_t g = i; g < end; ++g) {
                const QGlyphRun& run = runs[placed[g].Run];
                const QPointF at = run.positions()[placed[g].Glyph];
                StartRun(resources[std::size_t(placed[g].Run)], run.rawFont().pixelSize(),
                         start + at.x(), baseline + at.y());
                WriteGlyph(*fonts[std::size_t(placed[g].Run)], run.glyphIndexes()[placed[g].Glyph],
                           g == i ? characters : QStringView(), end - i == 1);
            }
            i = end;
        }
    }

    struct CharacterRange {
        qsizetype From = 0;
        qsizetype To = 0;
    };

    struct PlacedGlyph {
        qsizetype Run = 0;
        qsizetype Glyph = 0;
        CharacterRange Characters; // whole graphemes
    };

    // The glyphs of the runs in the order of the characters they show, each with its
    // characters widened to whole graphemes (a letter and its marks, which Qt may draw in two
    // fonts). Qt hands out the glyphs of a range of characters, so each character is asked for
    // in turn and found among the line's glyphs; a glyph found for none comes last.
    std::vector<PlacedGlyph> InTextOrder(const QTextLayout& layout, const QList<QGlyphRun>& runs) {
        std::vector<PlacedGlyph> placed;
        std::vector<std::size_t> first; // of each run, into placed
        for (qsizetype r = 0; r < runs.size(); ++r) {
            first.push_back(placed.size());
            for (qsizetype g = 0; g < runs[r].glyphIndexes().size(); ++g)
                placed.push_back({r, g, {Text_.size(), 0}});
        }
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, Text_);
        for (qsizetype i = 0; i < Text_.size();) {
            graphemes.setPosition(int(i));
            const qsizetype next = graphemes.toNextBoundary();
            const qsizetype end = next < 0 ? Text_.size() : next;
            for (const QGlyphRun& part : layout.glyphRuns(int(i), int(end - i))) {
                for (qsizetype r = 0; r < runs.size(); ++r) {
                    if (runs[r].rawFont() == part.rawFont())
                        MarkShown(runs[r], part, {i, end}, &placed[first[std::size_t(r)]]);
                }
            }
            i = end;
        }
        for (PlacedGlyph& glyph : placed) {
            if (glyph.Characters.From > glyph.Characters.To)
                glyph.Characters = {Text_.size(), Text_.size()};
        }
        std::stable_sort(placed.begin(), placed.end(),
                         [](const PlacedGlyph& a, const PlacedGlyph& b) {
                             return a.Characters.From < b.Characters.From;
                         });
        return placed;
    }

    static void MarkShown(const QGlyphRun& run, const QGlyphRun& part, CharacterRange characters,
                          PlacedGlyph* placed) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const QList<quint32> partGlyphs = part.glyphIndexes();
        const QList<QPointF> partPositions = part.positions();
        for (qsizetype p = 0; p < partGlyphs.size(); ++p) {
            for (qsizetype g = 0; g < glyphs.size(); ++g) {
                if (glyphs[g] != partGlyphs[p] || positions[g] != partPositions[p])
                    continue;
                CharacterRange& range = placed[g].Characters;
                range.From = std::min(range.From, characters.From);
                range.To = std::max(range.To, characters.To);
            }
        }
    }

    // Qt hands out a line's glyph runs, one per font, in an order that changes from process to
    // process; the file's bytes must not, so they go from left to right.
    static QList<QGlyphRun> InDrawingOrder(QList<QGlyphRun> runs) {
        const auto left = [](const QGlyphRun& run) {
            double x = std::numeric_limits<double>::max();
            for (const QPointF& at : run.positions())
                x = std::min(x, at.x());
            return x;
        };
        std::stable_sort(runs.begin(), runs.end(), [&](const QGlyphRun& a, const QGlyphRun& b) {
            const double ax = left(a);
            const double bx = left(b);
            if (ax != bx)
                return ax < bx;
            return FaceOf(a.rawFont()) < FaceOf(b.rawFont());
        });
        return runs;
    }

    // Writes a glyph with the text it stands for: through the ToUnicode map when it alone
    // shows its characters (one glyph for several, as a ligature or a composed accent, stands
    // for them all) and the map gives it no other text, else as the text of a span around it.
    // In a cluster of several glyphs (a letter and its marks) the first carries the cluster's
    // text and the others none: readers split a mark drawn by itself from its letter, and a
    // span around them all would stretch the word's box over the marks' fonts.
    void WriteGlyph(PdfEmbeddedFont& font, std::uint32_t glyph, QStringView text, bool alone) {
        const bool mapped = alone && !text.isEmpty() && font.Use(glyph, text);
        if (!alone || text.isEmpty())
            font.UseWithoutText(glyph);
        if (!mapped)
            BeginSpan(text);
        AppendGlyph(font.Code(glyph));
        if (!mapped)
            EndSpan();
    }

    // The glyph code of a composite font with Identity-H, two bytes in a literal string of the
    // open TJ array.
    void AppendGlyph(std::uint16_t code) {
        OpenArray();
        for (const int byte : {code >> 8, code & 0xFF}) {
            if (byte == '(' || byte == ')' || byte == '\\') {
                Out_ += '\\';
                Out_ += static_cast<char>(byte);
            } else if (byte == '\r') {
                Out_ += "\\r"; // a bare carriage return would be read as a line end
            } else {
                Out_ += static_cast<char>(byte);
            }
        }
    }

    // Moves the next glyph by thousandths of the text size, to the left when positive.
    void Adjust(double thousandths) {
        OpenArray();
        Out_ += ')';
        PdfObjectWriter::AppendNumber(Out_, thousandths);
        Out_ += '(';
    }

    void Rise(double points) {
        points = std::round(points * 100) / 100; // as written
        if (points == Rise_)
            return;
        CloseArray();
        PdfObjectWriter::AppendNumber(Out_, points);
        Out_ += " Ts\n";
        Rise_ = points;
    }

    void OpenArray() {
        if (!InArray_)
            Out_ += "[(";
        InArray_ = true;
    }

    void CloseArray() {
        if (InArray_)
            Out_ += ")]TJ\n";
        InArray_ = false;
    }

    // Glyphs whose text the ToUnicode map cannot give: the text goes beside them.
    void BeginSpan(QStringView text) {
        CloseArray();
        ++Spans_;
        Out_ += "/Span<</ActualText";
        AppendTextString(Out_, text);
        Out_ += ">>BDC\n";
    }

    void EndSpan() {
        CloseArray();
        Out_ += "EMC\n";
    }

    // Where the run starts, in dots at 1200 dpi, given its advance there.
    static double RunStart(const ReportPage::ItemView& item, double advance) {
        const double left = item.Rect.left() * DotsPerTenth;
        switch (item.Alignment) {
        case TextAlignment::Right:
            return item.Rect.right() * DotsPerTenth - advance;
        case TextAlignment::Center:
            return item.Rect.center().x() * DotsPerTenth - advance / 2;
        case TextAlignment::Left:
            break;
        }
        return left;
    }

    static double Baseline(const ReportPage::ItemView& item, const FontUse& use) {
        return item.Rect.top() * DotsPerTenth + use.Ascent;
    }

    // Moves to (x, y) in dots, opening a text object and setting the font as needed.
    void StartRun(int resource, double pixelSize, double x, double y) {
        CloseArray();
        if (!InText_) {
            Out_ += "BT\n";
            InText_ = true;
            Rise_ = 0;
            LineX_ = 0;
            LineY_ = 0;
            Resource_ = -1;
        }
        if (resource != Resource_ || pixelSize != PixelSize_) {
            Out_ += "/F";
            PdfObjectWriter::AppendInteger(Out_, resource);
            Out_ += ' ';
            PdfObjectWriter::AppendNumber(Out_, pixelSize * PointsPerDot);
            Out_ += " Tf\n";
            Resource_ = resource;
            PixelSize_ = pixelSize;
        }
        const double px = x * PointsPerDot;
        const double py = Height_ - y * PointsPerDot;
        PdfObjectWriter::AppendNumber(Out_, px - LineX_);
        Out_ += ' ';
        PdfObjectWriter::AppendNumber(Out_, py - LineY_);
        Out_ += " Td\n";
        // The next move is relative to where this one ends, as written (rounded) in the file.
        LineX_ += std::round((px - LineX_) * 100) / 100;
        LineY_ += std::round((py - LineY_) * 100) / 100;
        UseColour(TextColour_);
    }

    void EndText() {
        CloseArray();
        if (InText_)
            Out_ += "ET\n";
        InText_ = false;
    }

    void UseColour(QRgb colour) {
        if (HasColour_ && colour == Colour_)
            return;
        HasColour_ = true;
        Colour_ = colour;
        if (qAlpha(colour) != Alpha_) {
            Alpha_ = qAlpha(colour);
            Out_ += "/A";
            PdfObjectWriter::AppendInteger(Out_, Sink_.AlphaState(Alpha_));
            Out_ += " gs\n";
        }
        if (qRed(colour) == qGreen(colour) && qGreen(colour) == qBlue(colour)) {
            PdfObjectWriter::AppendNumber(Out_, qRed(colour) / 255.0);
            Out_ += " g\n";
            return;
        }
        for (const int channel : {qRed(colour), qGreen(colour), qBlue(colour)}) {
            PdfObjectWriter::AppendNumber(Out_, channel / 255.0);
            Out_ += ' ';
        }
        Out_ += "rg\n";
    }

    PdfPageSink& Sink_;
    const ReportPage& Page_;
    QByteArray& Out_;
    double Height_;
    std::vector<FontUse*> Uses_; // by the page's font index, looked up on first use
    RepaintedFillFilter Fills_;
    QString Text_;
    bool InText_ = false;
    bool InArray_ = false;
    int Spans_ = 0; // ActualText spans begun
    double Rise_ = 0;
    double LineX_ = 0;
    double LineY_ = 0;
    int Resource_ = -1;
    double PixelSize_ = 0;
    bool HasColour_ = false;
    QRgb Colour_ = 0;
    int Alpha_ = 255;
    QRgb TextColour_ = 0xff000000; // of the run being drawn
};

PdfPageSink::PdfPageSink(const QString& path, const QString& title)
    : Path_(path), Title_(title), File_(path), Device_(PdfDpi) {}

PdfPageSink::~PdfPageSink() {
    StopWriter();
    if (!Finished_)
        File_.Cancel();
}

void PdfPageSink::PageFinished(std::shared_ptr<const ReportPage> page) {
    if (Failed() || Finished_ || !page)
        return;
    if (!Pdf_) {
        if (!Start())
            return;
        Writer_ = std::thread([this] { WriteQueuedPages(); });
    }
    std::unique_lock lock(QueueLock_);
    QueueChanged_.wait(lock, [this] { return Queue_.size() < PagesQueued; });
    Queue_.push_back(std::move(page));
    QueueChanged_.notify_all();
}

// The writer thread: the pages in the order they came, until the sink closes. After a failure
// pages are still taken, and dropped, so that the pass is never kept waiting.
void PdfPageSink::WriteQueuedPages() {
    for (;;) {
        std::shared_ptr<const ReportPage> page;
        {
            std::unique_lock lock(QueueLock_);
            QueueChanged_.wait(lock, [this] { return !Queue_.empty() || Closing_; });
            if (Queue_.empty())
                return;
            page = std::move(Queue_.front());
            Queue_.pop_front();
            QueueChanged_.notify_all();
        }
        if (Failed())
            continue;
        WritePage(*page);
        if (!Pdf_->Ok())
            Fail(File_.ErrorString());
    }
}

// Lets the writer thread write what is queued and end.
void PdfPageSink::StopWriter() {
    {
        std::lock_guard lock(QueueLock_);
        Closing_ = true;
    }
    QueueChanged_.notify_all();
    if (Writer_.joinable())
        Writer_.join();
}

bool PdfPageSink::Start() {
    if (const std::optional<QString> reason = File_.Open()) {
        Fail(*reason);
        return false;
    }
    Pdf_ = std::make_unique<PdfObjectWriter>(File_.Device());
    Catalog_ = Pdf_->Reserve();
    PageTree_ = Pdf_->Reserve();
    Resources_ = Pdf_->Reserve();
    Info_ = Pdf_->Reserve();
    return true;
}

void PdfPageSink::WritePage(const ReportPage& page) {
    Content_.clear();
    PageContent(*this, page, Content_).Draw();
    const int contents = Pdf_->Reserve();
    Pdf_->Stream(contents, {}, Content_, true);
    const int object = Pdf_->Reserve();
    const QSize sheet = SheetPoints(page);
    QByteArray body = "<< /Type /Page /Parent ";
    PdfObjectWriter::AppendInteger(body, PageTree_);
    body += " 0 R /MediaBox [0 0 ";
    PdfObjectWriter::AppendInteger(body, sheet.width());
    body += ' ';
    PdfObjectWriter::AppendInteger(body, sheet.height());
    body += "] /Resources ";
    PdfObjectWriter::AppendInteger(body, Resources_);
    body += " 0 R /Contents ";
    PdfObjectWriter::AppendInteger(body, contents);
    body += " 0 R >>";
    Pdf_->Object(object, body);
    Pages_.push_back(object);
}

PdfPageSink::FontUse* PdfPageSink::UseOf(const QFont& font) {
    if (const auto known = Uses_.constFind(font); known != Uses_.cend())
        return known->get();
    auto use = std::make_shared<FontUse>();
    use->DeviceFont = QFont(font, &Device_);
    const QRawFont raw = QRawFont::fromFont(use->DeviceFont);
    use->PixelSize = raw.pixelSize();
    use->Ascent = QFontMetricsF(font, &Device_).ascent();
    PdfEmbeddedFont* primary = EmbeddedFontOf(raw);
    if (primary->Problem().isEmpty()) {
        use->Font = primary;
        primary->ObjectNumber(*Pdf_);
        use->Resource = FontByFace_.value(FaceOf(raw));
    }
    Uses_.insert(font, use);
    return use.get();
}

PdfEmbeddedFont* PdfPageSink::EmbeddedFontOf(const QRawFont& raw) {
    const QString face = FaceOf(raw);
    auto known = FontByFace_.constFind(face);
    if (known == FontByFace_.cend()) {
        known = FontByFace_.insert(face, static_cast<int>(Fonts_.size()));
        Fonts_.push_back(std::make_unique<PdfEmbeddedFont>(raw));
    }
    return Fonts_[static_cast<std::size_t>(*known)].get();
}

PdfEmbeddedFont* PdfPageSink::FontOf(const QRawFont& raw) {
    PdfEmbeddedFont* font = EmbeddedFontOf(raw);
    if (!font->Problem().isEmpty()) {
        Fail(font->Problem());
        return nullptr;
    }
    font->ObjectNumber(*Pdf_);
    return font;
}

int PdfPageSink::AlphaState(int alpha) {
    auto [at, added] = AlphaStates_.try_emplace(alpha, 0);
    if (added)
        at->second = Pdf_->Reserve();
    return alpha;
}

void PdfPageSink::WriteResources() {
    QByteArray resources = "<< /Font <<";
    for (std::size_t i = 0; i < Fonts_.size(); ++i) {
        if (!Fonts_[i]->IsReferenced() || Failed())
            continue;
        resources += " /F";
        PdfObjectWriter::AppendInteger(resources, static_cast<long long>(i));
        resources += ' ';
        PdfObjectWriter::AppendInteger(resources, Fonts_[i]->ObjectNumber(*Pdf_));
        resources += " 0 R";
        if (const QString problem = Fonts_[i]->WriteObjects(*Pdf_, static_cast<int>(i));
            !problem.isEmpty())
            Fail(problem);
    }
    resources += " >> /ExtGState <<";
    for (const auto& [alpha, object] : AlphaStates_) {
        QByteArray state = "<< /ca ";
        PdfObjectWriter::AppendNumber(state, alpha / 255.0);
        state += " /CA ";
        PdfObjectWriter::AppendNumber(state, alpha / 255.0);
        state += " >>";
        Pdf_->Object(object, state);
        resources += " /A";
        PdfObjectWriter::AppendInteger(resources, alpha);
        resources += ' ';
        PdfObjectWriter::AppendInteger(resources, object);
        resources += " 0 R";
    }
    resources += " >> >>";
    Pdf_->Object(Resources_, resources);
}

Outcome PdfPageSink::Finish() {
    if (Finished_)
        return Outcome::Failed(Message(Path_, QStringLiteral("the file was finished already")));
    Finished_ = true;
    StopWriter();
    if (!Failed() && Pages_.empty())
        Fail(QStringLiteral("there are no pages"));
    if (!Failed()) {
        WriteResources();
        QByteArray tree = "<< /Type /Pages /Kids [";
        for (const int page : Pages_) {
            PdfObjectWriter::AppendInteger(tree, page);
            tree += " 0 R ";
        }
        tree += "] /Count ";
        PdfObjectWriter::AppendInteger(tree, static_cast<long long>(Pages_.size()));
        tree += " >>";
        Pdf_->Object(PageTree_, tree);
        QByteArray catalog = "<< /Type /Catalog /Pages ";
        PdfObjectWriter::AppendInteger(catalog, PageTree_);
        catalog += " 0 R >>";
        Pdf_->Object(Catalog_, catalog);
        Pdf_->Object(Info_,
                     "<< /Title " + PdfObjectWriter::TextString(Title_) + " /Producer (tarn) >>");
        Pdf_->Finish(Catalog_, Info_);
        if (!Pdf_->Ok())
            Fail(File_.ErrorString());
        else if (const std::optional<QString> reason = File_.Commit())
            Fail(*reason);
    }
    if (Failed()) {
        File_.Cancel();
        return Outcome::Failed(Error_);
    }
    return Outcome::Done();
}

void PdfPageSink::Fail(const QString& reason) {
    std::lock_guard lock(ErrorLock_);
    if (Error_.isEmpty())
        Error_ = Message(Path_, reason);
    HasFailed_ = true;
}
