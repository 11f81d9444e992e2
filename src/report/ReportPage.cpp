/*
 * Builds and reads a page's compact drawing. Adding appends records to Records_: a kind byte,
 * varint colour and font indexes, four position codes, and WTF-8 text bytes. A position code is
 * either a zigzagged whole number of tenths or an index into Values_. Building holds the hash
 * slots for recent colours and values and the last fill's place, so a text on the same box
 * rewrites that fill as one filled-text record. ItemReader walks the buffer, checking each field
 * and splitting a filled text back into a fill and a text, and ItemRange's iterator wraps it to
 * yield PageItems.
 */
#include "ReportPage.h"

#include "Wtf8.h"

#include <bit>
#include <cmath>
#include <utility>

namespace {

// Interleaves signs so small magnitudes give small codes: 0, -1, 1 and -2 become 0, 1, 2 and 3,
// which keeps negative coordinates short as varints.
std::uint32_t ZigZag(std::int32_t value) {
    return (static_cast<std::uint32_t>(value) << 1) ^ static_cast<std::uint32_t>(value >> 31);
}
// Reverses ZigZag: code 3 gives 1 ^ -1, which is -2.
std::int32_t UnZigZag(std::uint32_t code) {
    return static_cast<std::int32_t>(code >> 1) ^ -static_cast<std::int32_t>(code & 1);
}

// The top bits of a multiplicative hash: an index below Slots, a power of two.
template <std::size_t Slots> std::size_t SlotOf(std::uint64_t bits) {
    static_assert(std::has_single_bit(Slots) && Slots > 1);
    // The multiply spreads differences in low bits into the high bits. The shift keeps log2(Slots)
    // top bits, for example 8 bits for 256 slots.
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >>
                                    (64 - std::countr_zero(Slots)));
}

template <typename T> std::size_t HeapBytes(const std::vector<T>& vector) {
    // Capacity rather than size, since spare capacity is memory held too.
    return vector.capacity() * sizeof(T);
}

} // namespace

// Direct-mapped caches rather than maps: a miss only stores a value twice, and a page of a
// million distinct values is still added in linear time.
constexpr std::size_t ValueSlotCount = 256;
constexpr std::size_t ColourSlotCount = 16;

struct ReportPage::Building {
    std::array<std::uint32_t, ValueSlotCount> ValueSlots{};   // index + 1 into Values_; 0 empty
    std::array<std::uint32_t, ColourSlotCount> ColourSlots{}; // index + 1 into Colours_
    // LastFillStart is the offset in Records_ of the last fill's kind byte. LastFillCodes are its
    // rectangle's position codes, which a following text's box is compared against.
    bool LastIsFill = false;
    std::size_t LastFillStart = 0;
    std::uint32_t LastFillColour = 0;
    std::array<std::uint32_t, 4> LastFillCodes{};
};

ReportPage::ReportPage() = default;
ReportPage::~ReportPage() = default;

// Items refers to its own page, so it is never copied or moved with the rest.
ReportPage::ReportPage(ReportPage&& other) noexcept
    : PaperSize(other.PaperSize), Fonts(std::move(other.Fonts)),
      Colours_(std::move(other.Colours_)), Values_(std::move(other.Values_)),
      Records_(std::move(other.Records_)), RecordCount_(std::exchange(other.RecordCount_, 0)),
      ItemCount_(std::exchange(other.ItemCount_, 0)), Building_(std::move(other.Building_)) {}

// Items is left alone, so it keeps pointing at this page; the other page's counts are zeroed along
// with its taken buffers.
ReportPage& ReportPage::operator=(ReportPage&& other) noexcept {
    PaperSize = other.PaperSize;
    Fonts = std::move(other.Fonts);
    Colours_ = std::move(other.Colours_);
    Values_ = std::move(other.Values_);
    Records_ = std::move(other.Records_);
    RecordCount_ = std::exchange(other.RecordCount_, 0);
    ItemCount_ = std::exchange(other.ItemCount_, 0);
    Building_ = std::move(other.Building_);
    return *this;
}

// A copy starts without the caches: it only adds more slowly until its next record.
ReportPage::ReportPage(const ReportPage& other)
    : PaperSize(other.PaperSize), Fonts(other.Fonts), Colours_(other.Colours_),
      Values_(other.Values_), Records_(other.Records_), RecordCount_(other.RecordCount_),
      ItemCount_(other.ItemCount_) {}

