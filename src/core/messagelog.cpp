#include "messagelog.h"

#include "listobserver.h"

void MessageLog::append(QByteArray line) {
    const qsizetype row = m_lines.size();
    if (m_observer)
        m_observer->beginAppend(row);
    m_lines.append(std::move(line));
    if (m_observer)
        m_observer->endAppend();
}

void MessageLog::clear() {
    if (m_observer)
        m_observer->beginClear();
    m_lines.clear();
    if (m_observer)
        m_observer->endClear();
}
