#pragma once

#include "cataloguecomparison.h"
#include "cataloguefile.h"
#include "cataloguereader.h"
#include "cataloguestep.h"
#include "clock.h"
#include "filepath.h"
#include "filestamp.h"
#include "gridrows.h"
#include "itemlist.h"
#include "itemlistmodel.h"
#include "messagelog.h"
#include "messagelogmodel.h"
#include "recordchange.h"

#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <optional>

struct FreshCatalogue;
class Prompter;
class QMimeData;

// The editing commands over the open catalogue, with the state that ties the grid to the item
// list. Owns the ItemList, the MessageLog, the grid rows and the models the window shows them
// through. Questions and file choices go to the Prompter. A file error ends a command by throwing
// AppError; what the command changed before stays.
//
// A command run by another command runs the same public function, whatever the window shows.
//
// Every change of the item list is a step in the history (history()), which Undo and Redo move
// through. Load and File New are steps too: Undo gives back the catalogue they replaced, with the
// file it belonged to and whether it held changes not yet written.
class EditingWorkflow : public QObject, private CatalogueStep::Target {
    Q_OBJECT

public:
    // prompter and clock (New's timestamps) must outlive the workflow.
    explicit EditingWorkflow(Prompter &prompter, const Clock &clock = Clock::system(),
                             QObject *parent = nullptr);
    // The history is cleared without a word: those told of its changes may be going too.
    ~EditingWorkflow() override;

    GridRows &rows() { return m_rows; }
    ItemListModel &itemListModel() { return m_itemListModel; }
    MessageLogModel &messageLogModel() { return m_messageLogModel; }
    const ItemList &items() const { return m_items; }
    const MessageLog &log() const { return m_log; }

    // The entry selected in the list, -1 for none. Setting it never runs Select item; an index
    // outside the list is ignored.
    qsizetype listSelection() const { return m_listSelection; }
    void setListSelection(qsizetype index);
    // True when the grid holds nothing that still needs storing; false at start.
    bool itemSaved() const { return m_itemSaved; }
    // The entry Select item last loaded into the grid; -1 when the rows did not come from one.
    qsizetype lastItemIndex() const { return m_lastItemIndex; }
    // Whether "Save item" is enabled; true at start.
    bool saveItemEnabled() const { return m_saveItemEnabled; }
    // Where Load stopped before the end of its file, and the file the catalogue belongs to.
    using CatalogueFile = ::CatalogueFile;
    using PartialRead = CatalogueFile::PartialRead;
    // What a save did.
    enum class SaveResult {
        Saved,
        Declined, // a question was answered No or closed: nothing was written
    };
    // What became of a file offered to take the open catalogue's place.
    enum class Replacement {
        Replaced,
        Kept, // the replace question was answered No or closed: nothing changed
    };

    const CatalogueFile &file() const { return m_file; }
    // The names the open and the save dialogs start with.
    const QString &openFileName() const { return m_file.loadedPath; }
    const QString &saveFileName() const { return m_file.path; }
    const std::optional<PartialRead> &partialRead() const { return m_file.partialRead; }
    // Whether the catalogue holds changes not yet written to a file: set by every change to the
    // item list (Save item, Delete, ...), cleared by Load, File New and a save that wrote, and
    // cleared again whenever Undo or Redo come back to the position of the last save; Undo of a
    // Load or File New gives back the mark of the catalogue it replaced.
    bool modified() const { return m_modified; }
    // The position of the history that was last written to the catalogue's file (0: its start),
    // -1 when none was or that step is gone.
    int writtenPosition() const { return m_writtenPosition; }
    // The name a path is kept under: absolute against the current folder, "." and ".." taken out
    // by the letters, a symbolic link kept as the user's name for its file. Empty stays empty.
    static QString absolutePath(const QString &path);
    // The number of items for a person: "1 item", "3 items", "100,000 items".
    QString itemCountText() const;
    // The same for count items.
    static QString countText(qsizetype count);

