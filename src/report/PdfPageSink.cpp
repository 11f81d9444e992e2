/*
 * Turns report pages into PDF objects as they arrive and, on Finish, writes the shared resources,
 * fonts, page tree, catalog and information and commits the file. PageContent draws one page into
 * a content stream, converting report tenths into Qt's 1200-dpi dots and those into points with y
 * flipped upwards. Fonts are cached for the whole document: UseOf by QFont, FontOf by family and
 * style, each embeddable face getting resource name /F<index>. Every page points at one resources
 * object, written last, since only then are all fonts and alpha states known. A failure keeps its
 * first message, and the partial file is cancelled.
 */
#include "PdfPageSink.h"

#include "LayoutUnits.h"
#include "PdfObjectWriter.h"
#include "PdfTrueTypeFont.h"
#include "RepaintedFillFilter.h"
#include "ReportPage.h"
#include "Wtf8.h"

#include <QDir>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageSize>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>

namespace {

// Qt's PDF writer lays out at 1200 dpi and maps its pixels to points: the text positions and
// font sizes here are Qt's.
constexpr int PdfDpi = 1200;
// 72 / 1200 = 0.06 points per dot, so a 200-dot pixel size becomes a 12-point font.
constexpr double PointsPerDot = 72.0 / PdfDpi;
constexpr double DotsPerTenth = PdfDpi / LayoutUnits::TenthsPerInch;

QString Message(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
}

// A4 in points as Qt rounds it, in the page's orientation.
QSize SheetPoints(const ReportPage& page) {
    const QSize a4 = QPageSize(QPageSize::A4).sizePoints();
    return page.PaperSize.width() > page.PaperSize.height() ? a4.transposed() : a4;
}

// The glyph code of a composite font with Identity-H, as a literal string's two bytes each.
void AppendGlyph(QByteArray& out, std::uint32_t glyph) {
    // High byte first, as Identity-H reads two-byte codes; parentheses and backslashes are escaped
    // with a backslash so the literal string stays balanced.
    for (const int byte : {int(glyph >> 8) & 0xFF, int(glyph) & 0xFF}) {
        if (byte == '(' || byte == ')' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte == '\r') {
            out += "\\r"; // a bare carriage return would be read as a line end
        } else {
            out += static_cast<char>(byte);
        }
    }
}

} // namespace

// A report font as this PDF draws it.
struct PdfPageSink::FontUse {
    // Each FontUse is cached in the sink by QFont, so every page shares it.
    QFont DeviceFont;                // resolved at the PDF's resolution, for Qt's layout
    PdfTrueTypeFont* Font = nullptr; // the primary font file; null when it cannot be embedded
    int Resource = 0;                // "/F<n>"
    double PixelSize = 0;            // at 1200 dpi, whole pixels as Qt takes them
    double Ascent = 0;               // in dots at 1200 dpi
};

// Builds one page's content stream. User space is the PDF's (points, y upwards); a text object
// is open while texts follow one another and closed for a fill.
class PdfPageSink::PageContent {
public:
    // Uses_ starts as nulls, one per font of the page, filled through the sink only when a run
    // needs that font.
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
        // The content stream must not end inside a text object.
        EndText();
    }

