#pragma once

#include "filestamp.h"
#include "messagelog.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The file a catalogue came from or went to last, as this editor left it.
struct CatalogueFile {
    // Where Load stopped before the end of its file: line 0 when reading failed part-way,
    // bytesLeft -1 when unknown. The file is known by its identity and by its content (the bytes
    // the reader took and their hash), so that the same bytes put back under a new inode still
    // count as that file.
    struct PartialRead {
        FileStamp file;
        qint64 line = 0;
        qint64 bytesLeft = -1;
        qint64 bytesRead = 0;
        quint64 contentHash = 0;
    };
    // The file last loaded or saved to, by the bytes of the name it was reached under, its stamp
    // then and the ContentHash of the stamp.size bytes the editor read or wrote there (none when
    // the editor did not see them all).
    struct OnDisk {
        QByteArray native;
        FileStamp stamp;
        std::optional<quint64> contentHash;
    };

    QString loadedPath; // the file last chosen for Load (the open dialog starts there)
    QString path;       // the file last chosen for Load or Save (the save dialog starts there)
    // The system's bytes of loadedPath and path: a name that came as bytes which are no valid text
    // (the command line) is read and written by them when it comes back as text.
    QByteArray loadedNative;
    QByteArray native;
    // None when the file was not on disk.
    std::optional<OnDisk> onDisk;
    // What the last Load left unread; gone after a save onto that file, File New or a Load.
    std::optional<PartialRead> partialRead;
    // The reader's messages of the Load that made the catalogue; none after File New or an
    // import.
    QList<Fault> readerFaults;
};

// What a whole catalogue belongs to besides its items: its file and the positions of its history
// that hold nothing unwritten (clean) and that were last written to the file (written), -1 for
// none. A step that replaces the whole catalogue (Load, File New) swaps it with the items.
struct CatalogueFileState {
    CatalogueFile file;
    int cleanPosition = 0;
    int writtenPosition = -1;
};
