#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>

struct CliFailure;
class ItemList;
class MessageLog;
struct ReadOutcome;

namespace Cli {

enum Exit { ExitOk = 0, ExitReported = 1, ExitFailure = 2, ExitStoppedEarly = 3 };

// The command line after the command's name: file names as the raw bytes given, and the options.
struct Arguments {
    QList<QByteArray> files;
    bool partial = false; // rewrite: write OUT although the read stopped early
    bool inPlace = false; // rewrite: overwrite OUT in place when its folder takes no temporary file
    bool warnings = false;     // check: the warnings too, after each item's messages
    bool json = false;         // check: every problem as a JSON object a line instead
    QByteArray format;         // export: csv or json
    bool ignoreBackup = false; // read or write a catalogue file although a save of it was cut short
};

// Runs one command of the companion; returns its exit status. Prints to stdout and stderr.
int run(QByteArrayView command, const Arguments &args);

int dump(const Arguments &args);
int rewrite(const Arguments &args);
int check(const Arguments &args);
int types(const Arguments &args);

// The catalogue a command reads, emptied first. It lives until the process ends: freeing a
// million records one by one would only add to the run time, as the system takes the pages back
// at exit anyway.
ItemList &catalogueUntilExit();

// Runs work; an AppError or an out-of-memory in it becomes a CliFailure naming path. Where the
// error's text names path as the core shows a name that is no UTF-8 (QFile::decodeName), the
// bytes given are printed in its place.
void forFile(QByteArrayView path, const std::function<void()> &work);

// Reads the catalogue named by arg ("-": standard input); failures name the file.
ReadOutcome readInput(const QByteArray &arg, ItemList &items, MessageLog &log);

// The exit status of a read: stopped early, reported something, or clean.
int statusOf(const ReadOutcome &outcome, const MessageLog &log);

// "No backup of OUT could be made beside it", OUT as the bytes given.
QByteArray noBackupText(const QByteArray &out);

// Writes items to out, a name as the bytes given: "-" is standard output, any other name is saved
// as CatalogueSaver saves it. Returns false, with nothing written, when out's folder takes no
// temporary file and inPlace is not set. Throws CliFailure naming out (or "standard output").
bool writeCatalogue(const QByteArray &out, const ItemList &items, bool inPlace = false);

// The name printed for a file argument: "standard input" for "-", else the bytes given.
QByteArray inputName(const QByteArray &arg);

// Prints "vandrel-cli: PATH: TEXT", with the system's reason after an "I/O error %d".
void printFailure(const CliFailure &failure);
// Writes "vandrel-cli: " + text and a line end to stderr.
void printError(QByteArrayView text);
// Writes bytes to stdout unchanged, all of them; throws CliFailure ("standard output") when the
// system refuses (a full disk, a closed pipe).
void writeOut(QByteArrayView bytes);
// Runs work that writes to stdout; an AppError in it (a write the system refused) becomes a
// CliFailure naming standard output.
void writingOut(const std::function<void()> &work);

} // namespace Cli
