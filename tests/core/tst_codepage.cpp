/*
 * Checks CodePage, a mapping between single bytes and UTF-16 characters. Every byte must map to a
 * character of its own and back, chosen bytes must map to known code points, and text the mapping
 * cannot hold must be refused with the index of its first bad character. Case folding must pair
 * only the letters the byte table pairs, and the JSON string written for any byte must parse as
 * valid UTF-8. Each *_data slot fills the rows that its same-named test fetches one at a time.
 */
#include "codepage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

class TestCodePage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyByteSurvivesTheRoundTrip() {
        // Qt::Uninitialized skips zero-filling, which is enough because the loop writes all 256
        // slots, byte b at index b.
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        const QString text = CodePage::toUnicode(all);
        QCOMPARE(text.size(), 256);
        // fromUnicode returns std::optional, so a refused character would show up as nullopt
        // rather than as a shorter array.
        QCOMPARE(CodePage::fromUnicode(text), std::optional<QByteArray>(all));
        // No two bytes share a character.
        QCOMPARE(QSet<QChar>(text.cbegin(), text.cend()).size(), 256);
    }

    void characters_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("codePoint");
        QTest::newRow("ASCII letter") << 0x41 << 0x41;
        QTest::newRow("NUL") << 0x00 << 0x00;
        QTest::newRow("euro sign") << 0x80 << 0x20AC;
        QTest::newRow("S caron") << 0x8A << 0x0160;
        QTest::newRow("s caron") << 0x9A << 0x0161;
        QTest::newRow("no-break space") << 0xA0 << 0x00A0;
        QTest::newRow("c caron") << 0xE8 << 0x010D;
        QTest::newRow("u ring") << 0xF9 << 0x016F;
        QTest::newRow("dot above") << 0xFF << 0x02D9;
        // Bytes with no character of their own map to the code point of the same number, which
        // keeps the round trip total. The rows check 0x81, 0x83, 0x88, 0x90 and 0x98.
        QTest::newRow("unassigned 0x81") << 0x81 << 0x81;
        QTest::newRow("unassigned 0x83") << 0x83 << 0x83;
        QTest::newRow("unassigned 0x88") << 0x88 << 0x88;
        QTest::newRow("unassigned 0x90") << 0x90 << 0x90;
        QTest::newRow("unassigned 0x98") << 0x98 << 0x98;
    }

    void characters() {
        QFETCH(int, byte);
        QFETCH(int, codePoint);
        QCOMPARE(int(CodePage::toUnicode(static_cast<unsigned char>(byte))), codePoint);
        QCOMPARE(CodePage::fromUnicode(char16_t(codePoint)),
                 std::optional<unsigned char>(static_cast<unsigned char>(byte)));
    }

    void refusesWhatItCannotHold_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("firstBad");
        // -1 means every character can be encoded, and then fromUnicode must return a value. Any
        // other number is the index where firstUnencodable stops.
        QTest::newRow("Czech text") << QStringLiteral("Příliš žluťoučký kůň") << -1;
        QTest::newRow("y with diaeresis") << QStringLiteral("ab\u00ffc") << 2;
        QTest::newRow("Greek") << QStringLiteral("\u03a9") << 0;
        // The emoji is a surrogate pair in UTF-16 and index 1 is its first half, so the index
        // counts UTF-16 units, not code points.
        QTest::newRow("emoji half") << QStringLiteral("x\U0001F600") << 1;
        // Only the unassigned bytes pass through as C1 code points, so a C1 character outside
        // those gaps is refused at index 0.
        QTest::newRow("C1 control not in the gaps") << QStringLiteral("\u0085") << 0;
    }

    void refusesWhatItCannotHold() {
        QFETCH(QString, text);
        QFETCH(int, firstBad);
        QCOMPARE(CodePage::firstUnencodable(text), qsizetype(firstBad));
        QCOMPARE(CodePage::fromUnicode(text).has_value(), firstBad < 0);
    }

    void foldsLettersOfTheCodePage_data() {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("ASCII") << QByteArray("nazev") << QByteArray("NAZEV") << true;
        QTest::newRow("c caron") << QByteArray("\xe8") << QByteArray("\xc8") << true;
        QTest::newRow("s caron") << QByteArray("\x9a") << QByteArray("\x8a") << true;
        QTest::newRow("z acute") << QByteArray("\x9f") << QByteArray("\x8f") << true;
        QTest::newRow("l stroke") << QByteArray("\xb3") << QByteArray("\xa3") << true;
        // Folding compares byte for byte at equal lengths, so the one-byte sharp s can never equal
        // the two-byte "SS".
        QTest::newRow("sharp s has no upper byte")
            << QByteArray("\xdf") << QByteArray("SS") << false;
        QTest::newRow("micro sign stays") << QByteArray("\xb5") << QByteArray("\xb5") << true;
        QTest::newRow("different letters") << QByteArray("TYP") << QByteArray("TYQ") << false;
        QTest::newRow("different lengths") << QByteArray("TYP") << QByteArray("TY") << false;
        // '[' and '{' differ by 0x20 like an ASCII case pair, yet only letters fold, so they must
        // stay unequal.
        QTest::newRow("punctuation is not folded") << QByteArray("[") << QByteArray("{") << false;
    }

    void foldsLettersOfTheCodePage() {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        QCOMPARE(CodePage::equalsIgnoreCase(a, b), equal);
        // Each row is run in both argument orders so that a one-sided fold cannot pass.
        QCOMPARE(CodePage::equalsIgnoreCase(b, a), equal);
    }

    void jsonIsValidUtf8() {
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        // The string is wrapped in a one-element JSON array so QJsonDocument can parse it. Because
        // bytes 0 to 255 include quotes, backslashes and control bytes, the parse succeeds only if
        // those come out escaped, and the parsed text must equal toUnicode of the same bytes.
        QByteArray json = "[\"";
        CodePage::appendJsonString(json, all);
        json += "\"]";
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.array().at(0).toString(), CodePage::toUnicode(all));
    }
};

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
