/*
 * A dialog that builds a BulkChange from a scope, an operation and the key and argument fields,
 * previews its counts on every edit, and applies it on OK. described is the single path from the
 * fields to a change. It encodes each field in the code page and stops at the first field that
 * cannot be encoded; otherwise it takes the change's own problem text. updatePreview shows either
 * that problem or the item and line counts, and enables OK only when some item would change.
 * accept applies the change and keeps the changes it made.
 */
#include "changeitemsdialog.h"

#include "codepage.h"
#include "itemlist.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The bytes of a field, or why it has none.
std::optional<QByteArray> bytesOf(const QString &text, const QString &what, QString &problem) {
    // -1 means no character fails, and the converted bytes are returned.
    const qsizetype at = CodePage::firstUnencodable(text);
    if (at < 0)
        return CodePage::fromUnicode(text);
    // A high surrogate starts a pair, so two UTF-16 units are quoted to show the whole character.
    const qsizetype size = text.at(at).isHighSurrogate() ? 2 : 1;
    problem = what + QStringLiteral(" holds \"") + text.mid(at, size) +
              QStringLiteral("\", which the catalogue's code page cannot hold");
    return std::nullopt;
}

QString counted(qsizetype count, const QString &one, const QString &many) {
    // The count is written in the user's locale, with the singular only for exactly 1: "0 items",
    // "1 line", in English "1,234 items".
    return QLocale().toString(count) + u' ' + (count == 1 ? one : many);
}

} // namespace

ChangeItemsDialog::ChangeItemsDialog(const ItemList &items, QList<qsizetype> matched,
                                     QWidget *parent)
    : QDialog(parent)
    , m_items(items)
    , m_matched(std::move(matched))
    , m_matchedScope(new QRadioButton(this))
    , m_allScope(new QRadioButton(this))
    , m_operation(new QComboBox(this))
    , m_key(new QLineEdit(this))
    , m_argumentLabel(new QLabel(this))
    , m_argument(new QLineEdit(this))
    , m_preview(new QLabel(this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setWindowTitle(tr("Change items"));

    m_matchedScope->setText(
        tr("The items the find bar matches (%1)").arg(QLocale().toString(m_matched.size())));
    m_allScope->setText(tr("All items (%1)").arg(QLocale().toString(m_items.count())));
    m_matchedScope->setEnabled(!m_matched.isEmpty());
    (m_matched.isEmpty() ? m_allScope : m_matchedScope)->setChecked(true);

    // In the order of BulkChange::Operation.
    m_operation->addItems({tr("Set value"), tr("Rename key"), tr("Remove key")});
    m_argumentLabel->setBuddy(m_argument);
    m_preview->setWordWrap(true);

    auto *scope = new QVBoxLayout;
    scope->addWidget(m_matchedScope);
    scope->addWidget(m_allScope);
    auto *form = new QFormLayout;
    form->addRow(tr("Items:"), scope);
    form->addRow(tr("&Change:"), m_operation);
    form->addRow(tr("&Key:"), m_key);
    form->addRow(m_argumentLabel, m_argument);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_preview);
    layout->addWidget(m_buttons);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &ChangeItemsDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &ChangeItemsDialog::reject);
    // The two radio buttons are exclusive siblings, so one button's toggled signal covers a change
    // either way.
    connect(m_matchedScope, &QRadioButton::toggled, this, &ChangeItemsDialog::updatePreview);
    connect(m_operation, &QComboBox::currentIndexChanged, this,
            &ChangeItemsDialog::operationChosen);
    connect(m_key, &QLineEdit::textChanged, this, &ChangeItemsDialog::updatePreview);
    connect(m_argument, &QLineEdit::textChanged, this, &ChangeItemsDialog::updatePreview);
    // Called once so that the label, its enabled state and the preview match the initial
    // operation.
    operationChosen();
    m_key->setFocus();
}