private:
    void DrawFill(const ReportPage::ItemView& item) {
        // A fill the filter rejects is not written and closes no text object.
        if (Fills_.SkipFill(item.Rect, item.Colour))
            return;
        EndText();
        UseColour(item.Colour);
        // Points per report tenth; y is flipped from the sheet's height, and the height is
        // negative so that the rectangle reaches down from the item's top edge.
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
        // The filter is told of every text drawn, before any later fill is judged.
        Fills_.TextDrawn(item.Rect);
        TextColour_ = item.Colour;
        Wtf8::Decode(item.Utf8, Text_);
        // When the face cannot be embedded, or the run has a character not simple in it, Qt's
        // layout draws the run with fallback fonts.
        if (!use->Font || !DrawPlainText(item, *use))
            DrawShapedText(item, *use);
    }

    // The glyphs of a run whose characters are all simple in the primary font, with the font's
    // kerning; false when one is not.
    bool DrawPlainText(const ReportPage::ItemView& item, FontUse& use) {
        PdfTrueTypeFont& font = *use.Font;
        Glyphs_.clear();
        Kerns_.clear();
        Characters_.clear();
        // Checks every character before writing or recording anything, so that returning false
        // leaves the stream and the font's use as they were.
        long long units = 0;
        for (qsizetype i = 0; i < Text_.size(); ++i) {
            const int glyph = font.SimpleGlyph(Text_[i].unicode());
            if (glyph == PdfTrueTypeFont::NotSimple)
                return false;
            const auto g = static_cast<std::uint32_t>(glyph);
            if (!Glyphs_.empty()) {
                const int kern = font.Kerning(Glyphs_.back(), g);
                Kerns_.push_back(kern);
                units += kern;
            }
            Glyphs_.push_back(g);
            Characters_.push_back(Text_[i].unicode());
            units += font.Advance(g);
        }
        for (std::size_t i = 0; i < Glyphs_.size(); ++i)
            font.Use(Glyphs_[i], Characters_[i]);
        // Font units to dots: 4096 units at 2048 units per em and a pixel size of 200 give 400
        // dots.
        const double advance = units * use.PixelSize / font.UnitsPerEm();
        StartRun(use.Resource, use.PixelSize, RunStart(item, advance), Baseline(item, use));
        // TJ subtracts its numbers from the position, in thousandths of an em, so the sign flips:
        // a kern of -100 at 1000 units per em writes 100 and pulls the next glyph left.
        const double toThousandths = -1000.0 / font.UnitsPerEm();
        Out_ += '[';
        Out_ += '(';
        for (std::size_t i = 0; i < Glyphs_.size(); ++i) {
            if (i > 0 && Kerns_[i - 1] != 0) {
                Out_ += ')';
                PdfObjectWriter::AppendNumber(Out_, Kerns_[i - 1] * toThousandths);
                Out_ += '(';
            }
            AppendGlyph(Out_, Glyphs_[i]);
        }
        Out_ += ")]TJ\n";
        return true;
    }

    // Laid out by Qt, with its fallback fonts and shaping, and written glyph by glyph at the
    // positions Qt gives them.
    void DrawShapedText(const ReportPage::ItemView& item, FontUse& use) {
        // One line without a width set holds the whole run, and its advance sets the alignment.
        QTextLayout layout(Text_, use.DeviceFont, &Sink_.Device_);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid())
            return;
        const double start = RunStart(item, line.horizontalAdvance());
        const double baseline = Baseline(item, use);
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            PdfTrueTypeFont* font = Sink_.FontOf(raw);
            // Glyphs from a face that cannot be embedded are left out.
            if (!font)
                continue;
            // FontOf has just recorded this face with a usable index, so the lookup gives its /F
            // resource number.
            const int resource = Sink_.FontByFace_.value(raw.familyName() + '\n' + raw.styleName());
            // The characters each glyph shows, as far as the font's cmap tells, for extraction.
            const QList<quint32> byCharacter = raw.glyphIndexesForString(Text_);
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                // The first character whose cmap glyph matches gives the glyph's text; a glyph no
                // character maps to, as a ligature, asks the font instead.
                const qsizetype at = byCharacter.indexOf(glyphs[i]);
                font->Use(glyphs[i], at >= 0 && at < Text_.size()
                                         ? char32_t(Text_[at].unicode())
                                         : font->CharacterOfLigature(glyphs[i]));
                // Each glyph gets its own move and Tj, so its place comes from Qt, not from the
                // widths in the PDF; glyph y is relative to the line's top, hence the line's
                // ascent is subtracted.
                StartRun(resource, raw.pixelSize(), start + positions[i].x(),
                         baseline + positions[i].y() - line.ascent());
                Out_ += '(';
                AppendGlyph(Out_, glyphs[i]);
                Out_ += ")Tj\n";
            }
        }
    }

    // Where the run starts, in dots at 1200 dpi, given its advance there.
    static double RunStart(const ReportPage::ItemView& item, double advance) {
        const double left = item.Rect.left() * DotsPerTenth;
        // Alignments not listed start at the left edge.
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
        // BT resets the text line to the origin, so the offsets restart at zero, and Resource_ =
        // -1 makes the font be set again in each text object.
        if (!InText_) {
            Out_ += "BT\n";
            InText_ = true;
            LineX_ = 0;
            LineY_ = 0;
            Resource_ = -1;
        }
        // Tf takes points; the pixel size is in dots.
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
        // A fill between runs may have changed the colour; UseColour writes nothing when it is
        // unchanged.
        UseColour(TextColour_);
    }

    void EndText() {
        if (InText_)
            Out_ += "ET\n";
        InText_ = false;
    }

    void UseColour(QRgb colour) {
        if (HasColour_ && colour == Colour_)
            return;
        HasColour_ = true;
        Colour_ = colour;
        // Alpha goes through an ExtGState named /A<alpha>, which the sink writes once with the
        // resources.
        if (qAlpha(colour) != Alpha_) {
            Alpha_ = qAlpha(colour);
            Out_ += "/A";
            PdfObjectWriter::AppendInteger(Out_, Sink_.AlphaState(Alpha_));
            Out_ += " gs\n";
        }
        // Equal channels are written as one grey value; both operators set the fill colour, which
        // text and fills use.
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
    // Pointers into the sink's cache, which outlives the page.
    std::vector<FontUse*> Uses_; // by the page's font index, looked up on first use
    RepaintedFillFilter Fills_;
    QString Text_;
    std::vector<std::uint32_t> Glyphs_;
    std::vector<int> Kerns_;
    std::vector<char32_t> Characters_;
    bool InText_ = false;
    double LineX_ = 0;
    double LineY_ = 0;
    int Resource_ = -1;
    double PixelSize_ = 0;
    bool HasColour_ = false;
    QRgb Colour_ = 0;
    int Alpha_ = 255;
    // Opaque black until a run sets it.
    QRgb TextColour_ = 0xff000000; // of the run being drawn
};

