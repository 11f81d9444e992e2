// The compact page gives back exactly the items it was given: every coordinate bit for bit
// (whole tenths stored inline, others in the value table), texts with any code units, and a
// label's fill and text kept as one record that still reads as two items.
#include "ReportPage.h"

#include <QTest>

#include <bit>
#include <limits>

namespace {

bool Same(double a, double b) {
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

// A drawing as a page file hands it over: two colours, one value (0.5), and the records.
ReportPage PageWithRecords(const QByteArray& records) {
    ReportPage::Encoded encoded;
    encoded.Colours = {0xff000000, 0xffffffff};
    encoded.Values = {0.5};
    encoded.Records.assign(records.begin(), records.end());
    ReportPage page;
    page.AdoptEncoded(std::move(encoded));
    return page;
}

// LEB128, as the drawing stores numbers: for the malformed and edge drawings of the reader's
// table, which no page writes.
QByteArray Number(quint32 value) {
    QByteArray bytes;
    while (value >= 0x80) {
        bytes += static_cast<char>(value | 0x80);
        value >>= 7;
    }
    return bytes + static_cast<char>(value);
}

// The code of a whole number of tenths.
QByteArray Whole(qint32 tenths) {
    const quint32 zigzag = (static_cast<quint32>(tenths) << 1) ^ static_cast<quint32>(tenths >> 31);
    return Number(zigzag << 1);
}

QByteArray Fill(const QByteArray& colour, const QByteArray& x) {
    return QByteArray(1, '\0') + colour + x + Whole(0) + Whole(0) + Whole(0);
}

} // namespace

class ReportPageTest : public QObject {
    Q_OBJECT

private slots:
    void coordinatesComeBackBitForBit_data() {
        QTest::addColumn<double>("value");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("minus zero") << -0.0; // not the integer 0
        QTest::newRow("whole tenths") << 2850.0;
        QTest::newRow("negative whole") << -63.0;
        QTest::newRow("largest inline") << 1e6;
        QTest::newRow("smallest inline") << -1e6;
        QTest::newRow("just beyond inline") << 1e6 + 1;
        QTest::newRow("layout pixels") << 254.0 / 96 * 7;
        QTest::newRow("a fraction") << 0.1 + 0.2;
        QTest::newRow("denormal") << 4e-320;
        QTest::newRow("beyond int") << 3e9;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << -std::numeric_limits<double>::infinity();
    }

    void coordinatesComeBackBitForBit() {
        QFETCH(double, value);
        ReportPage page;
        const QRectF rect(value, 1, 2, value);
        page.AddFill(rect, 0xff102030);
        page.AddText(QRectF(3, value, value, 4), TextAlignment::Center, QFont("Arial", 10),
                     0xff000000, "x");
        page.Finish();
        const std::vector<PageItem> items = page.Items.ToVector();
        QCOMPARE(items.size(), 2u);
        QVERIFY(Same(items[0].Rect.x(), value) && Same(items[0].Rect.height(), value));
        QVERIFY(Same(items[0].Rect.y(), 1) && Same(items[0].Rect.width(), 2));
        QVERIFY(Same(items[1].Rect.y(), value) && Same(items[1].Rect.width(), value));
        QCOMPARE(items[0].Colour, 0xff102030u);
        QCOMPARE(items[1].Alignment, TextAlignment::Center);
    }

