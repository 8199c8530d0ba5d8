#pragma once

// The backup an interrupted in-place save leaves, made by hand: the journal's header, then the
// old content. The save it records was writing newContent.

#include "contenthash.h"
#include "savebackup.h"

#include <QByteArray>

inline QByteArray backupBytes(const QByteArray &old, const QByteArray &newContent) {
    ContentHash oldHash;
    oldHash.add(old);
    ContentHash newHash;
    newHash.add(newContent);
    return SaveBackup::headerFor(
               {old.size(), oldHash.value(), newContent.size(), newHash.value()}) +
           old;
}