    // Shows the entry at the list selection in the grid, after the unsaved-changes question.
    void selectItem();
    // Starts a new item in the grid, after the unsaved-changes question.
    void newItem();
    // Stores the rows, once they pass validation, as a new entry (no list selection) or into the
    // selected entry.
    void saveItem();
    // Validates the rows into the log and enables "Save item" exactly when they pass.
    bool validate();
    // Told after each item of Validate all how many are done of how many; false stops the walk.
    using ProgressHook = std::function<bool(qsizetype done, qsizetype count)>;
    // Selects and validates every entry in turn, under a headline each, into a cleared log. When
    // progress says stop, the walk ends after the item just done, as if the list ended there.
    void validateAll(const ProgressHook &progress = {});
    // Deletes the selected entry once the user agrees.
    void deleteItem();
    // Adds a row with the key chooser's entry chosen (empty when none); "<BASE64-ICON>" adds an
    // ICON row from a PNG file the user chooses. Throws AppError when that file cannot be read.
    void addKey(QByteArrayView chosen);
    // Adds an ICON row made from the PNG file at path, as Add key "<BASE64-ICON>" does. Throws
    // AppError when the file cannot be read; the rows are then unchanged.
    void addIcon(const QString &path);
    // Gives the ICON line at row the PNG file at path; nothing for a row that is no ICON line.
    // Throws AppError when the file cannot be read; the rows are then unchanged.
    void replaceIcon(int row, const QString &path);
    // Goes to entry item as a selection in the list does (Select item, with its question), then
    // puts the current cell on the value of the record's line row (-1: leaves it) once the item
    // is in the grid. An entry that is selected already is not selected again.
    void goToItem(qsizetype item, int row);
    // Appends an empty line when the grid has lines (the Insert key).
    void appendEmptyRow();
    // The user left the key cell of row: its letters a-z become upper case.
    void keyCommitted(int row);
    // Empties the catalogue, the grid and the log, as a step "File New" when there is anything to
    // give back (items, a file, a history). The file dialogs keep their names.
    void fileNew();
    // File > Load: asks for the file, starting at the one last chosen, and loads it; nothing
    // when the choice is cancelled.
    std::optional<ReadOutcome> load();
    // Replaces the catalogue by the file at path, as a step "Load "name"" when there is anything
    // to give back. When an interrupted save of the file left a backup, asks first whether to put
    // the backup back. Throws AppError when reading fails; the entries read before stay, and the
    // step is made all the same.
    ReadOutcome load(const QString &path);
    // The same for a name kept as the system's bytes (the command line).
    ReadOutcome load(const FilePath &file);
    // A file dropped on the window: read into a catalogue of its own first (see FreshCatalogue),
    // so that the export's JSON is imported as importJson() imports it. It takes the open
    // catalogue's place, as Load's file does (a step Undo takes back), once the user agrees where
    // the catalogue holds changes not yet written or the grid holds unsaved rows. Throws AppError
    // with nothing changed: "F is not a catalogue file" for anything else (a picture, other JSON, a
    // read that stops before its first item), "F: File not found" and the like when it cannot be
    // read.
    Replacement takeDroppedFile(const FilePath &file);
    // Catalogue > Import JSON: the export's JSON at file, imported as `vandrel-cli import-json`
    // imports it, with the question a drop asks. The catalogue then belongs to no file and holds
    // changes not yet written. Throws AppError "F: what is wrong" with nothing changed.
    Replacement importJson(const FilePath &file);
    // The steps since the start. Only the workflow moves through them.
    const QUndoStack &history() const { return m_history; }
    // Undo, Redo, and a move to position index of the history (0: before its first step), each
    // after the unsaved-changes question; the grid then shows the selected entry as Select item
    // shows it, or nothing when none is selected. When the question's Save item stored the rows,
    // that store is the newest step and the move ends there.
    void undo();
    void redo();
    void goToHistoryStep(int index);
    // Gives entries new records as one step named actionText; the grid follows when it shows one
    // of them unchanged. Nothing for no changes. changes are in ascending index order, each
    // index inside the list.
    void changeRecords(const QString &actionText, RecordChanges changes);
    // The selected entry as clipboard data (ItemClipboard); null when none is selected.
    std::unique_ptr<QMimeData> copyItem() const;
    // Copy, then the entry taken out of the list as one step, after the unsaved-changes
    // question; null when nothing was cut.
    std::unique_ptr<QMimeData> cutItem();
    // Inserts the entries data holds after the selected entry (at the end when none is), after
    // the unsaved-changes question, as one step, and shows the first of them. Nothing when data
    // reads as no entry. The outcome, with the reader's messages, goes to clipboardReported().
    void pasteItems(const QMimeData &data);
    // Inserts a copy of the selected entry after it, as Paste would, and shows it.
    void duplicateItem();

    // The question asked before the open catalogue is replaced while it holds unsaved data.
    static QString replaceQuestion();
    // File > Save: asks for the file, starting at the one last loaded or saved, and saves there;
    // nothing when the choice is cancelled.
    std::optional<SaveResult> save();
    // Writes the catalogue to path once the questions a save there needs are answered Yes.
    // Throws AppError when writing fails.
    SaveResult save(const QString &path);

