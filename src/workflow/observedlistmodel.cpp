/*
 * Turns ListObserver reports into QAbstractListModel row signals. m_bulkDepth counts nested
 * replacements and BulkChanges: only the outermost begin and end reset the model. Single-row
 * reports that arrive inside a replacement are dropped, because the reset already covers them.
 */
#include "observedlistmodel.h"

#include "codepage.h"

ObservedListModel::ObservedListModel(QObject *parent)
    : QAbstractListModel(parent) {
}

QString ObservedListModel::displayText(QByteArrayView bytes) {
    if (bytes.size() <= DisplayLength)
        return CodePage::toUnicode(bytes);
    // The cut is in bytes of the code page: a line of 2000 bytes shows its first 1024, then "…".
    return CodePage::toUnicode(bytes.first(DisplayLength)) + QChar(0x2026);
}

int ObservedListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(sourceCount());
}

ObservedListModel::BulkChange::BulkChange(ObservedListModel &model)
    : m_model(model) {
    m_model.beginBulkChange();
}

ObservedListModel::BulkChange::~BulkChange() {
    m_model.endBulkChange();
}

void ObservedListModel::beginReplace() {
    if (m_bulkDepth++ == 0)
        beginResetModel();
}

void ObservedListModel::endReplace() {
    // An endReplace() with no open replacement is ignored rather than driving the depth below
    // zero.
    if (m_bulkDepth > 0 && --m_bulkDepth == 0)
        endResetModel();
}

void ObservedListModel::beginAppend(qsizetype row) {
    if (m_bulkDepth == 0)
        beginInsertRows(QModelIndex(), int(row), int(row));
}

void ObservedListModel::endAppend() {
    if (m_bulkDepth == 0)
        endInsertRows();
}

void ObservedListModel::beginRemove(qsizetype row) {
    if (m_bulkDepth == 0)
        beginRemoveRows(QModelIndex(), int(row), int(row));
}

void ObservedListModel::endRemove() {
    if (m_bulkDepth == 0)
        endRemoveRows();
}

void ObservedListModel::beginClear() {
    // An empty sequence gets no removal signal, since its last row would be -1. m_clearing passes
    // the choice on to endClear().
    m_clearing = m_bulkDepth == 0 && sourceCount() > 0;
    if (m_clearing)
        beginRemoveRows(QModelIndex(), 0, int(sourceCount()) - 1);
}

void ObservedListModel::endClear() {
    if (m_clearing)
        endRemoveRows();
    m_clearing = false;
}

void ObservedListModel::changed(qsizetype row, Part part) {
    // Only names are shown.
    if (m_bulkDepth == 0 && part == Part::Name) {
        const QModelIndex at = index(int(row));
        Q_EMIT dataChanged(at, at, {Qt::DisplayRole});
    }
}
