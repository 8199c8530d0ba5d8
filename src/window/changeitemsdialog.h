#pragma once

#include "bulkchange.h"

#include <QDialog>
#include <QList>

#include <optional>

class ItemList;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The "Change items" dialog: one change across many items. It offers the items the find bar
// matches or all items, and an operation (set a key's value, rename a key, remove a key) with its
// fields, and shows "N items and M lines will change" as the fields change (or why the change
// cannot be made); OK is enabled only when something will change. On OK it works out the new
// records (changes()) and the step's name (actionText()); it changes nothing itself.
class ChangeItemsDialog : public QDialog {
    Q_OBJECT

public:
    // matched: the indexes of the items the find bar matches. items must outlive the dialog and
    // stay unchanged while it is open.
    ChangeItemsDialog(const ItemList &items, QList<qsizetype> matched, QWidget *parent = nullptr);

    // After OK: the new records of the items that change, ascending by index; takeChanges()
    // moves them out.
    const RecordChanges &changes() const { return m_changes; }
    RecordChanges takeChanges() { return std::move(m_changes); }
    // The step's name: Change items: set "KEY" / rename "OLD" to "NEW" / remove "KEY".
    QString actionText() const;
    // The change the fields describe, when they describe one that can be made.
    std::optional<BulkChange> change() const;

    // The controls, for tests.
    QRadioButton *matchedScope() const { return m_matchedScope; }
    QRadioButton *allScope() const { return m_allScope; }
    QComboBox *operationChooser() const { return m_operation; }
    QLineEdit *keyField() const { return m_key; }
    QLineEdit *argumentField() const { return m_argument; }
    QLabel *preview() const { return m_preview; }
    QPushButton *okButton() const;

public Q_SLOTS:
    void accept() override;

private:
    BulkChange::Operation operation() const;
    // The change the fields describe, or nothing and why (a sentence).
    std::optional<BulkChange> described(QString &problem) const;
    // Shows what will change, or why nothing can, and enables OK accordingly.
    void updatePreview();
    void operationChosen();

    const ItemList &m_items;
    QList<qsizetype> m_matched;
    QRadioButton *m_matchedScope;
    QRadioButton *m_allScope;
    QComboBox *m_operation;
    QLineEdit *m_key;
    QLabel *m_argumentLabel;
    QLineEdit *m_argument;
    QLabel *m_preview;
    QDialogButtonBox *m_buttons;
    RecordChanges m_changes;
};
