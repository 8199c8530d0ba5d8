/*
 * Turns the name a file dialog returned into the path the program uses. The open choice keeps any
 * existing file or link, and the save choice keeps its start name unchanged; in the other cases a
 * suffix is added to a bare file name. Two helpers redirect this process's user settings and hide
 * completer popups.
 */
#include "dialogchoice.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Leaves chosen as it is when it is empty, when suffix is empty, when its file name already holds
// a '.', or when it is an existing folder. Only the last path component is checked, so a dot in a
// folder name does not count: "/tmp/cat" with suffix "pak" gives "/tmp/cat.pak", while
// "/tmp/cat.old" stays as it is.
QString withSuffix(const QString &chosen, const QString &suffix) {
    const QFileInfo info(chosen);
    if (chosen.isEmpty() || suffix.isEmpty() || info.fileName().contains(QLatin1Char('.')) ||
        info.isDir())
        return chosen;
    return chosen + QLatin1Char('.') + suffix;
}

QString absolute(const QString &path) {
    // Names are compared by their cleaned absolute paths, so "a/../b" and "b" match from the same
    // working folder. An empty path stays empty instead of becoming the working folder.
    return path.isEmpty() ? path : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

namespace DialogChoice {

QString opened(const QString &chosen, const QString &suffix) {
    const QFileInfo info(chosen);
    // isSymLink is checked as well because exists() follows the link, so a dangling link still
    // counts as the file chosen.
    if (info.exists() || info.isSymLink())
        return chosen;
    return withSuffix(chosen, suffix);
}

QString saved(const QString &chosen, const QString &startName, const QString &suffix) {
    // The start name chosen back is saved exactly as named, even without a suffix.
    if (!startName.isEmpty() && absolute(chosen) == absolute(startName))
        return chosen;
    return withSuffix(chosen, suffix);
}

void keepNothingBetweenRuns() {
    // Static, so the folder lives until the process ends and is removed then. A second call reuses
    // the same folder.
    static QTemporaryDir settings;
    // Without a folder of its own the settings go where nothing can be written.
    const QString path =
        settings.isValid() ? settings.path() : QStringLiteral("/dev/null/no-settings");
    // Both formats are redirected, because which one a QSettings object uses depends on how it is
    // constructed.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}

void closePopups(QFileDialog &dialog) {
    for (QCompleter *completer : dialog.findChildren<QCompleter *>()) {
        if (QAbstractItemView *popup = completer->popup(); popup->isVisible())
            popup->hide();
    }
}

} // namespace DialogChoice
