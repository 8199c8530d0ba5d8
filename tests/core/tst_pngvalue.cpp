/*
 * Checks PngValue, which holds PNG bytes as a text value of "BASE64=" followed by standard Base64.
 * encode must produce the exact prefix and padded Base64. decode must accept only that form, with
 * the padding optional, and refuse other prefixes, blanks, line breaks and foreign or URL-safe
 * characters. It must also return nothing unless the bytes start with the eight-byte PNG
 * signature, and startsWithPng must judge from the head alone. kSignature and kPng give payloads
 * of 8 and 16 bytes.
 */
#include "pngvalue.h"

#include <QTest>

namespace {

// The eight bytes of the PNG signature, with the explicit length keeping the array exactly that
// size.
const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
// A signature and an IHDR chunk's start: 16 bytes, Base64 with "==" padding.
const QByteArray kPng = kSignature + QByteArray("\0\0\0\x0dIHDR", 8);
// The bare Base64 of kPng, used to build malformed values around a valid payload.
const QByteArray kPngBase64 = kPng.toBase64();

} // namespace

class TestPngValue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("value");
        // Eight bytes leave 2 after the full 3-byte groups and take one '='; 16 bytes leave 1 and
        // take two; 9 bytes need none.
        QTest::newRow("signature, one padding") << kSignature << QByteArray("BASE64=iVBORw0KGgo=");
        QTest::newRow("16 bytes, two paddings")
            << kPng << QByteArray("BASE64=iVBORw0KGgoAAAANSUhEUg==");
        QTest::newRow("9 bytes, no padding")
            << kSignature + '\0' << QByteArray("BASE64=iVBORw0KGgoA");
        QTest::newRow("empty") << QByteArray() << QByteArray("BASE64=");
        // A zero byte and bytes with the high bit set must be encoded like any others.
        QTest::newRow("every byte value survives")
            << QByteArray("\x00\xff\x80\x7f", 4) << QByteArray("BASE64=AP+Afw==");
    }
    void encode() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, value);
        QCOMPARE(PngValue::encode(bytes), value);
    }

    void decode_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("isPng");
        QTest::addColumn<QByteArray>("png");
        QTest::newRow("encoded PNG") << PngValue::encode(kPng) << true << kPng;
        // chopped(2) removes the "==" from 16 bytes' Base64, and decode must still give back kPng.
        QTest::newRow("padding left off") << "BASE64=" + kPngBase64.chopped(2) << true << kPng;
        QTest::newRow("signature alone") << QByteArray("BASE64=iVBORw0KGgo=") << true << kSignature;
        // A '=' followed by more Base64 is refused, so padding is accepted only at the end.
        QTest::newRow("padding in the middle")
            << "BASE64=iVBORw0KGgo=" + kPngBase64 << false << QByteArray();
        QTest::newRow("not a PNG") << PngValue::encode("GIF89a and more") << false << QByteArray();
        // Seven bytes cannot hold the eight-byte signature, so well-formed Base64 is still
        // refused.
        QTest::newRow("PNG signature cut short")
            << PngValue::encode(kSignature.first(7)) << false << QByteArray();
        QTest::newRow("no prefix") << kPngBase64 << false << QByteArray();
        QTest::newRow("prefix in lower case") << "base64=" + kPngBase64 << false << QByteArray();
        QTest::newRow("other separator") << "BASE64:" + kPngBase64 << false << QByteArray();
        QTest::newRow("blank before the Base64")
            << "BASE64= " + kPngBase64 << false << QByteArray();
        QTest::newRow("line break inside")
            << "BASE64=" + kPngBase64.first(8) + '\n' + kPngBase64.sliced(8) << false
            << QByteArray();
        QTest::newRow("trailing blank") << "BASE64=" + kPngBase64 + ' ' << false << QByteArray();
        QTest::newRow("character outside the alphabet")
            << "BASE64=" + kPngBase64.first(16) + '*' + kPngBase64.sliced(17) << false
            << QByteArray();
        // '_' belongs only to the URL-safe alphabet, so it counts as a foreign character.
        QTest::newRow("URL-safe alphabet")
            << QByteArray("BASE64=iVBORw0KGgo_") << false << QByteArray();
        // A bare prefix and an empty value both fail, since neither holds a signature.
        QTest::newRow("prefix only") << QByteArray("BASE64=") << false << QByteArray();
        QTest::newRow("empty") << QByteArray() << false << QByteArray();
    }
    void decode() {
        QFETCH(QByteArray, value);
        QFETCH(bool, isPng);
        QFETCH(QByteArray, png);
        const std::optional<QByteArray> decoded = PngValue::decode(value);
        QCOMPARE(decoded.has_value(), isPng);
        if (isPng)
            QCOMPARE(*decoded, png);
        // The cheap look at the head lets every PNG of 9 bytes or more through.
        if (isPng && png.size() >= 9)
            QVERIFY(PngValue::startsWithPng(value));
    }

    void decodeLeavesTheValueAlone() {
        QByteArray value = PngValue::encode(kPng);
        const QByteArray copy = value;
        // detach gives value its own buffer, so comparing it with copy afterwards catches any
        // write decode makes through it.
        value.detach();
        QCOMPARE(PngValue::decode(value), std::optional<QByteArray>(kPng));
        QCOMPARE(value, copy);
    }

    void startsWithPngLooksNoFurtherThanTheValue() {
        // The bytes after the view would complete the head.
        const QByteArray text = "BASE64=" + kPngBase64;
        // 19 characters are the 7-character prefix plus 12 Base64 characters, the fewest that make
        // 9 whole bytes. With 18 the check must fail even though the bytes past the view would
        // complete the head.
        QVERIFY(PngValue::startsWithPng(QByteArrayView(text).first(19)));
        QVERIFY(!PngValue::startsWithPng(QByteArrayView(text).first(18)));
        // Seven characters are the prefix alone, so decode finds no payload within the view.
        QVERIFY(!PngValue::decode(QByteArrayView(text).first(7)));
    }

    void startsWithPng_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("starts");
        QTest::newRow("encoded PNG") << PngValue::encode(kPng) << true;
        QTest::newRow("twelve characters of a 9-byte PNG")
            << QByteArray("BASE64=iVBORw0KGgoA") << true;
        // Nothing after the first 12 Base64 characters is examined, so junk there still passes.
        QTest::newRow("only the head is looked at")
            << "BASE64=" + kPngBase64.first(12) + "*** not Base64 ***" << true;
        QTest::newRow("eleven characters") << QByteArray("BASE64=iVBORw0KGgo") << false;
        // A '=' inside the 12 head characters ends the data short of 9 bytes.
        QTest::newRow("padding in the head") << QByteArray("BASE64=iVBORw0KGgo=") << false;
        QTest::newRow("blank in the head")
            << "BASE64=iVBOR w0KGgo" + kPngBase64.sliced(11) << false;
        // These are 9 bytes whose eighth differs from the signature's, so only the signature check
        // can reject them.
        QTest::newRow("last signature byte differs")
            << PngValue::encode("\x89PNG\r\n\x1a\x0b+") << false;
        QTest::newRow("not a PNG") << PngValue::encode("GIF89a and more") << false;
        QTest::newRow("no prefix") << kPngBase64 << false;
        QTest::newRow("prefix in lower case") << "base64=" + kPngBase64 << false;
        QTest::newRow("other separator") << "BASE64:" + kPngBase64 << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void startsWithPng() {
        QFETCH(QByteArray, value);
        QFETCH(bool, starts);
        QCOMPARE(PngValue::startsWithPng(value), starts);
    }
};

QTEST_GUILESS_MAIN(TestPngValue)
#include "tst_pngvalue.moc"
