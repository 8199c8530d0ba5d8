#include "iconpreviewcache.h"

#include "itemrecord.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace {

constexpr QByteArrayView kIconKey = "ICON";
constexpr QByteArrayView kBase64Prefix = "BASE64=";
constexpr QByteArrayView kPngSignature = "\x89PNG\r\n\x1a\n";
// Twelve Base64 characters carry nine bytes, enough for the signature.
constexpr qsizetype kSignatureChars = 12;

bool startsWithPng(QByteArrayView base64) {
    if (base64.size() < kSignatureChars)
        return false;
    const QByteArray head = QByteArray::fromBase64(base64.first(kSignatureChars).toByteArray());
    return QByteArrayView(head).startsWith(kPngSignature);
}

} // namespace

const IconPreviewCache::Preview *IconPreviewCache::find(const QByteArray &line) {
    if (ItemRecord::keyOf(line) != kIconKey)
        return nullptr;
    const QByteArrayView value = ItemRecord::valueOf(line);
    if (!value.startsWith(kBase64Prefix) || !startsWithPng(value.sliced(kBase64Prefix.size())))
        return nullptr;

    qsizetype found = -1;
    for (qsizetype i = 0; i < m_entries.size() && found < 0; ++i) {
        if (m_entries[i].line.constData() == line.constData() &&
            m_entries[i].line.size() == line.size())
            found = i;
    }
    for (qsizetype i = 0; i < m_entries.size() && found < 0; ++i) {
        if (m_entries[i].line == line) {
            m_entries[i].line = line; // from now on found by its buffer
            found = i;
        }
    }
    if (found < 0) {
        m_entries.prepend({line, decode(value)});
        if (m_entries.size() > MaxEntries)
            m_entries.removeLast();
        found = 0;
    } else if (found > 0) {
        m_entries.move(found, 0);
    }
    const std::optional<Preview> &preview = m_entries.first().preview;
    return preview ? &*preview : nullptr;
}

std::optional<IconPreviewCache::Preview> IconPreviewCache::decode(QByteArrayView value) {
    if (!value.startsWith(kBase64Prefix))
        return std::nullopt;
    const QByteArray::FromBase64Result png = QByteArray::fromBase64Encoding(
        value.sliced(kBase64Prefix.size()).toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!png || !QByteArrayView(*png).startsWith(kPngSignature))
        return std::nullopt;

    QBuffer buffer;
    buffer.setData(*png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(AllocationLimitMb);
    const QSize size = reader.size();
    constexpr qint64 kMaxPixels = qint64(AllocationLimitMb) * 1024 * 1024 / 4;
    if (size.isEmpty() || qint64(size.width()) * size.height() > kMaxPixels)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;

    if (image.width() > ToolTipSide || image.height() > ToolTipSide)
        image =
            image.scaled(ToolTipSide, ToolTipSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray shown;
    QBuffer shownBuffer(&shown);
    shownBuffer.open(QIODevice::WriteOnly);
    image.save(&shownBuffer, "PNG");

    Preview preview;
    preview.thumbnail = QIcon(QPixmap::fromImage(image));
    preview.toolTip = QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"%2\" "
                                     "height=\"%3\">")
                          .arg(QString::fromLatin1(shown.toBase64()))
                          .arg(image.width())
                          .arg(image.height());
    return preview;
}
