/*
 * Presents m_lines, each line held as key=value bytes, as a two-column model, with one blank row
 * standing in when there are no lines. Edits typed into the grid pass through setData(), which
 * mends the text and turns it into code-page bytes. Programmatic edits go through the line
 * methods. Each change is wrapped in rowsAboutToChange() and rowsChanged(). Going from no lines to
 * one line, or back, keeps the row count at 1, so it is reported as dataChanged on row 0 and not
 * as an insert or remove. The current cell moves only through moveCurrentCell(), which signals
 * only a real move.
 */
#include "gridrows.h"

#include "codepage.h"
#include "itemrecord.h"

namespace {

// Key "Name" and value "x" give "Name=x"; an empty key and value give "=".
QByteArray makeLine(QByteArrayView key, QByteArrayView value) {
    QByteArray line;
    line.reserve(key.size() + 1 + value.size());
    line.append(key).append('=').append(value);
    return line;
}

} // namespace

GridRows::GridRows(QObject *parent)
    : QAbstractTableModel(parent) {
}

int GridRows::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    // An empty table still reports one row, the blank row.
    return m_lines.isEmpty() ? 1 : lineCount();
}

int GridRows::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant GridRows::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (isBlankRow(index.row()))
        return QString();
    const QByteArrayView line = m_lines.at(index.row());
    const QByteArrayView text =
        index.column() == KeyColumn ? ItemRecord::keyOf(line) : ItemRecord::valueOf(line);
    // For a 5000-byte value, the first DisplayLength bytes are converted and "…" is added;
    // EditRole still gets all 5000 bytes.
    if (role == Qt::DisplayRole && text.size() > DisplayLength)
        return CodePage::toUnicode(text.first(DisplayLength)) + QChar(0x2026);
    return CodePage::toUnicode(text);
}

QVariant GridRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (section == KeyColumn)
            return QStringLiteral("Key");
        if (section == ValueColumn)
            return QStringLiteral("Value");
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridRows::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

// Example: "a\r\nb\rc\n" gives "a b c ". The LF after a CR is skipped, so CR LF gives one space,
// not two.
QString GridRows::mendedText(QStringView text) {
    QString mended;
    mended.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch == u'\r') {
            mended.append(QLatin1Char(' '));
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (ch == u'\n') {
            mended.append(QLatin1Char(' '));
        } else if (ch != 26) {
            mended.append(QChar(ch));
        }
    }
    return mended;
}

bool GridRows::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::EditRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // nullopt means a character has no byte in the code page. The edit is refused before anything
    // is emitted, so a refusal reports nothing.
    const std::optional<QByteArray> text = CodePage::fromUnicode(mendedText(value.toString()));
    if (!text)
        return false;
    const bool isKey = index.column() == KeyColumn;
    if (isKey && text->contains('='))
        return false;

    const int row = index.row();
    // On the blank row, empty text is accepted as no change. Any other text becomes the first
    // line: "x" typed in the Value column gives "=x". The row count stays 1, so the change is
    // reported as dataChanged on row 0.
    if (isBlankRow(row)) {
        if (text->isEmpty())
            return true;
        Q_EMIT rowsAboutToChange();
        m_lines.append(isKey ? makeLine(*text, {}) : makeLine({}, *text));
        Q_EMIT dataChanged(this->index(0, KeyColumn), this->index(0, ValueColumn));
        Q_EMIT rowsChanged();
        return true;
    }

    const QByteArrayView line = m_lines.at(row);
    const QByteArrayView key = ItemRecord::keyOf(line);
    const QByteArrayView oldValue = ItemRecord::valueOf(line);
    // Text equal to what the cell holds returns true with no signals.
    if ((isKey ? key : oldValue) == *text)
        return true;
    // The other half of the line is kept as it was.
    QByteArray changed = isKey ? makeLine(*text, oldValue) : makeLine(key, *text);
    Q_EMIT rowsAboutToChange();
    replaceLine(row, std::move(changed), index.column(), index.column());
    Q_EMIT rowsChanged();
    return true;
}

// Out-of-range rows, the blank row among them, give an empty array.
QByteArray GridRows::key(int row) const {
    if (row < 0 || row >= lineCount())
        return {};
    return ItemRecord::keyOf(m_lines.at(row)).toByteArray();
}

QByteArray GridRows::value(int row) const {
    if (row < 0 || row >= lineCount())
        return {};
    return ItemRecord::valueOf(m_lines.at(row)).toByteArray();
}

qsizetype GridRows::textLength(int row, int column) const {
    if (row < 0 || row >= lineCount())
        return 0;
    const QByteArrayView line = m_lines.at(row);
    return (column == KeyColumn ? ItemRecord::keyOf(line) : ItemRecord::valueOf(line)).size();
}

bool GridRows::isEmptyRow(int row) const {
    if (isBlankRow(row))
        return true;
    if (row < 0 || row >= lineCount())
        return false;
    const QByteArrayView line = m_lines.at(row);
    return ItemRecord::keyOf(line).isEmpty() && ItemRecord::valueOf(line).isEmpty();
}

