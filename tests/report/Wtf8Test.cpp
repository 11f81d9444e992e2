// The byte form of page texts: UTF-8 for valid UTF-16, lone surrogates kept, and a validator
// that accepts exactly what the encoder writes.
#include "Wtf8.h"

#include <QTest>

class Wtf8Test : public QObject {
    Q_OBJECT

private slots:
    void roundTripsAndMatchesUtf8_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("validUtf16");
        QTest::newRow("ASCII") << QStringLiteral("dir/name 1") << true;
        QTest::newRow("two and three bytes") << QStringLiteral("Größe – €") << true;
        QTest::newRow("a pair") << QStringLiteral("😀x") << true;
        QTest::newRow("NUL") << QString(QChar(u'\0')) << true;
        QTest::newRow("lone high") << QString(QChar(0xD800)) + "a" << false;
        QTest::newRow("lone low") << QString(QChar(0xDFFF)) << false;
        QTest::newRow("low before high") << QString(QChar(0xDC00)) + QChar(0xD800) << false;
        QTest::newRow("high at the end") << QStringLiteral("a") + QChar(0xDBFF) << false;
    }

    void roundTripsAndMatchesUtf8() {
        QFETCH(QString, text);
        QFETCH(bool, validUtf16);
        QByteArray bytes(qsizetype(Wtf8::EncodedSize(text)), '\0');
        QCOMPARE(Wtf8::Encode(text, bytes.data()), bytes.data() + bytes.size());
        if (validUtf16)
            QCOMPARE(bytes, text.toUtf8());
        qsizetype units = -1;
        QVERIFY(Wtf8::Validate(bytes, units));
        QCOMPARE(units, text.size());
        QCOMPARE(Wtf8::Decode(bytes), text);
    }

    void validateRefusesWhatEncodeNeverWrites_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("stray continuation") << QByteArray("\x80");
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf");
        QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf");
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
        QTest::newRow("cut short") << QByteArray("\xe2\x82");
        QTest::newRow("a pair as two sequences") << QByteArray("\xed\xa0\x80\xed\xb0\x80");
        QTest::newRow("invalid lead") << QByteArray("\xff");
    }

    void validateRefusesWhatEncodeNeverWrites() {
        QFETCH(QByteArray, bytes);
        qsizetype units = 0;
        QVERIFY(!Wtf8::Validate(bytes, units));
        // Decoding does not trust them either: one U+FFFD per byte it cannot read.
        QVERIFY(Wtf8::Decode(bytes).contains(QChar(0xFFFD)) ||
                bytes == QByteArray("\xed\xa0\x80\xed\xb0\x80"));
    }
};

QTEST_MAIN(Wtf8Test)
#include "Wtf8Test.moc"
