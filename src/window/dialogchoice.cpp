#include "dialogchoice.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString withSuffix(const QString &chosen, const QString &suffix) {
    const QFileInfo info(chosen);
    if (chosen.isEmpty() || suffix.isEmpty() || info.fileName().contains(QLatin1Char('.')) ||
        info.isDir())
        return chosen;
    return chosen + QLatin1Char('.') + suffix;
}

QString absolute(const QString &path) {
    return path.isEmpty() ? path : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

namespace DialogChoice {

QString opened(const QString &chosen, const QString &suffix) {
    const QFileInfo info(chosen);
    if (info.exists() || info.isSymLink())
        return chosen;
    return withSuffix(chosen, suffix);
}

QString saved(const QString &chosen, const QString &startName, const QString &suffix) {
    if (!startName.isEmpty() && absolute(chosen) == absolute(startName))
        return chosen;
    return withSuffix(chosen, suffix);
}

} // namespace DialogChoice