void GridRows::clear() {
    // With 5 lines, rows 1 to 4 are removed as rows and row 0's line is then cleared into the
    // blank row, so the row count never reaches 0.
    if (!m_lines.isEmpty()) {
        Q_EMIT rowsAboutToChange();
        const int count = lineCount();
        if (count > 1) {
            beginRemoveRows(QModelIndex(), 1, count - 1);
            m_lines.resize(1);
            endRemoveRows();
        }
        m_lines.clear();
        Q_EMIT dataChanged(index(0, KeyColumn), index(0, ValueColumn));
        moveCurrentCell(0, m_currentColumn);
        Q_EMIT rowsChanged();
        return;
    }
    // With no lines there is no change to report, but the current cell still returns to row 0.
    moveCurrentCell(0, m_currentColumn);
}

void GridRows::appendLine(QByteArrayView line) {
    Q_EMIT rowsAboutToChange();
    // The first line fills the blank row rather than adding a row.
    if (m_lines.isEmpty()) {
        m_lines.append(line.toByteArray());
        Q_EMIT dataChanged(index(0, KeyColumn), index(0, ValueColumn));
    } else {
        const int row = lineCount();
        beginInsertRows(QModelIndex(), row, row);
        m_lines.append(line.toByteArray());
        endInsertRows();
    }
    Q_EMIT rowsChanged();
}

void GridRows::replaceLines(QList<QByteArray> lines) {
    // From no lines to no lines, nothing is reset and nothing is reported.
    if (m_lines.isEmpty() && lines.isEmpty()) {
        moveCurrentCell(0, m_currentColumn);
        return;
    }
    Q_EMIT rowsAboutToChange();
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
    moveCurrentCell(0, m_currentColumn);
    Q_EMIT rowsChanged();
}

void GridRows::insertRow(QByteArrayView key, QByteArrayView value) {
    QByteArray line = makeLine(key, value);
    // m_currentRow < lineCount() leaves out the blank row; an empty table goes to appendLine(),
    // which fills it.
    if (m_currentRow < lineCount() && isEmptyRow(m_currentRow)) {
        Q_EMIT rowsAboutToChange();
        replaceLine(m_currentRow, std::move(line), KeyColumn, ValueColumn);
        Q_EMIT rowsChanged();
    } else {
        appendLine(line);
    }
}

void GridRows::setValueByKey(QByteArrayView key, QByteArrayView value) {
    for (int row = 0; row < lineCount(); ++row) {
        const QByteArrayView line = m_lines.at(row);
        if (CodePage::equalsIgnoreCase(ItemRecord::keyOf(line), key)) {
            // The line keeps its own spelling of the key: key "NAME" turns line "Name=old" into
            // "Name=new".
            QByteArray changed = makeLine(ItemRecord::keyOf(line), value);
            Q_EMIT rowsAboutToChange();
            replaceLine(row, std::move(changed), ValueColumn, ValueColumn);
            Q_EMIT rowsChanged();
            return;
        }
    }
    insertRow(key, value);
}

void GridRows::rewriteKey(int row, QByteArrayView key) {
    if (row < 0 || row >= lineCount())
        return;
    QByteArray changed = makeLine(key, ItemRecord::valueOf(m_lines.at(row)));
    Q_EMIT rowsAboutToChange();
    replaceLine(row, std::move(changed), KeyColumn, KeyColumn);
    Q_EMIT rowsChanged();
}

void GridRows::deleteRow(int row) {
    if (row < 0 || row >= lineCount())
        return;
    Q_EMIT rowsAboutToChange();
    // Deleting the only line leaves the blank row, reported on row 0 as in clear().
    if (lineCount() == 1) {
        m_lines.clear();
        Q_EMIT dataChanged(index(0, KeyColumn), index(0, ValueColumn));
    } else {
        beginRemoveRows(QModelIndex(), row, row);
        m_lines.remove(row);
        endRemoveRows();
    }
    // With 5 lines and the current cell on row 4, deleting row 4 leaves the current row at 4, and
    // it is then lowered to rowCount() - 1 = 3. Deleting row 1 while on row 3 moves the current
    // cell to row 2.
    int current = m_currentRow > row ? m_currentRow - 1 : m_currentRow;
    current = qMin(current, rowCount() - 1);
    moveCurrentCell(current, m_currentColumn);
    Q_EMIT rowsChanged();
}

void GridRows::setCurrentCell(int row, int column) {
    // rowCount() counts the blank row, so row 0 can be current in an empty grid.
    if (row < 0 || row >= rowCount() || (column != KeyColumn && column != ValueColumn))
        return;
    moveCurrentCell(row, column);
}

// No bounds check is made here; each caller has checked row against lineCount().
void GridRows::replaceLine(int row, QByteArray line, int firstColumn, int lastColumn) {
    m_lines[row] = std::move(line);
    Q_EMIT dataChanged(index(row, firstColumn), index(row, lastColumn),
                       {Qt::DisplayRole, Qt::EditRole});
}

void GridRows::moveCurrentCell(int row, int column) {
    if (row == m_currentRow && column == m_currentColumn)
        return;
    m_currentRow = row;
    m_currentColumn = column;
    Q_EMIT currentCellChanged(row, column);
}
