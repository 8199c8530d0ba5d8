#pragma once

#include "observedlistmodel.h"

class MessageLog;

// The lines of a MessageLog, one row each, kept up to date through the log's observer. The log
// must outlive the model; the model detaches itself when destroyed.
class MessageLogModel : public ObservedListModel {
    Q_OBJECT

public:
    explicit MessageLogModel(MessageLog &log, QObject *parent = nullptr);
    ~MessageLogModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    qsizetype sourceCount() const override;

private:
    MessageLog &m_log;
};