ReportPage& ReportPage::operator=(const ReportPage& other) {
    // Builds a copy and moves it in, so Items stays bound to this page and the result has no
    // Building, as any copy does.
    if (this != &other)
        *this = ReportPage(other);
    return *this;
}

void ReportPage::AddFill(const QRectF& rect, QRgb colour) {
    // RectCodes and InternColour create Building again if Finish dropped it, which is what lets
    // adding continue after Finish.
    const std::array<std::uint32_t, 4> codes = RectCodes(rect);
    const std::uint32_t colourIndex = InternColour(colour);
    Building_->LastIsFill = true;
    // Records where this fill's bytes begin, so that a text on the same box can cut the buffer
    // back to it.
    Building_->LastFillStart = Records_.size();
    Building_->LastFillColour = colourIndex;
    Building_->LastFillCodes = codes;
    Records_.push_back(RecordFill);
    PutVarint(colourIndex);
    PutRect(codes);
    // Every fill counts as one record and one item, even if a text merges into it later.
    ++RecordCount_;
    ++ItemCount_;
}

void ReportPage::AddText(const QRectF& box, TextAlignment alignment, const QFont& font, QRgb colour,
                         const QString& text) {
    AddText(box, alignment, InternFont(font), colour, text);
}

void ReportPage::AddText(const QRectF& box, TextAlignment alignment, std::uint32_t fontIndex,
                         QRgb colour, const QString& text) {
    const std::array<std::uint32_t, 4> codes = RectCodes(box);
    const std::uint32_t colourIndex = InternColour(colour);
    const auto align = static_cast<unsigned char>(alignment);
    // A label fills its box and then writes into it: the two become one record.
    if (Building_->LastIsFill && Building_->LastFillCodes == codes) {
        Records_.resize(Building_->LastFillStart);
        Records_.push_back(RecordFilledText + align);
        PutVarint(Building_->LastFillColour);
    } else {
        Records_.push_back(RecordText + align);
        ++RecordCount_;
    }
    // Whatever follows is not a fill, so a later text on the same box writes its own record.
    Building_->LastIsFill = false;
    PutVarint(colourIndex);
    PutVarint(fontIndex);
    PutRect(codes);
    // The size comes first so the buffer grows once and Encode writes straight into it.
    const std::size_t bytes = Wtf8::EncodedSize(text);
    PutVarint(static_cast<std::uint32_t>(bytes));
    const std::size_t start = Records_.size();
    Records_.resize(start + bytes);
    Wtf8::Encode(text, reinterpret_cast<char*>(Records_.data() + start));
    // Raised for each text as well as each fill, so a merged record counts as two items.
    ++ItemCount_;
}

void ReportPage::Finish() {
    // Freeing Building drops the hash slots. A later add starts with empty slots, so repeated
    // values are then appended again to the tables.
    Building_.reset();
    Colours_.shrink_to_fit();
    Values_.shrink_to_fit();
    Records_.shrink_to_fit();
    Fonts.shrink_to_fit();
}

ReportPage::ItemRange::Iterator::Iterator(const ReportPage& page)
    : Reader_(std::make_shared<ItemReader>(page)) {
    // Reads the first item at once, so begin() already holds it, or equals end() for an empty
    // drawing.
    ++*this;
}

ReportPage::ItemRange::Iterator& ReportPage::ItemRange::Iterator::operator++() {
    ItemView view;
    if (!Reader_->Next(view)) {
        // A null reader compares equal to end(). Reaching the end and hitting a malformed record
        // both stop the loop, and this iterator gives no error text.
        Reader_.reset();
        return *this;
    }
    Item_.ItemKind = view.ItemKind;
    Item_.Rect = view.Rect;
    Item_.Colour = view.Colour;
    Item_.Alignment = view.Alignment;
    Item_.FontIndex = view.FontIndex;
    // Only text items are decoded into a QString.
    Item_.Text = view.ItemKind == PageItem::Kind::Text ? view.Text() : QString();
    return *this;
}

std::size_t ReportPage::MemoryBytes() const {
    return sizeof(ReportPage) + HeapBytes(Fonts) + HeapBytes(Colours_) + HeapBytes(Values_) +
           HeapBytes(Records_) + (Building_ ? sizeof(Building) : 0);
}

