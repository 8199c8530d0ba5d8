#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIcon>
#include <QList>
#include <QString>

#include <optional>

// Pictures of ICON lines: a line whose key is exactly "ICON" and whose value is "BASE64=" followed
// by a PNG in Base64. A picture is decoded once, straight to the size it is shown at, under an
// allocation limit and with its size checked before its pixels are, and remembered with its line
// for the next lookups; a value that is not a decodable PNG has no picture. What is remembered is
// bounded by bytes, so a grid of many pictures is decoded once, not on every paint.
class IconPreviewCache {
public:
    // Pictures larger than this many pixels on a side are shown scaled down to it.
    static constexpr int ToolTipSide = 256;
    // The thumbnail's side at most: more than a grid row is high.
    static constexpr int ThumbnailSide = 64;
    // Memory a picture may take decoded, in megabytes: a PNG whose header says it needs more is
    // not decoded.
    static constexpr int AllocationLimitMb = 64;
    // A value with more Base64 than this has no picture: decoding it would stall the grid.
    static constexpr qsizetype MaxBase64Bytes = 64 * 1024 * 1024;
    // What the remembered pictures may take, and lines that only the cache still holds.
    static constexpr qsizetype MaxBytes = 64 * 1024 * 1024;

    struct Preview {
        QIcon thumbnail;
        // Rich text showing the picture at its size, up to ToolTipSide pixels.
        QString toolTip;
    };

    // The picture of line, or null when it has none. The pointer stays valid until the next call.
    // Looking up a line seen before costs no decoding, and nothing at all while its buffer is
    // the one seen (lines share their buffers when copied).
    const Preview *find(const QByteArray &line);

    // The picture of a value "BASE64=" + PNG; nothing when it is not one.
    static std::optional<Preview> decode(QByteArrayView value);

private:
    struct Entry {
        QByteArray line; // shares the buffer of the line it was made for
        std::optional<Preview> preview;
        qsizetype previewBytes = 0;
    };
    // Drops the least recently used entries until the rest fit in MaxBytes.
    void trim();

    QList<Entry> m_entries; // most recently used first
};
