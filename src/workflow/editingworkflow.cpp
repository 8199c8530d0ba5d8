/*
 * Drives the catalogue editor: the item list, the grid rows of one entry, the message log, an undo
 * history of catalogue steps, and the catalogue's file. m_listSelection is the entry chosen in the
 * list, m_lastItemIndex is the entry whose record the rows hold, and m_itemSaved says whether the
 * rows still match it. Actions that leave that entry go through settleUnsavedChanges first. Each
 * change of the list is a step pushed through pushStep, and the modified flag compares the
 * history's index with m_cleanPosition. Load, import and save keep m_file up to date, and saveTo
 * consults it before replacing data the editor never saw.
 */
#include "editingworkflow.h"

#include "apperror.h"
#include "catalogueitemcount.h"
#include "cataloguereader.h"
#include "cataloguesaver.h"
#include "catalogueterms.h"
#include "cataloguewriter.h"
#include "changerecordsstep.h"
#include "codepage.h"
#include "contenthash.h"
#include "deleteitemstep.h"
#include "freshcatalogue.h"
#include "inputfile.h"
#include "insertitemsstep.h"
#include "itemclipboard.h"
#include "prompter.h"
#include "replacecataloguestep.h"
#include "savebackup.h"
#include "saveitemstep.h"
#include "savesystem.h"
#include "validation.h"
#include "validationbatch.h"
#include "valuesources.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>

#include <utility>

