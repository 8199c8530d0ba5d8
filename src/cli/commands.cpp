#include "commands.h"

#include "apperror.h"
#include "cataloguereader.h"
#include "cataloguewriter.h"
#include "codepage.h"
#include "itemlist.h"
#include "messagelog.h"

#include <cstdio>

namespace Cli {

void printError(const QString &text) {
    const QByteArray line = "vandrel-cli: " + text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

void writeOut(QByteArrayView bytes) {
    std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout);
}

namespace {

bool wrongArguments(const QStringList &files, qsizetype wanted, const char *usage) {
    if (files.size() == wanted)
        return false;
    printError(QStringLiteral("usage: vandrel-cli %1").arg(QLatin1String(usage)));
    return true;
}

void appendJsonText(QByteArray &out, QByteArrayView text) {
    out.append('"');
    CodePage::appendJsonString(out, text);
    out.append('"');
}

} // namespace

int dump(const QStringList &files) {
    if (wrongArguments(files, 1, "dump FILE"))
        return ExitFailure;
    ItemList items;
    MessageLog log;
    ReadCatalogue(files.first(), items, log);

    // Streamed by hand: a catalogue of 100 MB would take many times that as a QJsonDocument.
    QByteArray out;
    constexpr qsizetype flushAt = 1 << 20;
    out.reserve(flushAt + 4096);
    auto flushIfFull = [&out] {
        if (out.size() >= flushAt) {
            writeOut(out);
            out.resize(0);
        }
    };
    out.append("{\"items\":[");
    for (qsizetype i = 0; i < items.count(); ++i) {
        out.append(i == 0 ? "{\"name\":" : ",{\"name\":");
        appendJsonText(out, items.name(i));
        out.append(",\"lines\":[");
        const ItemRecord &record = items.record(i);
        for (qsizetype l = 0; l < record.count(); ++l) {
            if (l > 0)
                out.append(',');
            appendJsonText(out, record.lineView(l));
            flushIfFull();
        }
        out.append("]}");
    }
    out.append("],\"messages\":[");
    for (qsizetype m = 0; m < log.count(); ++m) {
        if (m > 0)
            out.append(',');
        appendJsonText(out, log.line(m));
        flushIfFull();
    }
    out.append("]}\n");
    writeOut(out);
    return log.count() == 0 ? ExitOk : ExitReported;
}

int rewrite(const QStringList &files) {
    if (wrongArguments(files, 2, "rewrite IN OUT"))
        return ExitFailure;
    ItemList items;
    MessageLog log;
    ReadCatalogue(files.at(0), items, log);
    for (const QByteArray &line : log.lines()) {
        const QByteArray text = CodePage::toUnicode(line).toUtf8() + '\n';
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    }
    WriteCatalogue(files.at(1), items);
    return log.count() == 0 ? ExitOk : ExitReported;
}

int run(const QString &command, const QStringList &files) {
    try {
        int status = ExitFailure;
        if (command == QLatin1String("dump"))
            status = dump(files);
        else if (command == QLatin1String("rewrite"))
            status = rewrite(files);
        else if (command == QLatin1String("check"))
            status = check(files);
        else if (command == QLatin1String("types"))
            status = types(files);
        else
            printError(QStringLiteral("unknown command \"%1\"; see --help").arg(command));
        std::fflush(stdout);
        return status;
    } catch (const AppError &error) {
        std::fflush(stdout);
        printError(error.text());
        return ExitFailure;
    }
}

} // namespace Cli
