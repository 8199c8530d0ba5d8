/*
 * Shows the lines of a MessageLog as rows, as the log's observer, set in the constructor and
 * cleared to null in the destructor.
 */
#include "messagelogmodel.h"

#include "messagelog.h"

MessageLogModel::MessageLogModel(MessageLog &log, QObject *parent)
    : ObservedListModel(parent)
    , m_log(log) {
    m_log.setObserver(this);
}

MessageLogModel::~MessageLogModel() {
    m_log.setObserver(nullptr);
}

QVariant MessageLogModel::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return displayText(m_log.line(index.row()));
}

qsizetype MessageLogModel::sourceCount() const {
    return m_log.count();
}
