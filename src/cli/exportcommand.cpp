#include "exportcommand.h"

#include "apperror.h"
#include "catalogueexport.h"
#include "cataloguereader.h"
#include "codepage.h"
#include "itemlist.h"
#include "messagelog.h"

#include <QFile>

namespace Cli {

namespace {

const QString kUsage = QStringLiteral("usage: vandrel-cli export --format=csv|json FILE");

} // namespace

int exportCatalogue(const QStringList &args, QIODevice &out, QIODevice &err) {
    QString format;
    QStringList files;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg.startsWith(QLatin1String("--format=")))
            format = arg.mid(9);
        else if (arg == QLatin1String("--format") && i + 1 < args.size())
            format = args.at(++i);
        else
            files.append(arg);
    }
    const bool csv = format == QLatin1String("csv");
    if ((!csv && format != QLatin1String("json")) || files.size() != 1 ||
        files.first().startsWith(QLatin1Char('-')))
        throw AppError(kUsage);

    const QString &path = files.first();
    ItemList items;
    MessageLog log;
    try {
        ReadCatalogue(path, items, log);
    } catch (const AppError &error) {
        throw AppError(path + QStringLiteral(": ") + error.text());
    }
    try {
        if (csv)
            CatalogueExport::writeCsv(out, items);
        else
            CatalogueExport::writeJson(out, items);
    } catch (const AppError &error) {
        throw AppError(QStringLiteral("standard output: ") + error.text());
    }
    for (const QByteArray &line : log.lines())
        err.write(CodePage::toUnicode(line).toUtf8() + '\n');
    return log.count() == 0 ? 0 : 1;
}

int exportCatalogue(const QStringList &args) {
    QFile out;
    QFile err;
    out.open(1, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(2, QIODevice::WriteOnly | QIODevice::Unbuffered);
    return exportCatalogue(args, out, err);
}

} // namespace Cli