    // A label fills its box and writes into it: one record, two items, in that order.
    void aLabelsFillAndTextAreOneRecord() {
        ReportPage page;
        const QRectF band(100, 171, 1900, 45);
        const QRectF label(126.46, 171, 300.5, 45);
        page.AddFill(band, 0xffffffff);
        page.AddFill(label, 0xfffefefe);
        page.AddText(label, TextAlignment::Left, QFont("Arial", 10), 0xff000000, "name");
        page.AddText(label, TextAlignment::Right, QFont("Arial", 10, QFont::Bold), 0xff000000,
                     "again"); // no fill right before it: a record of its own
        QCOMPARE(page.RecordCount(), 3u);
        QCOMPARE(page.ItemCount(), 4u);
        const std::vector<PageItem> items = page.Items.ToVector();
        QCOMPARE(items.size(), 4u);
        QCOMPARE(items[1].ItemKind, PageItem::Kind::Fill);
        QCOMPARE(items[1].Rect, label);
        QCOMPARE(items[1].Colour, 0xfffefefeu);
        QCOMPARE(items[2].ItemKind, PageItem::Kind::Text);
        QCOMPARE(items[2].Text, QStringLiteral("name"));
        QCOMPARE(items[3].Text, QStringLiteral("again"));
        QCOMPARE(page.Fonts.size(), 2u);
        QCOMPARE(page.Fonts[items[3].FontIndex].weight(), QFont::Bold);
    }

