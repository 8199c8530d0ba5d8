/*
 * Checks the fixed key lists of CatalogueTerms against literal expectations: the texts offered for
 * choosing a key, the known keys, the required keys and the keys a new item starts with. The
 * chooser texts equal the known keys in the same order plus one "<BASE64-ICON>" entry placed right
 * after ICON, so a change to either list has to be mirrored here in the same order.
 */
#include "catalogueterms.h"

#include <QTest>

class TestCatalogueTerms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keyChooserEntries() {
        const QStringList expected = {QStringLiteral("TYP"),      QStringLiteral("NAZEV"),
                                      QStringLiteral("POPIS"),    QStringLiteral("URL"),
                                      QStringLiteral("URLIP"),    QStringLiteral("URLINET"),
                                      QStringLiteral("OBLAST"),   QStringLiteral("TIMESTAMP"),
                                      QStringLiteral("ICON"),     QStringLiteral("<BASE64-ICON>"),
                                      QStringLiteral("KONTAKT"),  QStringLiteral("PRIVATNI"),
                                      QStringLiteral("IDPOLOZKY")};
        // QStringList comparison goes element by element, so a reordered list with the same
        // entries still fails.
        QCOMPARE(CatalogueTerms::keyChooserTexts(), expected);
    }

    void knownKeys() {
        const QList<QByteArray> expected = {"TYP",   "NAZEV",   "POPIS",    "URL",
                                            "URLIP", "URLINET", "OBLAST",   "TIMESTAMP",
                                            "ICON",  "KONTAKT", "PRIVATNI", "IDPOLOZKY"};
        QCOMPARE(CatalogueTerms::knownKeyList(), expected);
    }

    void requiredKeys() {
        // RequiredKeys is sized against size_t and indexed as QByteArrayView entries; NAZEV comes
        // before TYP here, the reverse of their order in the other lists.
        QCOMPARE(CatalogueTerms::RequiredKeys.size(), size_t(2));
        QCOMPARE(CatalogueTerms::RequiredKeys[0], QByteArrayView("NAZEV"));
        QCOMPARE(CatalogueTerms::RequiredKeys[1], QByteArrayView("TYP"));
    }

    void newItemKeys() {
        const QList<QByteArray> expected = {"TYP",   "NAZEV",   "POPIS",  "URL",
                                            "URLIP", "URLINET", "OBLAST", "TIMESTAMP"};
        // The views are copied into QByteArrays so the whole sequence is checked by one QCOMPARE,
        // which prints both lists on a mismatch.
        QList<QByteArray> keys;
        for (const QByteArrayView key : CatalogueTerms::NewItemKeys)
            keys.append(key.toByteArray());
        QCOMPARE(keys, expected);
    }
};

QTEST_GUILESS_MAIN(TestCatalogueTerms)
#include "tst_catalogueterms.moc"