namespace {

using CatalogueTerms::IconChoice;
using CatalogueTerms::IconKey;
using CatalogueTerms::NameKey;

// Upper-cases only the bytes a to z; every other byte, including code page letters above 0x7F,
// stays as it is. For example, "icon" becomes "ICON".
QByteArray upperAscii(QByteArray text) {
    for (char &c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return text;
}

} // namespace

EditingWorkflow::EditingWorkflow(Prompter &prompter, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_prompter(prompter)
    , m_clock(clock)
    , m_itemListModel(m_items)
    , m_messageLogModel(m_log) {
    // Any change of the rows makes the shown item unsaved, so the methods that fill the rows mark
    // the item saved only after they have filled them.
    connect(&m_rows, &GridRows::rowsAboutToChange, this, [this] { setItemSaved(false); });
    // Back at the position last written or loaded, nothing is left to write.
    connect(&m_history, &QUndoStack::indexChanged, this,
            [this](int index) { setModified(index != m_cleanPosition); });
}

EditingWorkflow::~EditingWorkflow() {
    // The window that follows the history is itself being destroyed when it destroys the
    // workflow; the stack's last reports (clear() in its destructor) must reach nobody.
    m_history.blockSignals(true);
}

void EditingWorkflow::setListSelection(qsizetype index) {
    // Out-of-range indexes are ignored, while -1 (no selection) is allowed. An unchanged index
    // emits nothing.
    if (index < -1 || index >= m_items.count() || index == m_listSelection)
        return;
    m_listSelection = index;
    Q_EMIT listSelectionChanged(index);
}

// Returns whether the caller may go on. There is nothing to settle when no item is shown or its
// rows are saved, and any answer but Yes discards the rows. Yes saves the rows into storeTo by
// selecting it briefly, because saveItem writes into the selected entry; -1 saves them as a new
// entry. The earlier selection is then restored.
bool EditingWorkflow::settleUnsavedChanges(qsizetype storeTo) {
    if (!m_rows.hasLines() || m_itemSaved)
        return true;
    if (m_prompter.ask(QStringLiteral("Save changes ?")) != Prompter::Answer::Yes)
        return true;
    const qsizetype selected = m_listSelection;
    setListSelection(storeTo);
    saveItem();
    setListSelection(selected);
    if (m_itemSaved)
        return true;
    // Closing this box discards, like Yes.
    if (m_prompter.ask(QStringLiteral("Validation failed. Discard changes?")) ==
        Prompter::Answer::No) {
        // The user keeps the unsaved rows, so the list points back at the entry they belong to and
        // the caller must stop.
        setListSelection(storeTo);
        return false;
    }
    return true;
}

void EditingWorkflow::selectItem() {
    if (m_listSelection < 0)
        return;
    // Settles into the entry the rows came from, not into the newly chosen one.
    if (!settleUnsavedChanges(m_lastItemIndex))
        return;
    const qsizetype selected = m_listSelection;
    // Every line as its own row, as stored: repeated keys (several ICON lines) keep every value.
    // One change for the whole item, so that a view lays out the grid once.
    m_rows.replaceLines(m_items.record(selected).lines());
    setLastItemIndex(selected);
    setItemSaved(true);
}

void EditingWorkflow::newItem() {
    if (!settleUnsavedChanges(m_listSelection))
        return;
    // Nothing is selected while the rows hold a new entry, which is what makes Save item append
    // it.
    setListSelection(-1);
    setLastItemIndex(-1);
    m_rows.clear();
    // Every key empty but the timestamp, which holds the time now.
    for (const QByteArrayView key : CatalogueTerms::NewItemKeys) {
        m_rows.setValueByKey(key, key == CatalogueTerms::TimestampKey ? MakeTimestamp(m_clock)
                                                                      : QByteArray());
    }
    setItemSaved(true);
}

void EditingWorkflow::saveItem() {
    // Validates first in either case, because validate() also writes its findings to the log and
    // sets whether Save item is enabled.
    const bool passed = validate();
    if (m_listSelection < 0) {
        if (!passed) {
            setSaveItemEnabled(true);
            m_log.append(QByteArrayLiteral("Validate FAILED! Item NOT saved !"));
            Q_EMIT actionReported(QStringLiteral("Item not saved: it fails validation"));
            return;
        }
        // Picks the row holding the name: the first whose key equals NameKey exactly, otherwise
        // the first that matches it regardless of case. For example, a lone "Nazev" row still
        // names the new entry. An update takes the last exact match instead.
        int nameRow = -1;
        for (int row = 0; row < m_rows.lineCount() && nameRow < 0; ++row) {
            if (m_rows.key(row) == NameKey)
                nameRow = row;
        }
        for (int row = 0; row < m_rows.lineCount() && nameRow < 0; ++row) {
            if (CodePage::equalsIgnoreCase(m_rows.key(row), NameKey))
                nameRow = row;
        }
        // Step index -1 adds a new entry; the report below reads the name of the list's last
        // entry, where that entry went.
        pushStep(new SaveItemStep(*this, -1, m_rows.value(nameRow),
                                  ItemRecord::fromLines(m_rows.lines()), m_listSelection));
        m_log.append(QByteArrayLiteral("Save OK"));
        setItemSaved(true);
        setModified(true);
        Q_EMIT actionReported(QStringLiteral("Saved new item \"%1\"")
                                  .arg(CodePage::toUnicode(m_items.name(m_items.count() - 1))));
        return;
    }

    if (!passed) {
        m_log.append(QByteArrayLiteral("Validate FAILED! Item NOT saved !"));
        Q_EMIT actionReported(QStringLiteral("Item not saved: it fails validation"));
        return;
    }
    // The name is the last NAZEV line's value; without one it stays.
    QByteArray name = m_items.name(m_listSelection);
    for (int row = 0; row < m_rows.lineCount(); ++row) {
        if (m_rows.key(row) == NameKey)
            name = m_rows.value(row);
    }
    pushStep(new SaveItemStep(*this, m_listSelection, name, ItemRecord::fromLines(m_rows.lines()),
                              m_listSelection));
    m_log.append(QByteArrayLiteral("Update OK"));
    setItemSaved(true);
    setModified(true);
    Q_EMIT actionReported(QStringLiteral("Saved item \"%1\"").arg(CodePage::toUnicode(name)));
}

bool EditingWorkflow::validate() {
    const bool passed = ValidateGrid(m_rows.lines(), m_log);
    setSaveItemEnabled(passed);
    return passed;
}

void EditingWorkflow::validateAll(const ProgressHook &progress) {
    // An empty catalogue leaves the log and the rows untouched.
    if (m_items.count() == 0)
        return;
    // The log is cleared so that it holds only this walk's findings.
    m_log.clear();
    const qsizetype count = m_items.count();
    // Once Select item has loaded entry i - 1 and the rows are saved, Select item of entry i asks
    // nothing and only puts its record into the rows, which Validate then checks: so entry i is
    // checked in its record, and only the last entry so checked goes into the rows, when the walk
    // ends. The log and the final state are the same; the views follow once instead of per item,
    // and the lines of the entries checked in their records reach the log in one step at the end.
    ValidationBatch batch;
    qsizetype unloaded = -1; // the entry checked in its record and not yet in the rows
    bool unloadedPassed = false;
    for (qsizetype i = 0; i < count; ++i) {
        // Entry i goes to the batch when the previous entry was checked by the batch, or when the
        // rows hold the previous entry saved. Once unloaded equals i - 1 that stays true, so the
        // walk never returns to Select item. For example, with entry 0 shown and saved, every
        // entry from 1 onward is checked by the batch.
        const bool previousLoaded = unloaded == i - 1 || (m_lastItemIndex == i - 1 && m_itemSaved);
        if (i > 0 && previousLoaded) {
            unloaded = i;
            unloadedPassed = batch.check(m_items, i);
        } else {
            // Only before the first entry checked in its record: the batch is empty still.
            m_log.append(QByteArrayLiteral("== ") + m_items.name(i));
            setListSelection(i);
            selectItem();
            validate();
        }
        // The hook receives the items done so far and the total, for example (1, 250) after the
        // first item. False stops the walk after this entry, and what was checked is still flushed
        // and shown.
        if (progress && !progress(i + 1, count))
            break;
    }
    batch.flushTo(m_log, m_messageLogModel);
    // The last entry checked by the batch goes into the rows the way Select item would have left
    // it, with Save item enabled according to that entry's own result.
    if (unloaded >= 0) {
        setListSelection(unloaded);
        m_rows.replaceLines(m_items.record(unloaded).lines());
        setLastItemIndex(unloaded);
        setItemSaved(true);
        setSaveItemEnabled(unloadedPassed);
    }
}

void EditingWorkflow::deleteItem() {
    if (m_listSelection < 0)
        return;
    const QString question = QStringLiteral("Delete \"") +
                             CodePage::toUnicode(m_items.name(m_listSelection)) +
                             QStringLiteral("\" ?");
    if (m_prompter.ask(question) != Prompter::Answer::Yes)
        return;
    const QString name = CodePage::toUnicode(m_items.name(m_listSelection));
    m_rows.clear();
    pushStep(new DeleteItemStep(*this, QStringLiteral("Delete \"%1\"").arg(name), m_listSelection));
    setLastItemIndex(-1);
    setModified(true);
    Q_EMIT actionReported(QStringLiteral("Deleted \"%1\"").arg(name));
}

void EditingWorkflow::showSelectedItem() {
    // With nothing selected the rows are emptied; otherwise they are refilled from the stored
    // record, which drops any unsaved rows. That is why every caller either settles first or
    // checks m_itemSaved.
    if (m_listSelection < 0) {
        m_rows.clear();
        setLastItemIndex(-1);
        return;
    }
    m_rows.replaceLines(m_items.record(m_listSelection).lines());
    setLastItemIndex(m_listSelection);
    setItemSaved(true);
}

void EditingWorkflow::undo() {
    // Undo at index 0 asks for -1, which moveInHistory ignores.
    moveInHistory(m_history.index() - 1);
}

void EditingWorkflow::redo() {
    moveInHistory(m_history.index() + 1);
}

void EditingWorkflow::goToHistoryStep(int index) {
    moveInHistory(index);
}

void EditingWorkflow::moveInHistory(int index) {
    // index may equal count, meaning everything is redone. An index below 0, beyond count or equal
    // to the current index does nothing.
    if (index < 0 || index > m_history.count() || index == m_history.index())
        return;
    const int count = m_history.count();
    // Saving the rows pushes a step, which drops the steps ahead of the index. The requested index
    // then no longer names the state the user chose, so the move is abandoned.
    if (!settleUnsavedChanges(m_lastItemIndex) || m_history.count() != count)
        return;
    const int from = m_history.index();
    m_history.setIndex(index);
    // Steps change the list, not the rows, so the rows are refilled from the entry that is now
    // selected.
    showSelectedItem();
    Q_EMIT actionReported(historyMoveText(from, index));
}

QString EditingWorkflow::historyMoveText(int from, int to) const {
    // Step k is what moving from index k to k + 1 did. Undoing from 5 to 3 undoes steps 4 and 3
    // and names step 3, the earliest. Redoing from 3 to 6 redoes steps 3, 4 and 5 and names step
    // 5.
    if (to < from) {
        // Undone: the steps from to up to from - 1, the last first.
        return from - to == 1 ? QStringLiteral("Undone: %1").arg(m_history.text(to))
                              : QStringLiteral("Undone %1 steps, back to before: %2")
                                    .arg(from - to)
                                    .arg(m_history.text(to));
    }
    return to - from == 1 ? QStringLiteral("Redone: %1").arg(m_history.text(from))
                          : QStringLiteral("Redone %1 steps, up to: %2")
                                .arg(to - from)
                                .arg(m_history.text(to - 1));
}

void EditingWorkflow::changeRecords(const QString &actionText, RecordChanges changes) {
    // With no changes, no step is pushed, so the history never holds an empty change.
    if (changes.isEmpty())
        return;
    // The grid follows only an entry it shows as stored; unsaved rows stay as they are.
    const bool follow = m_itemSaved && m_lastItemIndex >= 0 && m_lastItemIndex == m_listSelection;
    // The count is taken before changes is moved into the step.
    const qsizetype count = changes.size();
    pushStep(new ChangeRecordsStep(*this, actionText, std::move(changes), m_listSelection));
    if (follow)
        showSelectedItem();
    setModified(true);
    Q_EMIT actionReported(QStringLiteral("%1: %2 changed").arg(actionText, countText(count)));
}

std::unique_ptr<QMimeData> EditingWorkflow::copyItem() const {
    if (m_listSelection < 0)
        return nullptr;
    return ItemClipboard::mimeData(
        {{m_items.name(m_listSelection), m_items.record(m_listSelection)}});
}

std::unique_ptr<QMimeData> EditingWorkflow::cutItem() {
    // The selection is checked again after settling, because settling moves the selection while it
    // saves.
    if (m_listSelection < 0 || !settleUnsavedChanges(m_lastItemIndex) || m_listSelection < 0)
        return nullptr;
    // Copied before the step removes the entry.
    std::unique_ptr<QMimeData> data = copyItem();
    const QString name = CodePage::toUnicode(m_items.name(m_listSelection));
    m_rows.clear();
    pushStep(new DeleteItemStep(*this, QStringLiteral("Cut \"%1\"").arg(name), m_listSelection));
    setLastItemIndex(-1);
    setModified(true);
    Q_EMIT actionReported(QStringLiteral("Cut \"%1\" to the clipboard").arg(name));
    return data;
}

void EditingWorkflow::pasteItems(const QMimeData &data) {
    ItemClipboard::Read read = ItemClipboard::read(data);
    QStringList messages;
    // The reader's messages are reported whether or not anything could be pasted.
    for (const QByteArray &line : std::as_const(read.messages))
        messages.append(CodePage::toUnicode(line));
    const QString said =
        messages.isEmpty() ? QString() : QStringLiteral(": ") + messages.join(u"; ");
    if (read.entries.isEmpty()) {
        Q_EMIT clipboardReported(QStringLiteral("Nothing to paste") + said);
        return;
    }
    // Settling happens only once there is something to paste.
    if (!settleUnsavedChanges(m_lastItemIndex))
        return;
    const qsizetype count = read.entries.size();
    const QString text = count == 1 ? QStringLiteral("Paste \"%1\"")
                                          .arg(CodePage::toUnicode(read.entries.constFirst().name))
                                    : QStringLiteral("Paste %1 items").arg(count);
    // Pasted after the selected entry, or at the end when nothing is selected. For example, with
    // entry 4 selected the pasted entries start at index 5.
    const qsizetype at = m_listSelection < 0 ? m_items.count() : m_listSelection + 1;
    insertItems(text, at, std::move(read.entries));
    Q_EMIT clipboardReported((count == 1 ? QStringLiteral("Pasted 1 item")
                                         : QStringLiteral("Pasted %1 items").arg(count)) +
                             said);
}

void EditingWorkflow::duplicateItem() {
    // The selection is checked again after settling, for the same reason as in cutItem.
    if (m_listSelection < 0 || !settleUnsavedChanges(m_lastItemIndex) || m_listSelection < 0)
        return;
    const qsizetype selected = m_listSelection;
    const QString name = CodePage::toUnicode(m_items.name(selected));
    // The copy goes right after the original.
    insertItems(QStringLiteral("Duplicate \"%1\"").arg(name), selected + 1,
                {{m_items.name(selected), m_items.record(selected)}});
    Q_EMIT actionReported(QStringLiteral("Duplicated \"%1\"").arg(name));
}

void EditingWorkflow::insertItems(const QString &text, qsizetype index,
                                  QList<ItemList::Entry> entries) {
    pushStep(new InsertItemsStep(*this, text, index, std::move(entries), m_listSelection));
    showSelectedItem();
    setModified(true);
}

void EditingWorkflow::importItems(FreshCatalogue &fresh) {
    const qsizetype selected = m_listSelection;
    // A copy of the whole list, for the step to give back on Undo; takeItems then fills m_items in
    // place.
    ItemList before = m_items;
    takeItems(fresh);
    pushStep(new ReplaceCatalogueStep(*this, QStringLiteral("Import JSON"), std::move(before),
                                      selected));
    // The catalogue now belongs to no file: no step of its history is written anywhere.
    setPositions(-1, -1);
}

// IconChoice is not a key itself: it asks for a PNG file and adds an IconKey row from it, and
// cancelling adds nothing. Every other choice adds an empty row with that key.
void EditingWorkflow::addKey(QByteArrayView chosen) {
    if (chosen != IconChoice) {
        m_rows.insertRow(chosen, {});
        return;
    }
    const std::optional<QString> png = m_prompter.choosePng();
    if (!png)
        return;
    addIcon(*png);
}

void EditingWorkflow::addIcon(const QString &path) {
    m_rows.insertRow(IconKey, ImportIcon(path));
}

void EditingWorkflow::replaceIcon(int row, const QString &path) {
    // Only a row whose key is IconKey takes a new image; any other row index is ignored.
    if (row < 0 || row >= m_rows.lineCount() || m_rows.key(row) != IconKey)
        return;
    const QByteArray value = ImportIcon(path);
    // Base64 is plain ASCII: the typed-change path stores it as it is.
    m_rows.setData(m_rows.index(row, GridRows::ValueColumn), QString::fromLatin1(value));
}

void EditingWorkflow::goToItem(qsizetype item, int row) {
    if (item < 0 || item >= m_items.count())
        return;
    if (item != m_listSelection) {
        setListSelection(item);
        selectItem();
    }
    // Select item can be refused while settling, so the cell is focused only when the rows now
    // hold that entry and row is one of its lines.
    if (row >= 0 && m_lastItemIndex == item && m_listSelection == item && row < m_rows.lineCount())
        m_rows.setCurrentCell(row, GridRows::ValueColumn);
}

void EditingWorkflow::appendEmptyRow() {
    // Only while the rows show an entry, so an empty grid gets no stray line.
    if (m_rows.hasLines())
        m_rows.appendLine({});
}

void EditingWorkflow::keyCommitted(int row) {
    if (row < 0 || row >= m_rows.lineCount())
        return;
    // Keys are stored in upper case: a key typed as "icon" becomes "ICON".
    m_rows.rewriteKey(row, upperAscii(m_rows.key(row)));
}

void EditingWorkflow::fileNew() {
    const qsizetype selected = m_listSelection;
    setListSelection(-1);
    setLastItemIndex(-1);
    m_rows.clear();
    // The step count shows afterwards whether replaceWholeCatalogue pushed a step. It pushes none
    // for an empty, untouched catalogue that has no file.
    const int steps = m_history.count();
    {
        // One replacement, told once the catalogue has no reader's messages either.
        ObservedListModel::BulkChange listChange(m_itemListModel);
        ObservedListModel::BulkChange logChange(m_messageLogModel);
        m_log.clear();
        replaceWholeCatalogue(QStringLiteral("File New"), selected);
        m_file.partialRead.reset();
        m_file.readerFaults.clear();
    }
    // Nothing to lose here; the file keeps what was last written to it.
    setPositions(m_history.index(), m_writtenPosition);
    if (m_history.count() != steps)
        Q_EMIT actionReported(QStringLiteral("New catalogue; Undo brings back the one before"));
}

void EditingWorkflow::replaceWholeCatalogue(const QString &text, qsizetype selectionBefore) {
    // A catalogue with no items, no history and no file has nothing for Undo to bring back, so it
    // is only cleared and no step is pushed.
    if (m_items.count() == 0 && m_history.count() == 0 && m_file.path.isEmpty() &&
        m_file.loadedPath.isEmpty()) {
        m_items.clear();
        return;
    }
    // Runs before the positions are captured below, so the state a later Undo restores holds no
    // position among the steps this push discards.
    forgetPositionsAhead();
    ItemList before;
    {
        // Moved, not copied: a catalogue of a million items costs the step nothing more.
        ItemList::Replacement replacing(m_items);
        before = std::move(m_items);
        m_items.clear();
    }
    pushStep(
        new ReplaceCatalogueStep(*this, text, std::move(before), selectionBefore,
                                 CatalogueFileState{m_file, m_cleanPosition, m_writtenPosition}));
}

void EditingWorkflow::exchangeFileState(CatalogueFileState &state) {
    // Swapping leaves the step holding the state that was current, so running the step the other
    // way swaps it back.
    std::swap(m_file, state.file);
    const int clean = std::exchange(state.cleanPosition, m_cleanPosition);
    const int written = std::exchange(state.writtenPosition, m_writtenPosition);
    // The mark follows once the history's position has moved (indexChanged).
    m_cleanPosition = clean;
    if (written != m_writtenPosition) {
        m_writtenPosition = written;
        Q_EMIT writtenPositionChanged(written);
    }
    Q_EMIT fileChanged();
}

void EditingWorkflow::forgetPositionsAhead() {
    // Positions after the index name steps that the next push discards, so they become -1. For
    // example, at index 3 with clean at 5, clean becomes -1, and no index counts as unmodified
    // until a save or a load sets it again.
    const int at = m_history.index();
    setPositions(m_cleanPosition > at ? -1 : m_cleanPosition,
                 m_writtenPosition > at ? -1 : m_writtenPosition);
}

void EditingWorkflow::pushStep(QUndoCommand *step) {
    forgetPositionsAhead();
    m_history.push(step);
}

void EditingWorkflow::setPositions(int clean, int written) {
    // Modified is recomputed from the history's current index: clean at 4 with the index at 4
    // means unmodified.
    m_cleanPosition = clean;
    if (written != m_writtenPosition) {
        m_writtenPosition = written;
        Q_EMIT writtenPositionChanged(written);
    }
    setModified(m_history.index() != clean);
}

std::optional<ReadOutcome> EditingWorkflow::load() {
    // The open dialog starts at the file last chosen for Load; cancelling loads nothing.
    const std::optional<QString> chosen = m_prompter.chooseOpenFile(m_file.loadedPath);
    if (!chosen)
        return std::nullopt;
    return load(*chosen);
}

void EditingWorkflow::offerRestore(const QString &shown, const QByteArray &native) {
    // Decided by content under the file's lock: a save that finished, or never began, leaves
    // nothing to ask about.
    const SaveBackup::Found found = SaveBackup::settle(native, SaveSystem::real());
    QStringList notes;
    if (!found.foreign.isEmpty())
        notes.append(QStringLiteral("%1 is a file of another program and was left alone")
                         .arg(QFile::decodeName(found.foreign)));
    switch (found.state) {
    case SaveBackup::State::Complete:
        notes.append(
            QStringLiteral("The last save of %1 was complete; its backup was removed").arg(shown));
        break;
    case SaveBackup::State::Damaged: {
        const QString question = QStringLiteral("A save of %1 was interrupted and the file is "
                                                "damaged; restore the previous content from the "
                                                "backup?")
                                     .arg(shown);
        if (m_prompter.askDefaultNo(question) == Prompter::Answer::Yes)
            notes.append(SaveBackup::restore(native));
        else
            notes.append(QStringLiteral("The previous content of %1 stays in %2")
                             .arg(shown, QFile::decodeName(found.backup)));
        break;
    }
    case SaveBackup::State::None:
    case SaveBackup::State::Foreign:
    case SaveBackup::State::Untouched:
        break;
    }
    // The notes are kept until the next withFileNotes call appends them to a report.
    m_fileNotes = notes.join(QStringLiteral(". "));
}

QString EditingWorkflow::withFileNotes(const QString &text) {
    // Emptied as they are read, so each note reaches only one report.
    const QString notes = std::exchange(m_fileNotes, QString());
    return notes.isEmpty() ? text : text + QStringLiteral(". ") + notes;
}

namespace {

ReadOutcome readByBytes(const QByteArray &native, ItemList &items, MessageLog &log) {
    // Opens the file by the bytes of its name, for names that no text form reaches.
    InputFile input = InputFile::open(native);
    return ReadCatalogue(input, items, log);
}

} // namespace

ReadOutcome EditingWorkflow::load(const QString &given) {
    return load(chosenFile(given));
}

ReadOutcome EditingWorkflow::load(const FilePath &file) {
    const QString &path = file.text();
    // Any interrupted earlier save is settled before the file is read, so the read sees the
    // restored content when the user chose to restore it.
    offerRestore(path, file.native());
    const qsizetype selected = m_listSelection;
    setListSelection(-1);
    setLastItemIndex(-1);
    m_rows.clear();
    // A whole catalogue reaches the list and the log as one reset each, also when reading fails.
    ObservedListModel::BulkChange listChange(m_itemListModel);
    ObservedListModel::BulkChange logChange(m_messageLogModel);
    m_log.clear();
    // Pushed with the old file state before m_file is replaced below, so Undo gives back both the
    // old items and the file they came from.
    replaceWholeCatalogue(QStringLiteral("Load \"%1\"").arg(QFileInfo(path).fileName()), selected);

    // Taken before reading: a change made while the file is read shows at the next save.
    const std::optional<FileStamp> stamp = FileStamp::of(file.native());
    // Both the Load dialog and the Save dialog now start at this file. onDisk and partialRead are
    // filled in only from what is known.
    m_file =
        CatalogueFile{path, path, file.native(), file.native(), std::nullopt, std::nullopt, {}};
    if (stamp)
        m_file.onDisk = CatalogueFile::OnDisk{file.native(), *stamp, std::nullopt};
    // What is in the list now is what the file holds, or its part that could be read.
    setPositions(m_history.index(), -1);
    // Emitted before reading, so it is sent even when reading throws.
    Q_EMIT fileChanged();
    ReadOutcome outcome;
    try {
        // Reads by the path's text when that text reaches the file, otherwise by the name's bytes.
        outcome = file.textReachesFile() ? readCatalogue(path, m_items, m_log)
                                         : readByBytes(file.native(), m_items, m_log);
    } catch (const AppError &error) {
        // What was not read must not be lost by a save onto the same file either.
        if (stamp)
            m_file.partialRead = PartialRead{*stamp, 0, -1, -1, 0};
        m_file.readerFaults = m_log.faults();
        Q_EMIT fileActionReported(
            withFileNotes(QStringLiteral("Could not load %1: %2").arg(path, error.text())));
        // Rethrown after reporting; both bulk changes end as the stack unwinds.
        throw;
    } catch (...) {
        // Any other exception records the same partial read but reports nothing.
        if (stamp)
            m_file.partialRead = PartialRead{*stamp, 0, -1, -1, 0};
        m_file.readerFaults = m_log.faults();
        throw;
    }
    // Taken after the whole read, so the faults include every message the reader logged.
    m_file.readerFaults = m_log.faults();
    recordLoaded(file, stamp, outcome);
    return outcome;
}

// Shared by Load and by dropped files once the items are in place: it reports the count and
// records what is known of the file's content.
void EditingWorkflow::recordLoaded(const FilePath &file, const std::optional<FileStamp> &stamp,
                                   const ReadOutcome &outcome) {
    Q_EMIT fileActionReported(
        withFileNotes(QStringLiteral("Loaded %1 from %2")
                          .arg(itemCountText(), QFileInfo(file.text()).fileName())));
    // The reader hashed every byte it took: when that is the whole file, its content is known.
    if (m_file.onDisk && outcome.bytesRead == m_file.onDisk->stamp.size)
        m_file.onDisk->contentHash = outcome.contentHash;
    if (stamp && outcome.stoppedEarly()) {
        m_file.partialRead = PartialRead{*stamp, outcome.stopLine, outcome.bytesLeft,
                                         outcome.bytesRead, outcome.contentHash};
    }
}

QString EditingWorkflow::replaceQuestion() {
    return QStringLiteral("Replace the open catalogue? Unsaved data will be LOST!");
}

// Data is unsaved when the catalogue has steps since its clean position, or when the rows differ
// from their stored entry.
bool EditingWorkflow::holdsUnsavedData() const {
    return m_modified || (m_rows.hasLines() && !m_itemSaved);
}

void EditingWorkflow::takeItems(FreshCatalogue &fresh) {
    // No entry stays selected or shown, because the old indexes mean nothing in the new list.
    setListSelection(-1);
    setLastItemIndex(-1);
    m_rows.clear();
    ObservedListModel::BulkChange listChange(m_itemListModel);
    ObservedListModel::BulkChange logChange(m_messageLogModel);
    m_log.clear();
    m_items.clear();
    m_items.reserve(fresh.items.count());
    for (qsizetype i = 0; i < fresh.items.count(); ++i)
        m_items.append(fresh.items.name(i), fresh.items.record(i));
    fresh.items.clear();
    appendReaderLog(fresh.log);
    m_file.readerFaults = m_log.faults();
}

void EditingWorkflow::appendReaderLog(const MessageLog &read) {
    // The reader words every message as a fault: the records go along, as Load's do, so that
    // the problems of the catalogue list them.
    const QList<Fault> &faults = read.faults();
    for (qsizetype i = 0; i < read.count(); ++i) {
        // Faults are paired with lines by index only when there is one fault per line; otherwise
        // the lines are added without them.
        if (faults.size() == read.count())
            m_log.append(faults.at(i), read.line(i));
        else
            m_log.append(read.line(i));
    }
}

// Takes a file dropped on the window. A catalogue replaces the open one through an undoable step,
// as Load does; an export takes the Import JSON path.
EditingWorkflow::Replacement EditingWorkflow::takeDroppedFile(const FilePath &file) {
    const QString &path = file.text();
    // Settled before reading, as Load does.
    offerRestore(path, file.native());
    std::optional<FreshCatalogue> fresh;
    try {
        fresh = FreshCatalogue::read(file, FreshCatalogue::Accept::CatalogueOrExport);
    } catch (const AppError &error) {
        // The error gains the file's name and keeps its system error.
        throw AppError(QStringLiteral("%1: %2").arg(path, error.text()), error.systemError());
    }
    // The file is read and checked before any question, so a file that is no catalogue is refused
    // without asking about unsaved data.
    if (!fresh->refusal.isEmpty())
        throw AppError(QStringLiteral("%1 is not a catalogue file").arg(path));
    // Asked only when something would be lost; any answer but Yes keeps the open catalogue.
    if (holdsUnsavedData() && m_prompter.askDefaultNo(replaceQuestion()) != Prompter::Answer::Yes)
        return Replacement::Kept;

    if (fresh->source == FreshCatalogue::Source::ExportJson) {
        importItems(*fresh);
        // An imported catalogue keeps only where Load last looked; it has no file to be saved to
        // yet.
        m_file = CatalogueFile{m_file.loadedPath, {}, m_file.loadedNative, {}, {}, {}, {}};
        setModified(true);
        Q_EMIT fileChanged();
        Q_EMIT fileActionReported(
            QStringLiteral("Imported %1 from %2").arg(itemCountText(), QFileInfo(path).fileName()));
        return Replacement::Replaced;
    }
    // As Load takes the file: a step that gives back what it replaced.
    const qsizetype selected = m_listSelection;
    setListSelection(-1);
    setLastItemIndex(-1);
    m_rows.clear();
    {
        ObservedListModel::BulkChange listChange(m_itemListModel);
        ObservedListModel::BulkChange logChange(m_messageLogModel);
        m_log.clear();
        replaceWholeCatalogue(QStringLiteral("Load \"%1\"").arg(QFileInfo(path).fileName()),
                              selected);
        // Moved in after the step has taken the old items, inside the bulk change, so the list
        // reports one replacement.
        m_items = std::move(fresh->items);
        appendReaderLog(fresh->log);
        m_file =
            CatalogueFile{path, path, file.native(), file.native(), std::nullopt, std::nullopt, {}};
        if (fresh->stamp)
            m_file.onDisk = CatalogueFile::OnDisk{file.native(), *fresh->stamp, std::nullopt};
        m_file.readerFaults = m_log.faults();
    }
    // Clean sits at the new step, and written is none, because this editor read the file rather
    // than wrote it.
    setPositions(m_history.index(), -1);
    Q_EMIT fileChanged();
    // Uses the stamp taken when the file was read.
    recordLoaded(file, fresh->stamp, fresh->outcome);
    return Replacement::Replaced;
}

// Unlike a dropped file, this path accepts only an export; anything else fails with the reader's
// refusal as the error text.
EditingWorkflow::Replacement EditingWorkflow::importJson(const FilePath &file) {
    const QString &path = file.text();
    std::optional<FreshCatalogue> fresh;
    try {
        fresh = FreshCatalogue::read(file, FreshCatalogue::Accept::ExportOnly);
        // A refusal goes through the same path as a failed read, so both are reported and rethrown
        // the same way.
        if (!fresh->refusal.isEmpty())
            throw AppError(fresh->refusal);
    } catch (const AppError &error) {
        const QString &text = error.text();
        Q_EMIT fileActionReported(QStringLiteral("Could not import %1: %2").arg(path, text));
        throw AppError(QStringLiteral("%1: %2").arg(path, text), error.systemError());
    }
    // Asked only when something would be lost; a refusal is reported as nothing imported.
    if (holdsUnsavedData() && m_prompter.askDefaultNo(replaceQuestion()) != Prompter::Answer::Yes) {
        Q_EMIT fileActionReported(
            QStringLiteral("Nothing imported from %1").arg(QFileInfo(path).fileName()));
        return Replacement::Kept;
    }
    importItems(*fresh);
    // The catalogue belongs to no file yet: File > Save asks where it goes.
    m_file = CatalogueFile{m_file.loadedPath, {}, m_file.loadedNative, {}, {}, {}, {}};
    setModified(true);
    Q_EMIT fileChanged();
    Q_EMIT fileActionReported(
        QStringLiteral("Imported %1 from %2").arg(itemCountText(), QFileInfo(path).fileName()));
    return Replacement::Replaced;
}

std::optional<EditingWorkflow::SaveResult> EditingWorkflow::save() {
    // The save dialog starts at the file last chosen for Load or Save.
    const std::optional<QString> chosen = m_prompter.chooseSaveFile(m_file.path);
    if (!chosen)
        return std::nullopt;
    return save(*chosen);
}

EditingWorkflow::SaveResult EditingWorkflow::save(const QString &given) {
    const FilePath file = chosenFile(given);
    const QString &path = file.text();
    // The chosen path is remembered before writing, even when the save is declined or fails, so
    // the next Save dialog starts there.
    if (m_file.path != path) {
        m_file.path = path;
        Q_EMIT fileChanged();
    }
    m_file.native = file.native();
    try {
        const SaveResult result = saveTo(path, file.native());
        Q_EMIT fileActionReported(withFileNotes(
            result == SaveResult::Saved
                ? QStringLiteral("Saved %1 to %2").arg(itemCountText(), QFileInfo(path).fileName())
                : QStringLiteral("Nothing written to %1").arg(QFileInfo(path).fileName())));
        return result;
    } catch (const AppError &error) {
        Q_EMIT fileActionReported(QStringLiteral("Could not save %1: %2").arg(path, error.text()));
        throw;
    }
}

FilePath EditingWorkflow::chosenFile(const QString &chosen) const {
    // A chosen name equal to the remembered Save or Load path goes back to that name's stored
    // bytes, so a name whose bytes were not valid text still reaches the same file. The Save path
    // is tried first.
    FilePath file = FilePath::fromText(chosen);
    if (!m_file.native.isEmpty() && file.text() == m_file.path)
        return FilePath::fromNative(m_file.native);
    if (!m_file.loadedNative.isEmpty() && file.text() == m_file.loadedPath)
        return FilePath::fromNative(m_file.loadedNative);
    return file;
}

EditingWorkflow::SaveResult EditingWorkflow::saveTo(const QString &path, const QByteArray &native) {
    CatalogueSaver saver(native);
    // Pipes and devices are written as streams; what they held before is nothing to lose.
    const std::optional<FileStamp> before =
        saver.method() == CatalogueSaver::Method::Stream ? std::nullopt : FileStamp::of(native);
    // Looked at before the save: afterwards the file holds other bytes.
    const bool ontoPartlyRead = before && isPartlyReadFile(native, *before);
    // Any question from confirmSaveOnto can decline the save before anything is written.
    if (!confirmSaveOnto(path, native, before, ontoPartlyRead))
        return SaveResult::Declined;
    if (saver.save(m_items) == CatalogueSaver::Result::NeedsInPlace) {
        // Nothing was touched: neither a temporary file nor a backup can go beside the file.
        const Prompter::Answer answer = m_prompter.askDefaultNo(
            QStringLiteral("%1. The folder does not allow a safe save; overwrite the file in "
                           "place?")
                .arg(CatalogueSaver::noBackupText(path)));
        if (answer != Prompter::Answer::Yes)
            return SaveResult::Declined;
        // The second attempt, which is allowed to write in place.
        saver.save(m_items, true);
    }
    // The saver's notes wait for the report that save() builds.
    m_fileNotes = saver.notes().join(QStringLiteral(". "));
    // The file no longer holds the unread rest, so there is nothing left to warn about.
    if (ontoPartlyRead)
        m_file.partialRead.reset();
    if (saver.method() != CatalogueSaver::Method::Stream) {
        // After a stream the previous onDisk record stays. A file gets its new stamp and, if it
        // could be read back undisturbed, its hash.
        m_file.onDisk = writtenFile(native);
    }
    // Both clean and written move to the current index, because the file now holds exactly this
    // step.
    setPositions(m_history.index(), m_history.index());
    return SaveResult::Saved;
}

ReadOutcome EditingWorkflow::readCatalogue(const QString &path, ItemList &items, MessageLog &log) {
    return ReadCatalogue(path, items, log);
}

void EditingWorkflow::setItemSaved(bool saved) {
    // Each setter here emits only when its value changes, so repeated calls send nothing.
    if (saved == m_itemSaved)
        return;
    m_itemSaved = saved;
    Q_EMIT itemSavedChanged(saved);
}

void EditingWorkflow::setLastItemIndex(qsizetype index) {
    if (index == m_lastItemIndex)
        return;
    m_lastItemIndex = index;
    Q_EMIT lastItemIndexChanged(index);
}

void EditingWorkflow::setSaveItemEnabled(bool enabled) {
    if (enabled == m_saveItemEnabled)
        return;
    m_saveItemEnabled = enabled;
    Q_EMIT saveItemEnabledChanged(enabled);
}

void EditingWorkflow::setModified(bool modified) {
    if (modified == m_modified)
        return;
    m_modified = modified;
    Q_EMIT modifiedChanged(modified);
}

QString EditingWorkflow::itemCountText() const {
    return countText(m_items.count());
}

QString EditingWorkflow::countText(qsizetype count) {
    // English digit grouping whatever the desktop's language: the rest of the text is English.
    const QString number = QLocale(QLocale::English, QLocale::UnitedStates).toString(count);
    // For example, 1234567 gives "1,234,567 items", 1 gives "1 item" and 0 gives "0 items".
    return count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(number);
}

QString EditingWorkflow::absolutePath(const QString &path) {
    if (path.isEmpty())
        return path;
    // Made absolute and cleaned, so "a/../b.txt" becomes b.txt inside the working folder.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Starts at the file last chosen for Load or Save.
std::optional<QString> EditingWorkflow::chooseComparisonFile() {
    return m_prompter.chooseOpenFile(m_file.path);
}

CatalogueComparison EditingWorkflow::compareWithFile(const QString &path,
                                                     ReadOutcome *outcome) const {
    // Reads into a list and a log of its own, so the open catalogue and its log stay untouched;
    // outcome may be null.
    ItemList onDisk;
    MessageLog log;
    const ReadOutcome read = readByBytes(chosenFile(path).native(), onDisk, log);
    if (outcome)
        *outcome = read;
    return CatalogueComparison(onDisk, m_items);
}

bool EditingWorkflow::isPartlyReadFile(const QByteArray &native, const FileStamp &before) const {
    if (!m_file.partialRead)
        return false;
    const PartialRead &partial = *m_file.partialRead;
    // The same identity as when Load stopped.
    if (before.sameFile(partial.file))
        return true;
    // Put back under a new inode (a rename over it): the same size and the same bytes where the
    // reader read them. A read that failed part-way knows no content.
    if (partial.bytesRead < 0 || before.size != partial.file.size)
        return false;
    // Hashes the first bytesRead bytes. For example, a 1,500-byte file read for 1,000 bytes
    // matches when those 1,000 bytes hash as they did at load.
    return ContentHash::ofFile(native, partial.bytesRead) == partial.contentHash;
}

bool EditingWorkflow::confirmSaveOnto(const QString &path, const QByteArray &native,
                                      const std::optional<FileStamp> &before, bool partlyRead) {
    if (!before)
        return true; // a new file, or one that is not a regular file
    if (m_items.count() == 0) {
        // A file that cannot be read holds nothing the editor could know to lose.
        qsizetype held = 0;
        try {
            // Counting errors leave held at 0, so no question is asked.
            held = CatalogueItemCount::ofFile(native);
        } catch (const AppError &) {
        }
        // Asked only when a file holding entries would be replaced by an empty catalogue.
        if (held > 0 && m_prompter.askDefaultNo(
                            QStringLiteral("%1 holds %2; replace it with an empty catalogue?")
                                .arg(path, countText(held))) != Prompter::Answer::Yes)
            return false;
    }
    if (partlyRead) {
        const PartialRead &partial = *m_file.partialRead;
        const QString rest =
            partial.line == 0
                ? QStringLiteral("%1 was not read in full; saving replaces it and drops what was "
                                 "not read. Save anyway?")
                      .arg(path)
            : partial.bytesLeft >= 0
                ? QStringLiteral("%1 was read only up to line %2; saving replaces it and drops "
                                 "the rest (%3 bytes). Save anyway?")
                      .arg(path)
                      .arg(partial.line)
                      .arg(partial.bytesLeft)
                : QStringLiteral("%1 was read only up to line %2; saving replaces it and drops "
                                 "the rest. Save anyway?")
                      .arg(path)
                      .arg(partial.line);
        if (m_prompter.askDefaultNo(rest) != Prompter::Answer::Yes)
            return false;
    }
    if (!m_file.onDisk)
        return true;
    const CatalogueFile::OnDisk &known = *m_file.onDisk;
    // Compared only for the file last loaded or saved, recognised by its identity or by the same
    // name bytes; any other file is replaced without this question.
    const bool same = known.stamp.sameFile(*before) || known.native == native;
    if (!same || !changedOnDisk(native, *before, known))
        return true;
    const QString question =
        QStringLiteral("%1 has changed on disk since it was loaded or last saved; replace it?")
            .arg(path);
    return m_prompter.askDefaultNo(question) == Prompter::Answer::Yes;
}

bool EditingWorkflow::changedOnDisk(const QByteArray &native, const FileStamp &before,
                                    const CatalogueFile::OnDisk &known) {
    // Identical stamps are taken as unchanged, without reading the file.
    if (before == known.stamp)
        return false;
    // A different size, or no known hash, counts as changed.
    if (before.size != known.stamp.size || !known.contentHash)
        return true;
    // Touched, rewritten with the same bytes or put back under a new inode: only the bytes tell.
    return ContentHash::ofFile(native, before.size) != known.contentHash;
}

std::optional<EditingWorkflow::CatalogueFile::OnDisk>
EditingWorkflow::writtenFile(const QByteArray &native) {
    // With no stamp after writing, nothing is known of the file.
    const std::optional<FileStamp> after = FileStamp::of(native);
    if (!after)
        return std::nullopt;
    // Read back once; a writer that came in meanwhile leaves the content unknown.
    std::optional<quint64> hash = ContentHash::ofFile(native, after->size);
    // Stamped again after hashing: a difference means another writer changed the file while it was
    // being read back, so the hash is dropped.
    if (FileStamp::of(native) != after)
        hash.reset();
    return CatalogueFile::OnDisk{native, *after, hash};
}
