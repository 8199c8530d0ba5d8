#include "importjsoncommand.h"

#include "apperror.h"
#include "catalogueimport.h"
#include "cataloguesaver.h"
#include "fileerror.h"
#include "itemlist.h"
#include "wholefile.h"

#include <QFile>

#include <cerrno>

namespace Cli {

// Far beyond the export of any catalogue this program can hold in memory.
constexpr qint64 kMaxJsonBytes = qint64(16) << 30;

int importJson(const QStringList &args) {
    if (args.size() != 2)
        throw AppError(QStringLiteral("usage: vandrel-cli import-json IN OUT"));
    const QString &in = args.at(0);
    const QString &out = args.at(1);

    QByteArray json;
    if (in == QLatin1String("-")) {
        QFile input;
        errno = 0;
        if (!input.open(0, QIODevice::ReadOnly))
            FileError::raise(errno != 0 ? errno : EIO);
        json = input.readAll();
        if (input.error() != QFileDevice::NoError)
            throw AppError(QStringLiteral("standard input: ") +
                           FileError::text(errno != 0 ? errno : EIO));
    } else if (const int error = WholeFile::read(in, json, kMaxJsonBytes)) {
        throw AppError(in + QStringLiteral(": ") +
                       (error == WholeFile::NotRegularFile ? WholeFile::reason(error)
                                                           : FileError::text(error, in)));
    }

    ItemList items;
    const QString wrong = CatalogueImport::readJson(json, items);
    if (!wrong.isEmpty())
        throw AppError((in == QLatin1String("-") ? QStringLiteral("standard input") : in) +
                       QStringLiteral(": ") + wrong);
    bool saved = true;
    try {
        saved = CatalogueSaver(out).save(items) == CatalogueSaver::Result::Saved;
    } catch (const AppError &error) {
        throw AppError(out + QStringLiteral(": ") + error.text());
    }
    if (!saved)
        throw AppError(CatalogueSaver::noBackupText(out) + QStringLiteral("; nothing was written"));
    return 0;
}

} // namespace Cli
