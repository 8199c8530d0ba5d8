/*
 * Parses and runs the set command. parseSet turns the words after "set" into a SetRequest: it
 * checks that exactly one of --key with --value, --rename or --remove is given along with two file
 * names, converts KEY, VALUE and NEW from UTF-8 to code page bytes, compiles REGEX to ignore case,
 * and refuses a change that BulkChange::problem() objects to. set() reads IN into the program's
 * catalogue and echoes the reader's log on standard error. It stops without writing if the read
 * ended early and --partial was not given; otherwise it changes the items record by record, writes
 * OUT and reports the counts. Parse errors are printed and give an empty result.
 */
#include "setcommand.h"

#include "apperror.h"
#include "bufferedoutput.h"
#include "cataloguereader.h"
#include "codepage.h"
#include "commands.h"
#include "itemlist.h"
#include "messagelog.h"

#include <QStringDecoder>

#include <unistd.h>

namespace Cli {

namespace {

const char kUsage[] = "usage: vandrel-cli set [--match REGEX] [--in names|keys|values|all] "
                      "(--key KEY --value VALUE | --rename OLD NEW | --remove KEY) IN OUT";

const char kHelp[] =
    "Usage: vandrel-cli set [--match REGEX] [--in names|keys|values|all]\n"
    "                       (--key KEY --value VALUE | --rename OLD NEW | --remove KEY) IN OUT\n"
    "Reads IN, changes its items and writes them to OUT as rewrite does:\n"
    "  --key KEY --value VALUE  set every KEY line to VALUE; an item without KEY gets the line\n"
    "                           KEY: VALUE at its end\n"
    "  --rename OLD NEW         rename every OLD line to NEW, its value kept\n"
    "  --remove KEY             remove every KEY line\n"
    "Keys compare ignoring letter case. With --match, only the items whose name, keys, values\n"
    "or any of them (--in; all when not given) the regular expression matches, ignoring case.\n"
    "KEY, VALUE and REGEX are UTF-8 text; keys and values are written in windows-1250.\n"
    "\"N items, M lines changed\" goes to standard error. --partial, --in-place and\n"
    "--ignore-backup work as for rewrite; IN and OUT may be \"-\".\n";

// Any AppError from writing to standard error is swallowed, so a closed or full stderr cannot
// abort the command over a message or the final counts.
void writeError(QByteArrayView bytes) {
    try {
        BufferedOutput err(STDERR_FILENO);
        err.append(bytes);
        err.flush();
    } catch (const AppError &) {
    }
}

// Text from the command line (UTF-8) as code page bytes; prints why not and returns nothing.
std::optional<QByteArray> codePageBytes(const QByteArray &option, const QByteArray &word) {
    // The whole word is decoded in one call, and hasError() then tells whether any of it was not
    // valid UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(word);
    if (decoder.hasError()) {
        printError(option + ": \"" + word + "\" is not UTF-8 text");
        return std::nullopt;
    }
    // firstUnencodable gives the index of the first character the code page cannot hold, and a
    // negative number when every one fits.
    if (const qsizetype at = CodePage::firstUnencodable(text); at >= 0) {
        // A character outside the Basic Multilingual Plane takes two UTF-16 units, so the quoted
        // piece takes both halves of the surrogate pair rather than half a character.
        const qsizetype size = text.at(at).isHighSurrogate() ? 2 : 1;
        printError(option + ": \"" + word + "\" holds \"" + text.mid(at, size).toUtf8() +
                   "\", which windows-1250 cannot hold");
        return std::nullopt;
    }
    return CodePage::fromUnicode(text);
}

// The word is compared exactly, so letter case counts: "Keys" is refused.
std::optional<BulkChange::Where> whereFrom(const QByteArray &word) {
    if (word == "names")
        return BulkChange::Where::Names;
    if (word == "keys")
        return BulkChange::Where::Keys;
    if (word == "values")
        return BulkChange::Where::Values;
    if (word == "all")
        return BulkChange::Where::All;
    return std::nullopt;
}

QByteArray counted(qsizetype count, const char *one, const char *many) {
    return QByteArray::number(count) + ' ' + (count == 1 ? one : many);
}

} // namespace

// Options may come in any order, even between the file names, and each may be given once; which
// combination is legal is checked only after every word has been read.
std::optional<SetRequest> parseSet(const Arguments &args) {
    SetRequest request;
    request.ignoreBackup = args.ignoreBackup;
    const QList<QByteArray> &words = args.files;
    QList<QByteArray> files;
    std::optional<QByteArray> key, value, newKey, removed, match, where;
    int operations = 0;
    bool optionsEnd = false;
    auto usage = [] {
        printError(kUsage);
        return std::nullopt;
    };

    for (qsizetype i = 0; i < words.size(); ++i) {
        const QByteArray &word = words.at(i);
        // "-" alone is a file name, and after "--" every word is a file even if it starts with a
        // dash.
        if (optionsEnd || word == "-" || !word.startsWith('-')) {
            files.append(word);
            continue;
        }
        if (word == "--") {
            optionsEnd = true;
            continue;
        }
        // Help returns at once, so the words after it are never looked at and cannot make the
        // command line wrong.
        if (word == "-h" || word == "--help") {
            request.help = true;
            return request;
        }
        if (word == "--partial") {
            request.partial = true;
            continue;
        }
        if (word == "--in-place") {
            request.inPlace = true;
            continue;
        }
        if (word == "--ignore-backup") {
            request.ignoreBackup = true;
            continue;
        }
        // An option with values: "--option VALUE" or "--option=VALUE" (--rename takes two).
        const qsizetype eq = word.indexOf('=');
        const QByteArray name = eq < 0 ? word : word.first(eq);
        const int wanted = name == "--rename" ? 2 : 1;
        QList<QByteArray> given;
        // The =VALUE form works only for one-value options, so "--rename=OLD" leaves given empty
        // and take refuses it. Otherwise the next words are taken whatever they start with, which
        // lets a value begin with a dash.
        if (eq >= 0 && wanted == 1) {
            given.append(word.sliced(eq + 1));
        } else if (eq < 0) {
            for (int n = 0; n < wanted && i + 1 < words.size(); ++n)
                given.append(words.at(++i));
        }
        auto take = [&](std::optional<QByteArray> &into) {
            // Refuses an option given twice, or one that has fewer values left on the line than it
            // takes.
            if (into || given.size() != wanted)
                return false;
            into = given.first();
            return true;
        };
        bool ok = false;
        if (name == "--key") {
            ok = take(key);
            ++operations;
        } else if (name == "--value") {
            ok = take(value);
        } else if (name == "--rename") {
            // --rename stores OLD in key, so --key together with --rename fails here, whichever
            // comes first.
            ok = take(key) && given.size() == 2;
            if (ok)
                newKey = given.at(1);
            ++operations;
        } else if (name == "--remove") {
            ok = take(removed);
            ++operations;
        } else if (name == "--match") {
            ok = take(match);
        } else if (name == "--in") {
            ok = take(where);
        } else {
            printError("unknown option \"" + word + "\"; see vandrel-cli set --help");
            return std::nullopt;
        }
        if (!ok)
            return usage();
    }
    // Exactly one operation, with what it needs.
    if (operations != 1 || files.size() != 2 || (key && !newKey && !value) ||
        (value && (!key || newKey)))
        return usage();
    request.in = files.at(0);
    request.out = files.at(1);

    // --in is checked before the pattern, so --in without --match is refused even when all else is
    // right. When --in is not given, where stays All.
    if (where) {
        if (!match) {
            printError("--in goes with --match; see vandrel-cli set --help");
            return std::nullopt;
        }
        const std::optional<BulkChange::Where> scope = whereFrom(*where);
        if (!scope) {
            printError("--in takes names, keys, values or all, not \"" + *where + '"');
            return std::nullopt;
        }
        request.where = *scope;
    }
    if (match) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString pattern = decoder.decode(*match);
        // An empty pattern would match every item, so it is refused along with undecodable bytes.
        if (decoder.hasError() || pattern.isEmpty()) {
            printError("--match: \"" + *match + "\" is " +
                       (pattern.isEmpty() ? "empty" : "not UTF-8 text"));
            return std::nullopt;
        }
        QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
        if (!expression.isValid()) {
            printError("--match: \"" + *match +
                       "\" is not a regular expression: " + expression.errorString().toUtf8() +
                       " at offset " + QByteArray::number(expression.patternErrorOffset()));
            return std::nullopt;
        }
        request.match = expression;
    }