void ReportPage::AdoptEncoded(Encoded encoded) {
    // The slots index the tables being replaced, so they are dropped, and the next add starts
    // fresh ones.
    Building_.reset();
    Colours_ = std::move(encoded.Colours);
    Values_ = std::move(encoded.Values);
    Records_ = std::move(encoded.Records);
    RecordCount_ = encoded.RecordCount;
    ItemCount_ = encoded.ItemCount;
}

ReportPage::Encoded ReportPage::TakeEncoded() {
    // Leaves the page's drawing empty with zero counts; PaperSize and Fonts stay as they are.
    Encoded encoded{std::exchange(Colours_, {}), std::exchange(Values_, {}),
                    std::exchange(Records_, {}), std::exchange(RecordCount_, 0),
                    std::exchange(ItemCount_, 0)};
    Building_.reset();
    return encoded;
}

std::uint32_t ReportPage::InternFont(const QFont& font) {
    // Lines reuse one or two fonts, so the last few entries are the ones that match.
    for (std::size_t i = Fonts.size(); i-- > 0;) {
        if (Fonts[i] == font)
            return static_cast<std::uint32_t>(i);
    }
    Fonts.push_back(font);
    return static_cast<std::uint32_t>(Fonts.size() - 1);
}

std::uint32_t ReportPage::InternColour(QRgb colour) {
    if (!Building_)
        Building_ = std::make_unique<Building>();
    // A colour whose slot holds a different colour is appended again and takes over the slot, so a
    // colour can sit twice in Colours_; this costs only space.
    std::uint32_t& slot = Building_->ColourSlots[SlotOf<ColourSlotCount>(colour)];
    if (slot != 0 && Colours_[slot - 1] == colour)
        return slot - 1;
    Colours_.push_back(colour);
    slot = static_cast<std::uint32_t>(Colours_.size());
    return slot - 1;
}

// Even codes hold a whole number of tenths; odd ones the index of a value in Values_, which
// keeps every other double (fractions, -0.0, NaN) bit for bit.
std::uint32_t ReportPage::PositionCode(double value) {
    // Whole tenths within the bound go inline: 250 codes as ZigZag(250) << 1, which is 1000, and
    // -3 codes as 5 << 1, which is 10.
    if (value >= -MaxInlineInteger && value <= MaxInlineInteger) {
        const auto whole = static_cast<std::int32_t>(value);
        // The cast truncates, so 12.5 fails the round trip. -0.0 compares equal to 0, but its sign
        // bit sends it to the table. NaN fails every comparison and goes to the table too.
        if (static_cast<double>(whole) == value && !(whole == 0 && std::signbit(value)))
            return ZigZag(whole) << 1;
    }
    const auto bits = std::bit_cast<std::uint64_t>(value);
    // The slot is compared bit for bit, so NaN and -0.0 match themselves; a miss appends the value
    // and points the slot at it.
    std::uint32_t& slot = Building_->ValueSlots[SlotOf<ValueSlotCount>(bits)];
    if (slot == 0 || std::bit_cast<std::uint64_t>(Values_[slot - 1]) != bits) {
        Values_.push_back(value);
        slot = static_cast<std::uint32_t>(Values_.size());
    }
    // Table index 3 gives (3 << 1) | 1, which is 7.
    return ((slot - 1) << 1) | 1;
}

std::array<std::uint32_t, 4> ReportPage::RectCodes(const QRectF& rect) {
    if (!Building_)
        Building_ = std::make_unique<Building>();
    return {PositionCode(rect.x()), PositionCode(rect.y()), PositionCode(rect.width()),
            PositionCode(rect.height())};
}

void ReportPage::PutVarint(std::uint32_t value) {
    // Seven bits per byte, lowest first, with the high bit set on every byte but the last: 300
    // becomes 0xAC, 0x02.
    while (value >= 0x80) {
        Records_.push_back(static_cast<unsigned char>(value | 0x80));
        value >>= 7;
    }
    Records_.push_back(static_cast<unsigned char>(value));
}

void ReportPage::PutRect(const std::array<std::uint32_t, 4>& codes) {
    for (const std::uint32_t code : codes)
        PutVarint(code);
}

// --- reading ----------------------------------------------------------------------------------

QString ReportPage::ItemView::Text() const {
    return Wtf8::Decode(Utf8);
}

ReportPage::ItemReader::ItemReader(const ReportPage& page)
    : Page_(page), At_(page.Records_.data()), End_(page.Records_.data() + page.Records_.size()) {}

