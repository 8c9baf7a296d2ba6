/*
 * Pins down how hexToColor turns text into a 32-bit ARGB number and which values the palette
 * holds. Accepted and refused texts have a table each, and the rows cover unusual input as well,
 * so a change of parser shows up here.
 */
#include "config/color_constants.h"

#include <QTest>

class TestColorConstants : public QObject {
    Q_OBJECT

private slots:
    // The first character is skipped and the rest read as a signed 64-bit hexadecimal number, of
    // which the low 32 bits count. A text of exactly seven characters also gets full alpha; other
    // lengths keep the bits they have.
    void convertsTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<quint32>("argb");

        QTest::newRow("primary green") << u"#08632d"_qs << 0xFF08632Du;
        QTest::newRow("alert red") << u"#ad1f2d"_qs << 0xFFAD1F2Du;
        QTest::newRow("upper case digits") << u"#AD1F2D"_qs << 0xFFAD1F2Du;
        QTest::newRow("own alpha, nine characters") << u"#80ff0000"_qs << 0x80FF0000u;
        QTest::newRow("short form not expanded") << u"#fff"_qs << 0x00000FFFu;
        QTest::newRow("first character unread") << u"x08632d"_qs << 0xFF08632Du;
        QTest::newRow("only the low 32 bits") << u"#1234567890"_qs << 0x34567890u;
        // Eight characters with the trailing space, so no alpha is added; the next row has seven
        // and gets it.
        QTest::newRow("surrounding white space") << u"# 8632d "_qs << 0x0008632Du;
        QTest::newRow("white space keeps the length rule") << u"# 8632d"_qs << 0xFF08632Du;
        QTest::newRow("plus sign") << u"#+8632d"_qs << 0xFF08632Du;
        // The alpha is added, not merged in: -1 is 0xFFFFFFFF, and adding 0xFF000000 gives
        // 0xFEFFFFFF once the carry is dropped.
        QTest::newRow("minus sign wraps") << u"#-00001"_qs << 0xFEFFFFFFu;
        QTest::newRow("largest signed 64-bit") << u"#7fffffffffffffff"_qs << 0xFFFFFFFFu;
        QTest::newRow("smallest signed 64-bit") << u"#-8000000000000000"_qs << 0x00000000u;
    }

    void convertsTexts()
    {
        QFETCH(QString, code);
        QFETCH(quint32, argb);
        const auto color = hexToColor(code);
        // Leaves the test before an empty optional would be dereferenced.
        QVERIFY(color.has_value());
        QCOMPARE(*color, argb);
    }

    void rejectsMalformedTexts_data()
    {
        QTest::addColumn<QString>("code");

        QTest::newRow("empty") << QString();
        QTest::newRow("hash alone") << u"#"_qs;
        QTest::newRow("not hexadecimal") << u"#GG0000"_qs;
        QTest::newRow("sign without digits") << u"#-"_qs;
        QTest::newRow("two signs") << u"#+-1"_qs;
        QTest::newRow("inner white space") << u"#08 632d"_qs;
        QTest::newRow("0x prefix") << u"#0x1f"_qs;
        // One above the largest signed 64-bit value: refused, not wrapped.
        QTest::newRow("above signed 64-bit") << u"#8000000000000000"_qs;
        QTest::newRow("below signed 64-bit") << u"#-8000000000000001"_qs;
    }

    void rejectsMalformedTexts()
    {
        QFETCH(QString, code);
        QVERIFY(!hexToColor(code).has_value());
    }

    void paletteHoldsTheBrandColours()
    {
        QCOMPARE(ColorConstants::primaryColor().rgba(), 0xFF08632Du);
        QCOMPARE(ColorConstants::active().rgba(), 0xFF08632Du);
        QCOMPARE(ColorConstants::red().rgba(), 0xFFAD1F2Du);
        QCOMPARE(ColorConstants::black().rgba(), 0xFF000000u);
        QCOMPARE(ColorConstants::white().rgba(), 0xFFFFFFFFu);
        QCOMPARE(ColorConstants::primaryColor(), ColorConstants::active());
    }
};

QTEST_APPLESS_MAIN(TestColorConstants)
#include "tst_color_constants.moc"
