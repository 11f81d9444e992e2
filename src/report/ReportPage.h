#pragma once

#include <QByteArrayView>
#include <QFont>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

// How a text run sits in its box: starting at the box's left edge, ending at its right edge, or
// centred on it. Text is never clipped to the box.
enum class TextAlignment : std::uint8_t { Left, Right, Center };

// One primitive of a page drawing, as read back from a page. Fills cover whatever was drawn
// before them at the same place, so the order of the items is part of the drawing.
struct PageItem {
    enum class Kind : std::uint8_t { Fill, Text };
    Kind ItemKind = Kind::Fill;
    QRectF Rect;              // tenths of a millimetre from the paper's top-left corner
    QRgb Colour = 0xffffffff; // fill colour, or text colour
    TextAlignment Alignment = TextAlignment::Left; // text only
    std::uint32_t FontIndex = 0;                   // text only: index into ReportPage::Fonts
    QString Text;                                  // text only: one line
};

// A finished page as a resolution-independent drawing: paper size and an ordered list of filled
// rectangles and text runs, in tenths of a millimetre.
//
// A page of a big report holds thousands of runs, so the drawing is kept compact: one byte buffer
// of variable-length records (docs/page-file-format.md, version 2, defines them), whose
// coordinates are small integers where they are whole tenths and otherwise indexes into a table
// of the page's other values, kept exactly; colours and fonts are interned; texts are UTF-8
// (WTF-8, so that every QString round-trips) inside the records; and a text over a fill of its
// own box, as every label draws, is one record. Reading gives back exactly the items added.
class ReportPage {
public:
    QSizeF PaperSize; // tenths of a millimetre, as oriented (portrait: 2100 x 2970)
    // The page's fonts; a text names one by its index. AddText with a QFont interns it here.
    std::vector<QFont> Fonts;

    ReportPage();
    ~ReportPage();
    ReportPage(const ReportPage& other);
    ReportPage& operator=(const ReportPage& other);
    ReportPage(ReportPage&&) noexcept;
    ReportPage& operator=(ReportPage&&) noexcept;

    void AddFill(const QRectF& rect, QRgb colour);
    void AddText(const QRectF& box, TextAlignment alignment, const QFont& font, QRgb colour,
                 const QString& text);
    // As above with the index of a font of Fonts. An index outside the table is kept (a page
    // read from elsewhere may hold one): renderers leave such a run out, and a file refuses it.
    void AddText(const QRectF& box, TextAlignment alignment, std::uint32_t fontIndex, QRgb colour,
                 const QString& text);

    // Drops what only adding needs and the spare capacity of the buffers: a page calls it when
    // it is complete. Adding afterwards still works.
    void Finish();

    // The number of items, a text over a fill of its box counting as two.
    std::size_t ItemCount() const { return ItemCount_; }
    // Heap bytes that the page holds, its own object included: what a page costs in memory.
    std::size_t MemoryBytes() const;

    // One item as an ItemReader gives it: the text stays in the page's buffer as UTF-8.
    struct ItemView {
        PageItem::Kind ItemKind = PageItem::Kind::Fill;
        QRectF Rect;
        QRgb Colour = 0;
        TextAlignment Alignment = TextAlignment::Left;
        std::uint32_t FontIndex = 0;
        QByteArrayView Utf8; // text only; valid while the page lives
        QString Text() const;
    };

    // Reads the items in drawing order. It checks every field it reads against the page's
    // tables, so it also vets records that come from a file: Next returns false at the end or at
    // the first malformed record, and Error() then says which.
    class ItemReader {
    public:
        explicit ItemReader(const ReportPage& page);
        bool Next(ItemView& item);
        // Empty at the end of a well-formed drawing.
        const char* Error() const { return Error_; }
        // The number of records read so far (a text over a fill is one record).
        std::size_t Records() const { return Records_; }