    // Errors about the key quote the option it was typed with. Key is always set when removed is
    // not, because every legal combination other than --remove went through --key or --rename.
    const QByteArray keyOption = removed ? "--remove" : newKey ? "--rename" : "--key";
    const std::optional<QByteArray> keyBytes = codePageBytes(keyOption, removed ? *removed : *key);
    if (!keyBytes)
        return std::nullopt;
    if (removed) {
        request.change = BulkChange::removeKey(*keyBytes);
    } else if (newKey) {
        const std::optional<QByteArray> newBytes = codePageBytes("--rename", *newKey);
        if (!newBytes)
            return std::nullopt;
        request.change = BulkChange::renameKey(*keyBytes, *newBytes);
    } else {
        const std::optional<QByteArray> valueBytes = codePageBytes("--value", *value);
        if (!valueBytes)
            return std::nullopt;
        request.change = BulkChange::setValue(*keyBytes, *valueBytes);
    }
    // Bytes that the code page can hold may still make a line that would not read back, an empty
    // key for one. The change is refused before any file is read.
    if (const QString problem = request.change->problem(); !problem.isEmpty()) {
        printError(problem.toUtf8() + "; it would not read back");
        return std::nullopt;
    }
    return request;
}

int set(const SetRequest &request) {
    if (request.help) {
        writeOut(kHelp);
        return ExitOk;
    }
    // The catalogue is held until the program exits. readInput fills it, and the changes below
    // replace its records in place.
    ItemList &items = catalogueUntilExit();
    MessageLog log;
    const ReadOutcome outcome = readInput(request.in, items, log);
    // Log lines are code page bytes and are turned into UTF-8 for stderr. They are printed even
    // when the read stopped early.
    for (const QByteArray &line : log.lines())
        writeError(CodePage::toUnicode(line).toUtf8() + '\n');
    // Without --partial, an incomplete read writes nothing, so OUT is not replaced by a truncated
    // catalogue. bytesLeft is negative when the rest of the input's size is not known.
    if (outcome.stoppedEarly() && !request.partial) {
        QByteArray text = inputName(request.in) + ": read only up to line " +
                          QByteArray::number(outcome.stopLine);
        if (outcome.bytesLeft >= 0)
            text += ", " + QByteArray::number(outcome.bytesLeft) + " bytes not read";
        printError(text + "; " + (request.out == "-" ? "standard output" : request.out) +
                   " not written (--partial writes it anyway)");
        return ExitStoppedEarly;
    }

    // Each record is replaced as soon as it is made, so that the old and the new catalogue are
    // never held whole at once.
    BulkChange::Counts counts;
    // applyTo returns nothing for a record it would not change, so untouched items are neither
    // rebuilt nor counted.
    auto change = [&](qsizetype index) {
        qsizetype lines = 0;
        if (std::optional<ItemRecord> record =
                request.change->applyTo(items.record(index), lines)) {
            items.setRecord(index, std::move(*record));
            ++counts.items;
            counts.lines += lines;
        }
    };
    forFile(inputName(request.in), [&] {
        // matching builds its whole index list before the first change, so which items match
        // depends on the catalogue as read, not on earlier changes.
        if (request.match) {
            for (const qsizetype index : BulkChange::matching(items, *request.match, request.where))
                change(index);
        } else {
            for (qsizetype index = 0; index < items.count(); ++index)
                change(index);
        }
    });

    // On failure the counts are not printed. The message joins noBackupText's text for OUT with
    // the hint about --in-place.
    if (!writeCatalogue(request.out, items, request.inPlace)) {
        printError(noBackupText(request.out) + "; " + request.out +
                   " was not written (--in-place overwrites it in place without a backup)");
        return ExitFailure;
    }
    // Example: two items, one holding two OWNER lines with other values and one with a single such
    // line, set to a new value, give "2 items, 3 lines changed".
    writeError(counted(counts.items, "item", "items") + ", " +
               counted(counts.lines, "line", "lines") + " changed\n");
    // The status depends only on the read's outcome and the log, so changing nothing gives the
    // same status as changing many items.
    return statusOf(outcome, log);
}

} // namespace Cli