QPushButton *ChangeItemsDialog::okButton() const {
    return m_buttons->button(QDialogButtonBox::Ok);
}

BulkChange::Operation ChangeItemsDialog::operation() const {
    return BulkChange::Operation(m_operation->currentIndex());
}

void ChangeItemsDialog::operationChosen() {
    const BulkChange::Operation chosen = operation();
    m_argumentLabel->setText(chosen == BulkChange::Operation::RenameKey ? tr("&New key:")
                                                                        : tr("&Value:"));
    m_argumentLabel->setEnabled(chosen != BulkChange::Operation::RemoveKey);
    m_argument->setEnabled(chosen != BulkChange::Operation::RemoveKey);
    updatePreview();
}

std::optional<BulkChange> ChangeItemsDialog::change() const {
    QString problem;
    return described(problem);
}

std::optional<BulkChange> ChangeItemsDialog::described(QString &problem) const {
    const BulkChange::Operation chosen = operation();
    const std::optional<QByteArray> key = bytesOf(m_key->text(), tr("The key"), problem);
    // A failed key yields no argument and leaves the key's problem in place. RemoveKey takes no
    // argument, so an empty one stands for it and its field is never checked.
    const std::optional<QByteArray> argument =
        !key ? std::nullopt
        : chosen == BulkChange::Operation::RemoveKey
            ? std::optional<QByteArray>(QByteArray())
            : bytesOf(m_argument->text(),
                      chosen == BulkChange::Operation::RenameKey ? tr("The new key")
                                                                 : tr("The value"),
                      problem);
    if (!argument)
        return std::nullopt;
    const BulkChange made =
        chosen == BulkChange::Operation::SetValue    ? BulkChange::setValue(*key, *argument)
        : chosen == BulkChange::Operation::RenameKey ? BulkChange::renameKey(*key, *argument)
                                                     : BulkChange::removeKey(*key);
    // The change's own problem text replaces anything left from encoding; an empty text means the
    // change is valid.
    problem = made.problem();
    if (problem.isEmpty())
        return made;
    // The change's own words begin a sentence here.
    problem[0] = problem[0].toUpper();
    return std::nullopt;
}

void ChangeItemsDialog::updatePreview() {
    QString problem;
    const std::optional<BulkChange> made = described(problem);
    if (!made) {
        m_preview->setText(problem);
        okButton()->setEnabled(false);
        return;
    }
    const BulkChange::Counts counts =
        m_allScope->isChecked() ? made->countAll(m_items) : made->count(m_items, m_matched);
    m_preview->setText(tr("%1 and %2 will change")
                           .arg(counted(counts.items, tr("item"), tr("items")),
                                counted(counts.lines, tr("line"), tr("lines"))));
    // A valid change that touches no item still disables OK.
    okButton()->setEnabled(counts.items > 0);
}

QString ChangeItemsDialog::actionText() const {
    const auto quoted = [](const QString &text) { return u'"' + text + u'"'; };
    switch (operation()) {
    case BulkChange::Operation::SetValue:
        return tr("Change items: set %1").arg(quoted(m_key->text()));
    case BulkChange::Operation::RenameKey:
        return tr("Change items: rename %1 to %2")
            .arg(quoted(m_key->text()), quoted(m_argument->text()));
    // RemoveKey falls through to the return after the switch, which also covers any index outside
    // the three operations.
    case BulkChange::Operation::RemoveKey:
        break;
    }
    return tr("Change items: remove %1").arg(quoted(m_key->text()));
}

void ChangeItemsDialog::accept() {
    const std::optional<BulkChange> made = change();
    if (!made)
        return;
    BulkChange::Outcome outcome =
        m_allScope->isChecked() ? made->applyToAll(m_items) : made->apply(m_items, m_matched);
    // A change that made nothing keeps the dialog open; otherwise its changes are stored before
    // the dialog closes.
    if (outcome.changes.isEmpty())
        return;
    m_changes = std::move(outcome.changes);
    QDialog::accept();
}