    private:
        bool Fail(const char* reason);
        bool ReadVarint(std::uint32_t& value);
        bool ReadPosition(double& value);
        bool ReadRect(QRectF& rect);
        bool ReadColour(QRgb& colour);

        const ReportPage& Page_;
        const unsigned char* At_;
        const unsigned char* End_;
        const char* Error_ = "";
        std::size_t Records_ = 0;
        bool PendingText_ = false; // the fill of a filled text was given; its text comes next
        ItemView Pending_;
    };

    // The encoded form, for the page file (version 2), which writes and reads it as it stands.
    struct Encoded {
        std::vector<QRgb> Colours;
        std::vector<double> Values;
        std::vector<unsigned char> Records;
        std::size_t RecordCount = 0;
        std::size_t ItemCount = 0;
    };
    const std::vector<QRgb>& Colours() const { return Colours_; }
    const std::vector<double>& Values() const { return Values_; }
    const std::vector<unsigned char>& Records() const { return Records_; }
    std::size_t RecordCount() const { return RecordCount_; }
    // The items in drawing order, each decoded as the loop reaches it:
    //   for (const PageItem& item : page.Items) ...
    // For tests and tools; renderers read with an ItemReader, which copies no text.
    class ItemRange {
    public:
        class Iterator {
        public:
            using iterator_category = std::input_iterator_tag;
            using value_type = PageItem;
            using difference_type = std::ptrdiff_t;
            using pointer = const PageItem*;
            using reference = const PageItem&;

            Iterator() = default; // the end
            explicit Iterator(const ReportPage& page);
            const PageItem& operator*() const { return Item_; }
            const PageItem* operator->() const { return &Item_; }
            Iterator& operator++();
            bool operator==(const Iterator& other) const { return AtEnd() == other.AtEnd(); }

        private:
            bool AtEnd() const { return !Reader_; }
            std::shared_ptr<ItemReader> Reader_; // shared: iterators copy
            PageItem Item_;
        };

        explicit ItemRange(const ReportPage* page) : Page_(page) {}
        ItemRange(const ItemRange&) = delete;
        ItemRange& operator=(const ItemRange&) = delete;
        Iterator begin() const { return Iterator(*Page_); }
        Iterator end() const { return {}; }
        std::size_t size() const { return Page_->ItemCount(); }
        bool empty() const { return size() == 0; }
        std::vector<PageItem> ToVector() const { return {begin(), end()}; }

    private:
        const ReportPage* Page_; // the page that holds this range
    };
    const ItemRange Items{this};

    // Takes a drawing as a file holds it. Nothing is checked here: read it through an ItemReader
    // before trusting it (the page-file loader does).
    void AdoptEncoded(Encoded encoded);
    Encoded TakeEncoded();

    // Record kinds: a fill, a text aligned left, right or centred, and the same texts each over
    // a fill of its own box.
    static constexpr unsigned char RecordFill = 0;
    static constexpr unsigned char RecordText = 1;       // + alignment
    static constexpr unsigned char RecordFilledText = 4; // + alignment
    static constexpr unsigned char RecordKinds = 7;
    // Whole tenths up to this magnitude are stored in the record itself.
    static constexpr std::int32_t MaxInlineInteger = 1'000'000;

private:
    std::uint32_t InternFont(const QFont& font);
    std::uint32_t InternColour(QRgb colour);
    std::uint32_t PositionCode(double value);
    std::array<std::uint32_t, 4> RectCodes(const QRectF& rect);
    void PutVarint(std::uint32_t value);
    void PutRect(const std::array<std::uint32_t, 4>& codes);

    // What adding needs and a finished page does not: recent colours and values by hash, and
    // where the last record, if it is a fill, starts.
    struct Building;

    std::vector<QRgb> Colours_;
    std::vector<double> Values_;
    std::vector<unsigned char> Records_;
    std::size_t RecordCount_ = 0;
    std::size_t ItemCount_ = 0;
    std::unique_ptr<Building> Building_;
};
