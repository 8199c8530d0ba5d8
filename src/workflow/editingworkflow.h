#pragma once

#include "cataloguecomparison.h"
#include "cataloguereader.h"
#include "clock.h"
#include "filestamp.h"
#include "gridrows.h"
#include "itemlist.h"
#include "itemlistmodel.h"
#include "messagelog.h"
#include "messagelogmodel.h"

#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Prompter;

// The editing commands over the open catalogue, with the state that ties the grid to the item
// list. Owns the ItemList, the MessageLog, the grid rows and the models the window shows them
// through. Questions and file choices go to the Prompter. A file error ends a command by throwing
// AppError; what the command changed before stays.
//
// A command run by another command runs the same public function, whatever the window shows.
class EditingWorkflow : public QObject {
    Q_OBJECT

public:
    // prompter and clock (New's timestamps) must outlive the workflow.
    explicit EditingWorkflow(Prompter &prompter, const Clock &clock = Clock::system(),
                             QObject *parent = nullptr);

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
    // The names the open and the save dialogs start with.
    const QString &openFileName() const { return m_openFileName; }
    const QString &saveFileName() const { return m_saveFileName; }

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
    // Appends an empty line when the grid has lines (the Insert key).
    void appendEmptyRow();
    // The user left the key cell of row: its letters a-z become upper case.
    void keyCommitted(int row);
    // Empties the catalogue, the grid and the log.
    void fileNew();
    // Replaces the catalogue by a file the user chooses. Throws AppError when reading fails; the
    // entries read before stay.
    void load();
    // Writes the catalogue to a file the user chooses. Throws AppError when writing fails.
    void save();

Q_SIGNALS:
    void listSelectionChanged(qsizetype index);
    void itemSavedChanged(bool saved);
    void lastItemIndexChanged(qsizetype index);
    void saveItemEnabledChanged(bool enabled);

protected:
    // Load's reading of the chosen file (ReadCatalogue).
    virtual void readCatalogue(const QString &path, ItemList &items, MessageLog &log);

private:
    // The unsaved-changes question; its Save item stores to the entry storeTo (-1: a new entry).
    // Returns whether the command goes on; when it stops, the list selection is storeTo.
    bool settleUnsavedChanges(qsizetype storeTo);
    void setItemSaved(bool saved);
    void setLastItemIndex(qsizetype index);
    void setSaveItemEnabled(bool enabled);

    Prompter &m_prompter;
    const Clock &m_clock;
    ItemList m_items;
    MessageLog m_log;
    GridRows m_rows;
    ItemListModel m_itemListModel;
    MessageLogModel m_messageLogModel;
    qsizetype m_listSelection = -1;
    bool m_itemSaved = false;
    qsizetype m_lastItemIndex = -1;
    bool m_saveItemEnabled = true;
    QString m_openFileName;
    QString m_saveFileName;

public:
    // Where the last Load stopped before the end of its file: line 0 when reading failed part-way,
    // bytesLeft -1 when unknown. Gone after a successful save onto that file, a File New or a Load.
    struct PartialRead {
        FileStamp file;
        qint64 line = 0;
        qint64 bytesLeft = -1;
    };
    const std::optional<PartialRead> &partialRead() const { return m_partialRead; }
    // A catalogue file to compare with, chosen starting at the file last loaded or saved; nothing
    // when cancelled.
    std::optional<QString> chooseComparisonFile();
    // How the catalogue differs from the catalogue file at path, which is read into a list of its
    // own: no item, log line or editing state changes. outcome, when given, tells where that read
    // stopped. Throws AppError when the file cannot be read.
    CatalogueComparison compareWithFile(const QString &path, ReadOutcome *outcome = nullptr) const;

private:
    // A file this editor loaded or saved, as it was then.
    struct KnownFile {
        QString path;
        FileStamp stamp;
    };
    // Asks what a save onto path needs asked (a partly read file, a file changed on disk); false
    // when the user declines.
    bool confirmSaveOnto(const QString &path, const std::optional<FileStamp> &before);
    void rememberOnDisk(const QString &path);

    std::optional<PartialRead> m_partialRead;
    QList<KnownFile> m_knownFiles;
    ReadOutcome m_readOutcome;
};