    // A catalogue file to compare with, chosen starting at the file last loaded or saved; nothing
    // when cancelled.
    std::optional<QString> chooseComparisonFile();
    // How the catalogue differs from the catalogue file at path, which is read into a list of its
    // own: no item, log line or editing state changes. outcome, when given, tells where that read
    // stopped. Throws AppError when the file cannot be read.
    CatalogueComparison compareWithFile(const QString &path, ReadOutcome *outcome = nullptr) const;

Q_SIGNALS:
    void listSelectionChanged(qsizetype index);
    void itemSavedChanged(bool saved);
    void lastItemIndexChanged(qsizetype index);
    void saveItemEnabledChanged(bool enabled);
    void modifiedChanged(bool modified);
    // The file the catalogue belongs to (file()) changed: after Load, or Save chose a file.
    void fileChanged();
    // How the last file action ended, in a line for a person ("Saved 3 items to a.deu").
    void fileActionReported(const QString &text);
    // How a paste ended, for a person ("Pasted 2 items", "Nothing to paste: ...").
    void clipboardReported(const QString &text);
    // What a change of the catalogue or a move in its history did, for a person ("Deleted
    // "Posta"", "Undone: Delete "Posta"").
    void actionReported(const QString &text);
    // writtenPosition() changed.
    void writtenPositionChanged(int position);

protected:
    // Load's reading of the chosen file (ReadCatalogue) when its name is text; a name that is no
    // text is read by its bytes.
    virtual ReadOutcome readCatalogue(const QString &path, ItemList &items, MessageLog &log);

private:
    // CatalogueStep::Target.
    ItemList &stepItems() override { return m_items; }
    void setStepSelection(qsizetype index) override { setListSelection(index); }
    void exchangeFileState(CatalogueFileState &state) override;
    // Pushes step; a written or clean position after the current one is gone with the steps it
    // drops.
    void pushStep(QUndoCommand *step);
    // Sets the clean and written positions, and the mark that follows them.
    void setPositions(int clean, int written);
    // Empties the list for a catalogue that replaces the open one (the selection and the grid
    // are empty by now): the entries go into a step named text that gives them back, with
    // selectionBefore and the file they belonged to. No step when nothing would come back: no
    // entry, no file, no history.
    void replaceWholeCatalogue(const QString &text, qsizetype selectionBefore);
    // Forgets a clean or written position that lies after the current one (a new step is about
    // to drop it).
    void forgetPositionsAhead();
    // The grid shows the selected entry as Select item shows it, or nothing for none.
    void showSelectedItem();
    void moveInHistory(int index);
    // What a move from position from to position to did, for a person.
    QString historyMoveText(int from, int to) const;
    // The list with entries inserted at index as one step named text, the first shown.
    void insertItems(const QString &text, qsizetype index, QList<ItemList::Entry> entries);
    // The whole list replaced by fresh's (an import), as one step.
    void importItems(FreshCatalogue &fresh);

    // What an interrupted save of the file at native (named shown) left: a backup whose save
    // finished or never began goes without a question; for a damaged file, asks whether to put
    // the backup back, and does so on Yes. What happened waits in the file notes.
    void offerRestore(const QString &shown, const QByteArray &native);
    // text followed by the file notes waiting, which are then gone.
    QString withFileNotes(const QString &text);
    // The unsaved-changes question; its Save item stores to the entry storeTo (-1: a new entry).
    // Returns whether the command goes on; when it stops, the list selection is storeTo.
    bool settleUnsavedChanges(qsizetype storeTo);
    void setItemSaved(bool saved);
    void setLastItemIndex(qsizetype index);
    void setSaveItemEnabled(bool enabled);
    void setModified(bool modified);
    // save(path) once path is absolute, without the report; native is its bytes.
    SaveResult saveTo(const QString &path, const QByteArray &native);
    // The file a name chosen in a dialog stands for: the bytes it was kept by when it is the
    // file last loaded or saved, else its text's.
    FilePath chosenFile(const QString &chosen) const;
    // Whether replacing the catalogue loses anything: changes not yet written, unsaved rows.
    bool holdsUnsavedData() const;
    // Empties the grid, the selection and the log and puts fresh's items in the list, in one
    // reset each.
    void takeItems(FreshCatalogue &fresh);
    // Appends the lines of a log the reader filled, with their faults.
    void appendReaderLog(const MessageLog &read);
    // Load's bookkeeping once file has been read: the report, the content's hash, what was left.
    void recordLoaded(const FilePath &file, const std::optional<FileStamp> &stamp,
                      const ReadOutcome &outcome);
    // Asks what a save onto path needs asked (no items over a file that holds some; partlyRead:
    // the file Load read in part; a file changed on disk); false when the user declines.
    bool confirmSaveOnto(const QString &path, const QByteArray &native,
                         const std::optional<FileStamp> &before, bool partlyRead);
    // Whether the file at native, as before says it is now, is the one Load read in part: the
    // same file, or the same bytes under another identity.
    bool isPartlyReadFile(const QByteArray &native, const FileStamp &before) const;
    // Whether the file at native, as before says it is now, holds other bytes than the editor
    // last read or wrote at known: no read when the stamps match or the sizes differ.
    static bool changedOnDisk(const QByteArray &native, const FileStamp &before,
                              const CatalogueFile::OnDisk &known);
    // The stamp and ContentHash of what the editor has just written at native.
    static std::optional<CatalogueFile::OnDisk> writtenFile(const QByteArray &native);

    Prompter &m_prompter;
    const Clock &m_clock;
    ItemList m_items;
    MessageLog m_log;
    GridRows m_rows;
    ItemListModel m_itemListModel;
    MessageLogModel m_messageLogModel;
    qsizetype m_listSelection = -1;
    bool m_itemSaved = false;
    // What the next report of a file action adds: a recovery's outcome, a save's notes.
    QString m_fileNotes;
    qsizetype m_lastItemIndex = -1;
    bool m_saveItemEnabled = true;
    CatalogueFile m_file;
    bool m_modified = false;
    int m_cleanPosition = 0;
    int m_writtenPosition = -1;
    QUndoStack m_history;
};
