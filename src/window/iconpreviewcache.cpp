/*
 * Finds and decodes the pictures of ICON lines. find checks the key and the PNG prefix, then looks
 * the line up in m_entries, first by buffer and then by content. It decodes only on a miss and
 * moves each hit to the front, so the list stays in most-recently-used order. trim then drops
 * entries from the back once the running byte total passes MaxBytes. decode checks the Base64
 * length, the header's size and the pixel count before any pixels are read.
 */
#include "iconpreviewcache.h"

#include "catalogueterms.h"
#include "itemrecord.h"
#include "pngvalue.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

const IconPreviewCache::Preview *IconPreviewCache::find(const QByteArray &line) {
    if (ItemRecord::keyOf(line) != CatalogueTerms::IconKey)
        return nullptr;
    const QByteArrayView value = ItemRecord::valueOf(line);
    if (!PngValue::startsWithPng(value))
        return nullptr;

    // Two passes: comparing buffer pointers costs nothing, so a full content comparison runs only
    // when no entry shares the caller's buffer.
    qsizetype found = -1;
    for (qsizetype i = 0; i < m_entries.size() && found < 0; ++i) {
        if (m_entries[i].line.constData() == line.constData() &&
            m_entries[i].line.size() == line.size())
            found = i;
    }
    for (qsizetype i = 0; i < m_entries.size() && found < 0; ++i) {
        if (m_entries[i].line == line) {
            // Assigning makes the entry share the caller's buffer, so the next lookup of this line
            // ends in the first pass.
            m_entries[i].line = line; // from now on found by its buffer
            found = i;
        }
    }
    if (found < 0) {
        // A line with no decodable picture is remembered too, with no preview and zero
        // previewBytes, so it is not decoded again.
        Entry entry{line, decode(value), 0};
        if (entry.preview) {
            // Its pixels, and the tooltip's text (a PNG in Base64, as UTF-16).
            const QSize side = entry.preview->thumbnail.availableSizes().value(0);
            // For example, a 64x32 thumbnail counts 64*32*4 = 8192 bytes, plus two bytes per
            // tooltip character.
            entry.previewBytes = qsizetype(side.width()) * side.height() * 4 +
                                 entry.preview->toolTip.size() * qsizetype(sizeof(QChar));
        }
        m_entries.prepend(std::move(entry));
        trim();
    } else if (found > 0) {
        // At index 0 the entry is already first and needs no move.
        m_entries.move(found, 0);
    }
    // The first entry is the one just found or inserted; trim never drops it, so the pointer is
    // valid.
    const std::optional<Preview> &preview = m_entries.first().preview;
    return preview ? &*preview : nullptr;
}

void IconPreviewCache::trim() {
    // A line that only the cache holds is its cost too; the first entry always stays.
    qsizetype total = 0;
    qsizetype keep = 0;
    for (; keep < m_entries.size(); ++keep) {
        const Entry &entry = m_entries.at(keep);
        // isDetached means no line outside the cache shares this buffer, so its bytes count
        // against the limit.
        total += entry.previewBytes + (entry.line.isDetached() ? entry.line.size() : 0);
        // Example with MaxBytes at 64 MiB: entries of 40, 20 and 10 MiB give totals 40, 60 and 70,
        // so keep stops at 2. The first entry stays even if it alone is over the limit.
        if (keep > 0 && total > MaxBytes)
            break;
    }
    m_entries.resize(keep);
}

std::optional<IconPreviewCache::Preview> IconPreviewCache::decode(QByteArrayView value) {
    // Subtracting the prefix leaves the length of the Base64 text itself.
    if (value.size() - PngValue::Prefix.size() > MaxBase64Bytes)
        return std::nullopt;
    const std::optional<QByteArray> png = PngValue::decode(value);
    if (!png)
        return std::nullopt;

    QBuffer buffer;
    buffer.setData(*png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Only the PNG reader is used, whatever the bytes look like.
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(AllocationLimitMb);
    const QSize size = reader.size();
    // 64 MiB at 4 bytes per pixel allows 16,777,216 pixels.
    constexpr qint64 kMaxPixels = qint64(AllocationLimitMb) * 1024 * 1024 / 4;
    // The size comes from the header alone; an unreadable header gives an empty size and no
    // picture.
    if (size.isEmpty() || qint64(size.width()) * size.height() > kMaxPixels)
        return std::nullopt;
    // Decoded straight to the largest size shown, never at full size.
    if (size.width() > ToolTipSide || size.height() > ToolTipSide) {
        // For example, 1024x512 is read as 256x128; expandedTo keeps a very thin picture at least
        // one pixel high or wide.
        reader.setScaledSize(
            size.scaled(ToolTipSide, ToolTipSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;

    QByteArray shown;
    QBuffer shownBuffer(&shown);
    shownBuffer.open(QIODevice::WriteOnly);
    // The scaled image is encoded to PNG again, so the tooltip carries at most ToolTipSide pixels
    // per side.
    image.save(&shownBuffer, "PNG");

    // The thumbnail is scaled from the already reduced image, never from the full-size one.
    const QImage thumbnail = image.width() > ThumbnailSide || image.height() > ThumbnailSide
                                 ? image.scaled(ThumbnailSide, ThumbnailSide, Qt::KeepAspectRatio,
                                                Qt::SmoothTransformation)
                                 : image;
    Preview preview;
    preview.thumbnail = QIcon(QPixmap::fromImage(thumbnail));
    // The width and height given are those of the decoded, possibly scaled, image.
    preview.toolTip = QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"%2\" "
                                     "height=\"%3\">")
                          .arg(QString::fromLatin1(shown.toBase64()))
                          .arg(image.width())
                          .arg(image.height());
    return preview;
}
