#pragma once

#include <QByteArray>
#include <QList>

class ListObserver;

// Messages for the user, in order: lines are only appended, or the whole log is cleared.
class MessageLog {
public:
    qsizetype count() const { return m_lines.size(); }
    const QByteArray &line(qsizetype index) const { return m_lines.at(index); }
    const QList<QByteArray> &lines() const { return m_lines; }

    void append(QByteArray line);
    void clear();

    // At most one observer; nullptr detaches it. The observer must outlive its attachment.
    void setObserver(ListObserver *observer) { m_observer = observer; }

private:
    QList<QByteArray> m_lines;
    ListObserver *m_observer = nullptr;
};