    void textsKeepEveryCodeUnit() {
        QString every(65'536, Qt::Uninitialized);
        for (int unit = 0; unit < 65'536; ++unit)
            every[unit] = QChar(static_cast<char16_t>(unit));
        const QString lone = QString(QChar(0xDC00)) + QChar(0xD800) + "x" + QChar(0xD800);
        ReportPage page;
        for (const QString& text : {every, lone, QString(), QStringLiteral("Größe 😀")})
            page.AddText(QRectF(0, 0, 1, 1), TextAlignment::Left, 0, 0xff000000, text);
        const std::vector<PageItem> items = page.Items.ToVector();
        QCOMPARE(items.size(), 4u);
        QCOMPARE(items[0].Text, every);
        QCOMPARE(items[1].Text, lone);
        QCOMPARE(items[2].Text, QString());
        QCOMPARE(items[3].Text, QStringLiteral("Größe 😀"));
    }

    // The reader vets a drawing that comes from a file: every number, index and length, with
    // the first error named, and the items before it given.
    void readerChecksEveryField_data() {
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<QString>("error"); // empty: the drawing reads to its end
        QTest::addColumn<int>("items");
        QTest::addColumn<double>("x"); // of the first item, when there is one

        const QByteArray black = Number(0);
        QTest::newRow("fill") << Fill(black, Whole(7)) << "" << 1 << 7.0;
        QTest::newRow("largest inline") << Fill(black, Whole(1'000'000)) << "" << 1 << 1e6;
        QTest::newRow("smallest inline") << Fill(black, Whole(-1'000'000)) << "" << 1 << -1e6;
        QTest::newRow("beyond the largest inline")
            << Fill(black, Whole(1'000'001)) << "coordinate out of range" << 0 << 0.0;
        QTest::newRow("beyond the smallest inline")
            << Fill(black, Whole(-1'000'001)) << "coordinate out of range" << 0 << 0.0;
        QTest::newRow("last value") << Fill(black, Number(1)) << "" << 1 << 0.5;
        QTest::newRow("value past the table")
            << Fill(black, Number(3)) << "value index outside the page's table" << 0 << 0.0;
        QTest::newRow("last colour") << Fill(Number(1), Whole(0)) << "" << 1 << 0.0;
        QTest::newRow("colour past the table")
            << Fill(Number(2), Whole(0)) << "colour index outside the page's table" << 0 << 0.0;
        QTest::newRow("two-byte number") << Fill(black, QByteArray("\x80\x01")) << "" << 1 << 32.0;
        QTest::newRow("largest number") << Fill(QByteArray("\xff\xff\xff\xff\x0f"), Whole(0))
                                        << "colour index outside the page's table" << 0 << 0.0;
        QTest::newRow("number beyond 32 bits") << Fill(QByteArray("\xff\xff\xff\xff\x10"), Whole(0))
                                               << "number out of range" << 0 << 0.0;
        QTest::newRow("number not in its shortest form")
            << Fill(QByteArray("\x80\x00", 2), Whole(0)) << "number not in its shortest form" << 0
            << 0.0;
        QTest::newRow("cut inside a number")
            << Fill(black, Whole(0)).chopped(4) + "\x80"
            << "record runs past the end of the drawing" << 0 << 0.0;
        QTest::newRow("cut before a field")
            << Fill(black, Whole(0)).chopped(1) << "record runs past the end of the drawing" << 0
            << 0.0;
        QTest::newRow("unknown kind after a fill") << Fill(black, Whole(3)) + "\x07"
                                                   << "unknown item kind" << 1 << 3.0;

        // Texts: colour, font, x, y, width, height, length, bytes; a filled one starts with
        // the fill's colour.
        const QByteArray box = Whole(5) + Whole(0) + Whole(0) + Whole(0);
        const QByteArray text = black + Number(0) + box;
        QTest::newRow("text to the end") << "\x01" + text + Number(2) + "ab"
                                         << "" << 1 << 5.0;
        QTest::newRow("text cut inside its box")
            << "\x01" + black + Number(0) + Whole(5) << "record runs past the end of the drawing"
            << 0 << 0.0;
        QTest::newRow("text past the end") << "\x01" + text + Number(3) + "ab"
                                           << "text runs past the end of the drawing" << 0 << 0.0;
        QTest::newRow("centred text over a fill") << "\x06" + Number(1) + text + Number(1) + "c"
                                                  << "" << 2 << 5.0;
        QTest::newRow("filled text past the end")
            << "\x04" + Number(1) + text + Number(9) + "c"
            << "text runs past the end of the drawing" << 0 << 0.0;
    }

    void readerChecksEveryField() {
        QFETCH(QByteArray, records);
        QFETCH(QString, error);
        QFETCH(int, items);
        QFETCH(double, x);
        const ReportPage page = PageWithRecords(records);
        ReportPage::ItemReader reader(page);
        ReportPage::ItemView item;
        int read = 0;
        while (reader.Next(item)) {
            if (read == 0)
                QVERIFY2(Same(item.Rect.x(), x), qPrintable(QString::number(item.Rect.x())));
            ++read;
        }
        QCOMPARE(QString::fromLatin1(reader.Error()), error);
        QCOMPARE(read, items);
        QVERIFY(!reader.Next(item)); // stays at its end, or at its error
    }

    // Renderers read into one view for the whole drawing: a fill after a text reads as a fill,
    // with no text left over from before.
    void aFillAfterATextReadsAsAFill() {
        // A text in colour 0 and font 0 at (1, 2), 3 x 4: "ab"; a fill in colour 1 at x 9.
        const QByteArray text = QByteArray::fromHex("01 00 00 04 08 0c 10 02 6162");
        const ReportPage page = PageWithRecords(text + QByteArray::fromHex("00 01 24 00 00 00"));
        ReportPage::ItemReader reader(page);
        ReportPage::ItemView item;
        QVERIFY(reader.Next(item));
        QCOMPARE(item.ItemKind, PageItem::Kind::Text);
        QCOMPARE(item.Utf8, QByteArrayView("ab"));
        QVERIFY(reader.Next(item));
        QCOMPARE(item.ItemKind, PageItem::Kind::Fill);
        QVERIFY(item.Utf8.isEmpty());
        QCOMPARE(item.Colour, 0xffffffffu);
        QCOMPARE(item.Rect, QRectF(9, 0, 0, 0));
        QVERIFY(!reader.Next(item));
        QCOMPARE(reader.Records(), 2u);
    }

    // A filled text reads as its fill, in the fill's colour, then the text, each with the box.
    void aFilledTextReadsAsTwoItems() {
        // Right aligned over a fill in colour 1; colour 0, font 0, at (5, 6), 7 x 8: "ab".
        const ReportPage page =
            PageWithRecords(QByteArray::fromHex("05 01 00 00 14 18 1c 20 02 6162"));
        const std::vector<PageItem> items = page.Items.ToVector();
        QCOMPARE(items.size(), 2u);
        QCOMPARE(items[0].ItemKind, PageItem::Kind::Fill);
        QCOMPARE(items[0].Colour, 0xffffffffu);
        QCOMPARE(items[0].Rect, QRectF(5, 6, 7, 8));
        QCOMPARE(items[0].Text, QString());
        QCOMPARE(items[1].ItemKind, PageItem::Kind::Text);
        QCOMPARE(items[1].Colour, 0xff000000u);
        QCOMPARE(items[1].Alignment, TextAlignment::Right);
        QCOMPARE(items[1].Rect, QRectF(5, 6, 7, 8));
        QCOMPARE(items[1].Text, QStringLiteral("ab"));
    }

    // A finished page drops its caches and the spare capacity of its buffers: it costs what a
    // copy of it costs, and still adds afterwards.
    void finishDropsWhatOnlyAddingNeeds() {
        ReportPage page;
        // Three fonts, colours and values: each table with room to spare while it grows.
        for (int line = 0; line < 3; ++line) {
            const QRectF box(100, 100.25 + 40 * line, 1900, 40);
            page.AddFill(box, 0xffffffff - line % 2);
            page.AddText(box, TextAlignment::Left, QFont("Arial", 10 + line), 0xff000000, "name");
        }
        const std::size_t building = page.MemoryBytes();
        page.Finish();
        QVERIFY(page.MemoryBytes() < building);
        QCOMPARE(page.MemoryBytes(), ReportPage(page).MemoryBytes());
        page.AddText(QRectF(0, 0, 1, 1), TextAlignment::Left, QFont("Arial", 10), 0, "more");
        QCOMPARE(page.ItemCount(), 7u);
        QCOMPARE(page.Items.ToVector().back().Text, QStringLiteral("more"));
        QCOMPARE(page.Fonts.size(), 3u); // a font already in the table is not added again
        QCOMPARE(page.Items.ToVector().back().FontIndex, 0u);
    }

    // Colours are interned through a small cache: many colours, each one again later, each
    // read back as it was given.
    void everyColourComesBack() {
        ReportPage page;
        std::vector<QRgb> colours;
        for (int pass = 0; pass < 2; ++pass) {
            for (QRgb c = 0; c < 200; ++c)
                colours.push_back(0xff000000 | (c * 0x010305));
        }
        for (std::size_t i = 0; i < colours.size(); ++i)
            page.AddFill(QRectF(0, i, 1, 1), colours[i]);
        const std::vector<PageItem> items = page.Items.ToVector();
        QCOMPARE(items.size(), colours.size());
        for (std::size_t i = 0; i < colours.size(); ++i)
            QCOMPARE(items[i].Colour, colours[i]);
    }

    // A drawing taken from a page, or given to it, starts afresh: a text after it is not joined
    // to a fill that came before.
    void takeAndAdoptStartAfresh() {
        const QRectF box(1, 1, 5, 5);
        ReportPage page;
        page.AddFill(box, 0xffffffff);
        ReportPage::Encoded taken = page.TakeEncoded();
        QCOMPARE(taken.RecordCount, 1u);
        QCOMPARE(page.ItemCount(), 0u);
        page.AddText(box, TextAlignment::Left, QFont("Arial", 10), 0xff000000, "after take");
        QCOMPARE(page.ItemCount(), 1u);
        QCOMPARE(page.Items.ToVector().front().Text, QStringLiteral("after take"));

        ReportPage other;
        other.AddFill(box, 0xffffffff);
        other.AdoptEncoded(std::move(taken));
        other.AddText(box, TextAlignment::Left, QFont("Arial", 10), 0xff000000, "after adopt");
        QCOMPARE(other.RecordCount(), 2u);
        const std::vector<PageItem> items = other.Items.ToVector();
        QCOMPARE(items.size(), 2u);
        QCOMPARE(items[0].ItemKind, PageItem::Kind::Fill);
        QCOMPARE(items[1].Text, QStringLiteral("after adopt"));
    }

    // Copies and moves read their own drawing, not the one they came from.
    void copiesAndMovesReadTheirOwnItems() {
        ReportPage page;
        page.AddText(QRectF(0, 0, 1, 1), TextAlignment::Left, QFont("Arial", 10), 0xff000000, "a");
        ReportPage copy = page;
        page.AddText(QRectF(0, 0, 1, 1), TextAlignment::Left, QFont("Arial", 10), 0xff000000, "b");
        QCOMPARE(copy.Items.size(), 1u);
        QCOMPARE(copy.Items.ToVector().front().Text, QStringLiteral("a"));
        ReportPage moved = std::move(page);
        QCOMPARE(moved.Items.ToVector().back().Text, QStringLiteral("b"));
        QCOMPARE(page.Items.size(), 0u);
    }

    void assignmentsReadTheirOwnItems() {
        ReportPage page;
        page.PaperSize = QSizeF(2100, 2970);
        page.AddFill(QRectF(0.5, 0, 1, 1), 0xff102030);
        page.AddText(QRectF(0.5, 0, 1, 1), TextAlignment::Right, QFont("Arial", 10), 0xff000000,
                     "a");
        ReportPage copy;
        copy.AddText(QRectF(9, 9, 9, 9), TextAlignment::Left, QFont("Arial", 12), 0, "old");
        copy = page;
        page.AddText(QRectF(0, 0, 1, 1), TextAlignment::Left, QFont("Arial", 10), 0xff000000, "b");
        copy = copy; // a no-op, not a loss
        QCOMPARE(copy.PaperSize, QSizeF(2100, 2970));
        QVERIFY(copy.Fonts == std::vector<QFont>{QFont("Arial", 10)});
        QCOMPARE(copy.ItemCount(), 2u);
        const std::vector<PageItem> copied = copy.Items.ToVector();
        QCOMPARE(copied.size(), 2u);
        QCOMPARE(copied[0].Rect.x(), 0.5);
        QCOMPARE(copied[0].Colour, 0xff102030u);
        QCOMPARE(copied[1].Text, QStringLiteral("a"));
        // The copy adds to its own drawing, and a label's fill still joins its text.
        copy.AddFill(QRectF(1, 2, 3, 4.5), 0xff00ff00);
        copy.AddText(QRectF(1, 2, 3, 4.5), TextAlignment::Left, QFont("Arial", 10), 0xff000000,
                     "c");
        QCOMPARE(copy.RecordCount(), 2u);
        QCOMPARE(copy.Items.ToVector().back().Text, QStringLiteral("c"));

        ReportPage moved;
        moved.AddFill(QRectF(9, 9, 9, 9), 0);
        moved = std::move(page);
        QCOMPARE(moved.ItemCount(), 3u);
        QCOMPARE(moved.RecordCount(), 2u);
        QCOMPARE(moved.Items.ToVector().back().Text, QStringLiteral("b"));
        QCOMPARE(moved.PaperSize, QSizeF(2100, 2970));
        QVERIFY(moved.Fonts == std::vector<QFont>{QFont("Arial", 10)});
        QCOMPARE(page.ItemCount(), 0u);
        QCOMPARE(page.RecordCount(), 0u);

        // A page moved right after a fill still joins that fill with a text in its box.
        ReportPage filled;
        filled.AddFill(QRectF(1, 1, 5, 5), 0xffffffff);
        ReportPage target;
        target = std::move(filled);
        target.AddText(QRectF(1, 1, 5, 5), TextAlignment::Left, QFont("Arial", 10), 0, "d");
        QCOMPARE(target.RecordCount(), 1u);
        QCOMPARE(target.ItemCount(), 2u);
    }
};

QTEST_MAIN(ReportPageTest)
#include "ReportPageTest.moc"
