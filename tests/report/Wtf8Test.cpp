// The byte form of page texts: UTF-8 for valid UTF-16, lone surrogates kept, and a validator
// that accepts exactly what the encoder writes.
#include "Wtf8.h"

#include <QTest>

#include <initializer_list>

namespace {

// Builds a string from raw UTF-16 code units, one QChar each, so rows can name exact units, lone
// surrogates included.
QString Units(std::initializer_list<char16_t> units) {
    QString text;
    for (const char16_t unit : units)
        text += QChar(unit);
    return text;
}

} // namespace

class Wtf8Test : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a text and whether it is well-formed UTF-16; only the well-formed rows are
    // also compared with Qt's own UTF-8.
    void roundTripsAndMatchesUtf8_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("validUtf16");
        QTest::newRow("ASCII") << QStringLiteral("dir/name 1") << true;
        QTest::newRow("two and three bytes") << QStringLiteral("Größe – €") << true;
        QTest::newRow("a pair") << QStringLiteral("😀x") << true;
        // A NUL unit must count as one unit and one byte, not end the text.
        QTest::newRow("NUL") << QString(QChar(u'\0')) << true;
        QTest::newRow("lone high") << QString(QChar(0xD800)) + "a" << false;
        QTest::newRow("lone low") << QString(QChar(0xDFFF)) << false;
        // A low surrogate followed by a high one does not form a pair: both stay lone.
        QTest::newRow("low before high") << QString(QChar(0xDC00)) + QChar(0xD800) << false;
        QTest::newRow("high at the end") << QStringLiteral("a") + QChar(0xDBFF) << false;
        // The edges of each sequence length and of the surrogate ranges.
        QTest::newRow("U+007F, U+0080") << Units({0x7F, 0x80}) << true;
        QTest::newRow("U+00BF, U+00C0") << Units({0xBF, 0xC0}) << true;
        QTest::newRow("U+07FF, U+0800") << Units({0x7FF, 0x800}) << true;
        QTest::newRow("U+D7FF, U+E000, U+FFFF") << Units({0xD7FF, 0xE000, 0xFFFF}) << true;
        // A high then a low surrogate is a pair and encodes as one four-byte sequence, as in
        // UTF-8.
        QTest::newRow("U+10000") << Units({0xD800, 0xDC00}) << true;
        QTest::newRow("U+10FFFF") << Units({0xDBFF, 0xDFFF}) << true;
        QTest::newRow("lone high before U+E000") << Units({0xDBFF, 0xE000}) << false;
        QTest::newRow("U+D7FF before a lone low") << Units({0xD7FF, 0xDC00}) << false;
        // Pairing takes neighbouring high-low units: the first high stays lone while the next two
        // units still pair.
        QTest::newRow("lone high before a pair") << Units({0xD800, 0xDBFF, 0xDFFF}) << false;
        QTest::newRow("lone low after a pair") << Units({0xD800, 0xDC00, 0xDFFF}) << false;
    }

    void roundTripsAndMatchesUtf8() {
        QFETCH(QString, text);
        QFETCH(bool, validUtf16);
        // The buffer is sized by EncodedSize alone; Encode returns the end of what it wrote, so
        // this comparison holds only when it writes exactly that many bytes.
        QByteArray bytes(qsizetype(Wtf8::EncodedSize(text)), '\0');
        QCOMPARE(Wtf8::Encode(text, bytes.data()), bytes.data() + bytes.size());
        // For well-formed text the bytes must be plain UTF-8, e.g. the pair row gives four bytes
        // for the emoji plus one for the x.
        if (validUtf16)
            QCOMPARE(bytes, text.toUtf8());
        // Starts at -1 so that a Validate that never writes the count fails the comparison below.
        qsizetype units = -1;
        QVERIFY(Wtf8::Validate(bytes, units));
        // The count is in UTF-16 units, not characters: a four-byte sequence counts as two.
        QCOMPARE(units, text.size());
        // Decoding what was encoded must give back every unit, lone surrogates included.
        QCOMPARE(Wtf8::Decode(bytes), text);
    }

    // Bytes the encoder writes for some text, at the edges of what Validate accepts.
    void validateAcceptsEveryEdge_data() {
        // Each row pairs bytes with the number of UTF-16 units they stand for, at the smallest and
        // largest values of each sequence length and beside the surrogate ranges.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("units");
        QTest::newRow("smallest two bytes") << QByteArray("\xc2\x80") << qsizetype(1);
        QTest::newRow("largest two bytes") << QByteArray("\xdf\xbf") << qsizetype(1);
        QTest::newRow("smallest three bytes") << QByteArray("\xe0\xa0\x80") << qsizetype(1);
        QTest::newRow("largest three bytes") << QByteArray("\xef\xbf\xbf") << qsizetype(1);
        QTest::newRow("smallest four bytes") << QByteArray("\xf0\x90\x80\x80") << qsizetype(2);
        QTest::newRow("largest four bytes") << QByteArray("\xf4\x8f\xbf\xbf") << qsizetype(2);
        QTest::newRow("U+D7FF, lone low") << QByteArray("\xed\x9f\xbf\xed\xb0\x80") << qsizetype(2);
        // Lone surrogates next to neighbouring values are accepted as three-byte sequences; the
        // low-then-high row holds two lone ones that do not pair.
        QTest::newRow("lone high, U+E000")
            << QByteArray("\xed\xaf\xbf\xee\x80\x80") << qsizetype(2);
        QTest::newRow("lone low, lone high")
            << QByteArray("\xed\xbf\xbf\xed\xa0\x80") << qsizetype(2);
    }

    void validateAcceptsEveryEdge() {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, units);
        qsizetype counted = -1;
        QVERIFY(Wtf8::Validate(bytes, counted));
        QCOMPARE(counted, units);
        const QString text = Wtf8::Decode(bytes);
        QCOMPARE(text.size(), units);
        // Re-encoding the decoded text must give back the same bytes, so what Validate accepts is
        // exactly what the encoder writes.
        QByteArray again(qsizetype(Wtf8::EncodedSize(text)), '\0');
        Wtf8::Encode(text, again.data());
        QCOMPARE(again, bytes);
    }

    void validateRefusesWhatEncodeNeverWrites_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Each row is a byte form the encoder never writes: stray or missing continuations,
        // overlong forms, values past the Unicode range, invalid leads and a pair split into two
        // sequences.
        QTest::newRow("stray continuation") << QByteArray("\x80");
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf");
        QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf");
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
        QTest::newRow("cut short") << QByteArray("\xe2\x82");
        QTest::newRow("a pair as two sequences") << QByteArray("\xed\xa0\x80\xed\xb0\x80");
        QTest::newRow("invalid lead") << QByteArray("\xff");
        QTest::newRow("overlong two bytes, largest") << QByteArray("\xc1\xbf");
        QTest::newRow("overlong four bytes") << QByteArray("\xf0\x8f\xbf\xbf");
        QTest::newRow("lead beyond U+10FFFF") << QByteArray("\xf5\x80\x80\x80");
        QTest::newRow("four bytes cut short") << QByteArray("\xf0\x9f\x98");
        QTest::newRow("no continuation") << QByteArray("\xe2\x28\xa1");
        QTest::newRow("lead FC") << QByteArray("\xfc\x80\x80\x80");
        QTest::newRow("continuation as a lead") << QByteArray("\x84\x80\x80\x80");
    }

    void validateRefusesWhatEncodeNeverWrites() {
        QFETCH(QByteArray, bytes);
        // The start value does not matter here; only the refusal is checked.
        qsizetype units = 0;
        // The pair-as-two-sequences row is exempt from the replacement check below, so for it only
        // the refusal is tested.
        QVERIFY(!Wtf8::Validate(bytes, units));
        // Decoding does not trust them either: one U+FFFD per byte it cannot read.
        QVERIFY(Wtf8::Decode(bytes).contains(QChar(0xFFFD)) ||
                bytes == QByteArray("\xed\xa0\x80\xed\xb0\x80"));
    }

    // A pair is one four-byte sequence; as two three-byte ones it is refused, at either end of
    // the surrogate ranges.
    void validateRefusesAPairInTwoSequences() {
        qsizetype units = 0;
        // Both ends of the surrogate ranges give the same refusal, and a leading ASCII byte shows
        // it does not depend on where the sequences start.
        QVERIFY(!Wtf8::Validate(QByteArray("\xed\xaf\xbf\xed\xbf\xbf"), units));
        QVERIFY(!Wtf8::Validate(QByteArray("a\xed\xa0\x80\xed\xb0\x80"), units));
    }

    // A page's texts are views into its buffer, followed by the next record's bytes: a view
    // ends where its text ends, whatever follows it.
    void viewsEndWhereTheirTextEnds() {
        const QByteArray euro("\xe2\x82\xac");
        // A view of the first two bytes of a three-byte sequence: Validate and Decode must stop at
        // the view's end, not read the third byte lying beyond it.
        const QByteArrayView cut = QByteArrayView(euro).first(2);
        qsizetype units = 0;
        QVERIFY(!Wtf8::Validate(cut, units));
        QCOMPARE(Wtf8::Decode(cut), QStringLiteral("\uFFFD\uFFFD"));

        const QString pair = QStringLiteral("😀");
        // Only the high half of the pair is in view, so the encoder must write it as a lone
        // surrogate in three bytes rather than look ahead to the low half.
        const QStringView high = QStringView(pair).first(1);
        QCOMPARE(Wtf8::EncodedSize(high), 3u);
        QByteArray bytes(3, '\0');
        QCOMPARE(Wtf8::Encode(high, bytes.data()), bytes.data() + 3);
        QCOMPARE(bytes, QByteArray("\xed\xa0\xbd"));
    }

    void decodeReplacesEachUnreadableByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // Each unreadable byte becomes one U+FFFD and decoding resumes at the next byte.
        QTest::newRow("invalid lead") << QByteArray("a\xff"
                                                    "b")
                                      << QStringLiteral("a\uFFFDb");
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QStringLiteral("\uFFFD\uFFFD");
        QTest::newRow("cut at the end")
            << QByteArray("x\xe2\x82") << QStringLiteral("x\uFFFD\uFFFD");
        // A sequence past U+10FFFF gives four replacements, one per byte, not one for the whole
        // sequence.
        QTest::newRow("beyond U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD");
        // After a stray continuation is replaced, the valid two-byte sequence that follows still
        // decodes.
        QTest::newRow("then a good one")
            << QByteArray("\x80\xc3\xa9") << QStringLiteral("\uFFFD\u00E9");
    }

    void decodeReplacesEachUnreadableByte() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Wtf8::Decode(bytes), text);
        // Decoding into a string that held something replaces it.
        QString out = QStringLiteral("earlier text, longer than the bytes");
        // The overload writing into an existing string must replace all of it; the longer starting
        // text would show any leftover tail.
        Wtf8::Decode(bytes, out);
        QCOMPARE(out, text);
    }
};

QTEST_MAIN(Wtf8Test)
#include "Wtf8Test.moc"
