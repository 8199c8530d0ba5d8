/*
 * Turns the header's fixed key arrays into owned Qt lists, in their order, built anew on each
 * call.
 */
#include "catalogueterms.h"

namespace CatalogueTerms {

QList<QByteArray> knownKeyList() {
    QList<QByteArray> keys;
    keys.reserve(qsizetype(KnownKeys.size()));
    for (const QByteArrayView key : KnownKeys)
        keys.append(key.toByteArray());
    return keys;
}

QStringList keyChooserTexts() {
    QStringList texts;
    texts.reserve(qsizetype(KeyChooserEntries.size()));
    for (const QByteArrayView entry : KeyChooserEntries)
        texts.append(QString::fromLatin1(entry));
    return texts;
}

} // namespace CatalogueTerms
