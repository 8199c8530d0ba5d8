#include "editingworkflow.h"

#include "cataloguereader.h"
#include "cataloguewriter.h"
#include "codepage.h"
#include "prompter.h"
#include "validation.h"
#include "valuesources.h"

#include <array>

namespace {

const QByteArray kNameKey = QByteArrayLiteral("NAZEV");
const QByteArray kIconChoice = QByteArrayLiteral("<BASE64-ICON>");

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
    connect(&m_rows, &GridRows::rowsAboutToChange, this, [this] { setItemSaved(false); });
}

void EditingWorkflow::setListSelection(qsizetype index) {
    if (index < -1 || index >= m_items.count() || index == m_listSelection)
        return;
    m_listSelection = index;
    Q_EMIT listSelectionChanged(index);
}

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
        setListSelection(storeTo);
        return false;
    }
    return true;
}

void EditingWorkflow::selectItem() {
    if (m_listSelection < 0)
        return;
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
    setListSelection(-1);
    setLastItemIndex(-1);
    m_rows.clear();
    static const std::array<QByteArray, 7> kEmptyKeys = {
        QByteArrayLiteral("TYP"),    QByteArrayLiteral("NAZEV"), QByteArrayLiteral("POPIS"),
        QByteArrayLiteral("URL"),    QByteArrayLiteral("URLIP"), QByteArrayLiteral("URLINET"),
        QByteArrayLiteral("OBLAST"),
    };
    for (const QByteArray &key : kEmptyKeys)
        m_rows.setValueByKey(key, {});
    m_rows.setValueByKey("TIMESTAMP", MakeTimestamp(m_clock));
    setItemSaved(true);
}

void EditingWorkflow::saveItem() {
    const bool passed = validate();
    if (m_listSelection < 0) {
        if (!passed) {
            setSaveItemEnabled(true);
            m_log.append(QByteArrayLiteral("Validate FAILED! Item NOT saved !"));
            return;
        }
        int nameRow = -1;
        for (int row = 0; row < m_rows.lineCount() && nameRow < 0; ++row) {
            if (m_rows.key(row) == kNameKey)
                nameRow = row;
        }
        for (int row = 0; row < m_rows.lineCount() && nameRow < 0; ++row) {
            if (CodePage::equalsIgnoreCase(m_rows.key(row), kNameKey))
                nameRow = row;
        }
        m_items.append(m_rows.value(nameRow), ItemRecord::fromLines(m_rows.lines()));
        m_log.append(QByteArrayLiteral("Save OK"));
        setItemSaved(true);
        return;
    }

    if (!passed) {
        m_log.append(QByteArrayLiteral("Validate FAILED! Item NOT saved !"));
        return;
    }
    m_items.setRecord(m_listSelection, ItemRecord::fromLines(m_rows.lines()));
    for (int row = 0; row < m_rows.lineCount(); ++row) {
        if (m_rows.key(row) == kNameKey)
            m_items.setName(m_listSelection, m_rows.value(row));
    }
    m_log.append(QByteArrayLiteral("Update OK"));
    setItemSaved(true);
}

bool EditingWorkflow::validate() {
    const bool passed = ValidateGrid(m_rows.lines(), m_log);
    setSaveItemEnabled(passed);
    return passed;
}

void EditingWorkflow::validateAll(const ProgressHook &progress) {
    if (m_items.count() == 0)
        return;
    m_log.clear();
    const qsizetype count = m_items.count();
    // Once Select item has loaded entry i - 1 and the rows are saved, Select item of entry i asks
    // nothing and only puts its record into the rows, which Validate then checks: so entry i is
    // checked in its record, and only the last entry so checked goes into the rows, when the walk
    // ends. The log and the final state are the same; the views follow once instead of per item.
    qsizetype unloaded = -1; // the entry checked in its record and not yet in the rows
    bool unloadedPassed = false;
    for (qsizetype i = 0; i < count; ++i) {
        m_log.append(QByteArrayLiteral("== ") + m_items.name(i));
        const bool previousLoaded = unloaded == i - 1 || (m_lastItemIndex == i - 1 && m_itemSaved);
        if (i > 0 && previousLoaded) {
            unloaded = i;
            unloadedPassed = ValidateGrid(m_items.record(i), m_log);
        } else {
            setListSelection(i);
            selectItem();
            validate();
        }
        if (progress && !progress(i + 1, count))
            break;
    }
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
    m_rows.clear();
    m_items.remove(m_listSelection);
    setListSelection(-1);
    setLastItemIndex(-1);
}

void EditingWorkflow::addKey(QByteArrayView chosen) {
    if (chosen != kIconChoice) {
        m_rows.insertRow(chosen, {});
        return;
    }
    const std::optional<QString> png = m_prompter.choosePng();
    if (!png)
        return;
    m_rows.insertRow("ICON", ImportIcon(*png));
}

void EditingWorkflow::appendEmptyRow() {
    if (m_rows.hasLines())
        m_rows.appendLine({});
}

void EditingWorkflow::keyCommitted(int row) {
    if (row < 0 || row >= m_rows.lineCount())
        return;
    m_rows.rewriteKey(row, upperAscii(m_rows.key(row)));
}

void EditingWorkflow::fileNew() {
    m_items.clear();
    m_rows.clear();
    m_log.clear();
    setListSelection(-1);
    setLastItemIndex(-1);
}

void EditingWorkflow::load() {
    const std::optional<QString> chosen = m_prompter.chooseOpenFile(m_openFileName);
    if (!chosen)
        return;
    m_openFileName = *chosen;
    setListSelection(-1);
    setLastItemIndex(-1);
    m_rows.clear();
    // A whole catalogue reaches the list and the log as one reset each, also when reading fails.
    ObservedListModel::BulkChange listChange(m_itemListModel);
    ObservedListModel::BulkChange logChange(m_messageLogModel);
    m_log.clear();
    m_items.clear();
    m_saveFileName = *chosen;
    readCatalogue(*chosen, m_items, m_log);
}

void EditingWorkflow::save() {
    const std::optional<QString> chosen = m_prompter.chooseSaveFile(m_saveFileName);
    if (!chosen)
        return;
    m_saveFileName = *chosen;
    WriteCatalogue(*chosen, m_items);
}

void EditingWorkflow::readCatalogue(const QString &path, ItemList &items, MessageLog &log) {
    ReadCatalogue(path, items, log);
}

void EditingWorkflow::setItemSaved(bool saved) {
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