bool ReportPage::ItemReader::Next(ItemView& item) {
    // This is the text half of a filled text, held back after its fill was returned.
    if (PendingText_) {
        PendingText_ = false;
        item = Pending_;
        return true;
    }
    // Once a read fails, Error_ is non-empty and every later call returns false.
    if (At_ == End_ || *Error_ != '\0')
        return false;
    const unsigned char kind = *At_++;
    // Kinds 0 to 6 are the fill, three texts and three filled texts.
    if (kind >= RecordKinds)
        return Fail("unknown item kind");
    if (kind == RecordFill) {
        item.ItemKind = PageItem::Kind::Fill;
        item.Utf8 = {};
        if (!ReadColour(item.Colour) || !ReadRect(item.Rect))
            return false;
        ++Records_;
        return true;
    }
    // A filled text's alignment is its kind minus 4, and a plain text's is its kind minus 1.
    const bool filled = kind >= RecordFilledText;
    ItemView text;
    text.ItemKind = PageItem::Kind::Text;
    text.Alignment = static_cast<TextAlignment>(kind - (filled ? RecordFilledText : RecordText));
    QRgb fillColour = 0;
    std::uint32_t bytes = 0;
    // The fill colour is read before the text's own colour, the order in which AddText writes
    // them.
    if ((filled && !ReadColour(fillColour)) || !ReadColour(text.Colour) ||
        !ReadVarint(text.FontIndex) || !ReadRect(text.Rect) || !ReadVarint(bytes))
        return false;
    // Compares against the bytes left, so the pointer arithmetic on At_ cannot pass End_.
    if (bytes > static_cast<std::size_t>(End_ - At_))
        return Fail("text runs past the end of the drawing");
    // The view points into the page's buffer; nothing is copied or decoded here.
    text.Utf8 = QByteArrayView(reinterpret_cast<const char*>(At_), bytes);
    At_ += bytes;
    ++Records_;
    if (!filled) {
        item = text;
        return true;
    }
    // The fill comes first, on the text's rectangle, and the text follows on the next call, which
    // is the order the two were added in.
    item = ItemView{PageItem::Kind::Fill, text.Rect, fillColour, TextAlignment::Left, 0, {}};
    Pending_ = text;
    PendingText_ = true;
    return true;
}

bool ReportPage::ItemReader::Fail(const char* reason) {
    Error_ = reason;
    return false;
}

// LEB128 of at most 32 bits, in its shortest form only, so that one value has one encoding.
bool ReportPage::ItemReader::ReadVarint(std::uint32_t& value) {
    value = 0;
    // Allows at most five bytes, at shifts 0 to 28.
    for (int shift = 0; shift < 35; shift += 7) {
        if (At_ == End_)
            return Fail("record runs past the end of the drawing");
        const unsigned char byte = *At_++;
        // At shift 28 only bits 28 to 31 remain, so a byte above 0x0F, continuation bit included,
        // would overflow 32 bits.
        if (shift == 28 && byte > 0x0F)
            return Fail("number out of range");
        value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            // A final zero byte after others adds nothing; 0x80 0x00 would be a second encoding of
            // 0, so it is refused.
            if (byte == 0 && shift > 0)
                return Fail("number not in its shortest form");
            return true;
        }
    }
    return Fail("number out of range");
}

bool ReportPage::ItemReader::ReadPosition(double& value) {
    std::uint32_t code = 0;
    if (!ReadVarint(code))
        return false;
    if ((code & 1) == 0) {
        const std::int32_t whole = UnZigZag(code >> 1);
        // The writer never stores such a value inline, so an inline code outside the bound is
        // malformed.
        if (whole < -MaxInlineInteger || whole > MaxInlineInteger)
            return Fail("coordinate out of range");
        value = whole;
        return true;
    }
    const std::uint32_t index = code >> 1;
    // An odd code must index the page's own table of values.
    if (index >= Page_.Values_.size())
        return Fail("value index outside the page's table");
    value = Page_.Values_[index];
    return true;
}

bool ReportPage::ItemReader::ReadRect(QRectF& rect) {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    if (!ReadPosition(x) || !ReadPosition(y) || !ReadPosition(width) || !ReadPosition(height))
        return false;
    rect = QRectF(x, y, width, height);
    return true;
}

bool ReportPage::ItemReader::ReadColour(QRgb& colour) {
    std::uint32_t index = 0;
    if (!ReadVarint(index))
        return false;
    if (index >= Page_.Colours_.size())
        return Fail("colour index outside the page's table");
    colour = Page_.Colours_[index];
    return true;
}