// Device_ is a 1200-dpi paint device, so Qt resolves fonts and metrics as its PDF writer would.
PdfPageSink::PdfPageSink(const QString& path, const QString& title)
    : Path_(path), Title_(title), File_(path), Device_(PdfDpi) {}

PdfPageSink::~PdfPageSink() {
    // A sink dropped without Finish leaves no partial file under the name.
    if (!Finished_)
        File_.Cancel();
}

void PdfPageSink::PageFinished(std::shared_ptr<const ReportPage> page) {
    if (Failed() || Finished_ || !page)
        return;
    // The file is opened only with the first page; a failed open is recorded through Fail and
    // later pages are ignored.
    if (!Pdf_ && !Start())
        return;
    WritePage(*page);
    if (!Pdf_->Ok())
        Fail(File_.ErrorString());
}

bool PdfPageSink::Start() {
    if (const std::optional<QString> reason = File_.Open()) {
        Fail(*reason);
        return false;
    }
    Pdf_ = std::make_unique<PdfObjectWriter>(File_.Device());
    // The four objects written last are numbered first, so pages can name the page tree and
    // resources before they exist.
    Catalog_ = Pdf_->Reserve();
    PageTree_ = Pdf_->Reserve();
    Resources_ = Pdf_->Reserve();
    Info_ = Pdf_->Reserve();
    return true;
}

void PdfPageSink::WritePage(const ReportPage& page) {
    Content_.clear();
    PageContent(*this, page, Content_).Draw();
    // The contents stream is written before the page object that names it; the reserved numbers
    // keep the order free.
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
    // The font is resolved at the device's 1200 dpi, and its raw font supplies the pixel size used
    // for Tf and for kerned advances.
    use->DeviceFont = QFont(font, &Device_);
    const QRawFont raw = QRawFont::fromFont(use->DeviceFont);
    use->PixelSize = raw.pixelSize();
    use->Ascent = QFontMetricsF(font, &Device_).ascent();
    use->Font = FontOf(raw);
    if (use->Font)
        use->Resource = FontByFace_.value(raw.familyName() + '\n' + raw.styleName());
    Uses_.insert(font, use);
    return use.get();
}

PdfTrueTypeFont* PdfPageSink::FontOf(const QRawFont& raw) {
    const QString face = raw.familyName() + '\n' + raw.styleName();
    auto known = FontByFace_.constFind(face);
    // A face that cannot be embedded is recorded as -1, so it is not tried again and every later
    // call returns null for it.
    if (known == FontByFace_.cend()) {
        auto font = std::make_unique<PdfTrueTypeFont>(raw);
        int index = -1;
        if (font->IsUsable()) {
            index = static_cast<int>(Fonts_.size());
            Fonts_.push_back(std::move(font));
        }
        known = FontByFace_.insert(face, index);
    }
    if (*known < 0)
        return nullptr;
    PdfTrueTypeFont* font = Fonts_[static_cast<std::size_t>(*known)].get();
    // Reserving the number marks the font as referenced, so WriteResources writes it; this needs
    // Start to have run.
    font->ObjectNumber(*Pdf_);
    return font;
}

int PdfPageSink::AlphaState(int alpha) {
    auto [at, added] = AlphaStates_.try_emplace(alpha, 0);
    // Each alpha value gets one object, reserved on first use; the returned alpha itself names the
    // resource /A<alpha>.
    if (added)
        at->second = Pdf_->Reserve();
    return alpha;
}

void PdfPageSink::WriteResources() {
    QByteArray resources = "<< /Font <<";
    for (std::size_t i = 0; i < Fonts_.size(); ++i) {
        // Fonts never drawn are neither listed nor written; the rest are written here because only
        // now is every glyph they must hold known.
        if (!Fonts_[i]->IsReferenced())
            continue;
        resources += " /F";
        PdfObjectWriter::AppendInteger(resources, static_cast<long long>(i));
        resources += ' ';
        PdfObjectWriter::AppendInteger(resources, Fonts_[i]->ObjectNumber(*Pdf_));
        resources += " 0 R";
        Fonts_[i]->WriteObjects(*Pdf_, static_cast<int>(i));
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
    // A second Finish would commit twice, so it fails without touching the file.
    if (Finished_)
        return Outcome::Failed(Message(Path_, QStringLiteral("the file was finished already")));
    Finished_ = true;
    if (!Failed() && Pages_.empty())
        Fail(QStringLiteral("there are no pages"));
    if (!Failed()) {
        // Everything reserved in Start is written before the cross-reference table, which needs
        // every offset.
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
    // Only the first failure's message is kept, since later ones usually follow from it.
    if (Error_.isEmpty())
        Error_ = Message(Path_, reason);
}
