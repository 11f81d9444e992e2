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
};

QTEST_MAIN(ReportPageTest)
#include "ReportPageTest.moc"
