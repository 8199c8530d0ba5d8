#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>

#include <array>

// The catalogue's fixed words: the keys that have rules of their own, the key chooser's entries,
// the required keys and the keys a new item starts with. Keys are compared as bytes; the lists
// keep the order in which they are offered, checked and written.
namespace CatalogueTerms {

inline constexpr QByteArrayView TypeKey = "TYP";
inline constexpr QByteArrayView NameKey = "NAZEV";
inline constexpr QByteArrayView DescriptionKey = "POPIS";
inline constexpr QByteArrayView UrlKey = "URL";
inline constexpr QByteArrayView UrlIpKey = "URLIP";
inline constexpr QByteArrayView UrlInetKey = "URLINET";
inline constexpr QByteArrayView AreaKey = "OBLAST";
inline constexpr QByteArrayView TimestampKey = "TIMESTAMP";
inline constexpr QByteArrayView IconKey = "ICON";
inline constexpr QByteArrayView ContactKey = "KONTAKT";
inline constexpr QByteArrayView PrivateKey = "PRIVATNI";
inline constexpr QByteArrayView IdKey = "IDPOLOZKY";

// The key chooser's entry that is not a key: it imports a PNG file as a new ICON row.
inline constexpr QByteArrayView IconChoice = "<BASE64-ICON>";

// The twelve known keys in their order (the export's first columns).
inline constexpr std::array<QByteArrayView, 12> KnownKeys = {
    TypeKey, NameKey,      DescriptionKey, UrlKey,     UrlIpKey,   UrlInetKey,
    AreaKey, TimestampKey, IconKey,        ContactKey, PrivateKey, IdKey};

// The key chooser's thirteen entries in their order: the known keys with IconChoice after ICON.
inline constexpr std::array<QByteArrayView, 13> KeyChooserEntries = {
    TypeKey,      NameKey, DescriptionKey, UrlKey,     UrlIpKey,   UrlInetKey, AreaKey,
    TimestampKey, IconKey, IconChoice,     ContactKey, PrivateKey, IdKey};

// The keys every item must have, in the order their absence is reported.
inline constexpr std::array<QByteArrayView, 2> RequiredKeys = {NameKey, TypeKey};

// The rows a new item starts with, in order: all empty but TIMESTAMP, which holds the time now.
inline constexpr std::array<QByteArrayView, 8> NewItemKeys = {
    TypeKey, NameKey, DescriptionKey, UrlKey, UrlIpKey, UrlInetKey, AreaKey, TimestampKey};

// KnownKeys as a list of byte strings.
QList<QByteArray> knownKeyList();

// KeyChooserEntries as the texts the key chooser shows (the words are ASCII).
QStringList keyChooserTexts();

} // namespace CatalogueTerms
