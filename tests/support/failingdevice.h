#pragma once

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

// A device that fails as a broken disk, a full disk or a forbidden file would. Reading hands out
// the data given and fails with EIO once readLimit bytes have gone out (a device whose data ends
// first just ends); writing keeps what it takes in `written`, the write that crosses writeLimit is
// short without an error and the next fails with ENOSPC; open fails with EACCES when refused.
// A negative limit never fails. Not open until a test or the code under test opens it.
class FailingDevice : public QIODevice {
public:
    explicit FailingDevice(QByteArray data = {}, qint64 readLimit = -1)
        : m_data(std::move(data))
        , m_readLimit(readLimit) {}

    // What has been written to the device.
    QByteArray written;

    void setReadLimit(qint64 limit) { m_readLimit = limit; }
    void setWriteLimit(qint64 limit) { m_writeLimit = limit; }
    // Makes open() fail, as for a file the user may not read or write.
    void refuseOpen() { m_refuseOpen = true; }
    // Makes the device behave as a pipe: no size, no seeking.
    void setSequential(bool sequential) { m_sequential = sequential; }

    bool open(OpenMode mode) override {
        if (m_refuseOpen) {
            errno = EACCES;
            setErrorString(QString::fromLocal8Bit(std::strerror(EACCES)));
            return false;
        }
        m_at = 0;
        return QIODevice::open(mode);
    }
    bool isSequential() const override { return m_sequential; }
    qint64 size() const override { return m_sequential ? QIODevice::size() : m_data.size(); }
    bool seek(qint64 to) override {
        if (!QIODevice::seek(to))
            return false;
        m_at = to;
        return true;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        const qint64 end = m_readLimit < 0 ? m_data.size() : std::min(m_readLimit, m_data.size());
        if (m_at >= end) {
            if (m_at >= m_data.size())
                return 0;
            return fail(EIO);
        }
        const qint64 n = std::min(maxSize, end - m_at);
        std::memcpy(data, m_data.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char *data, qint64 len) override {
        const qint64 room = m_writeLimit < 0 ? len : m_writeLimit - written.size();
        if (room <= 0)
            return fail(ENOSPC);
        const qint64 n = std::min(room, len);
        written.append(data, n);
        return n;
    }

private:
    qint64 fail(int error) {
        errno = error;
        setErrorString(QString::fromLocal8Bit(std::strerror(error)));
        return -1;
    }

    QByteArray m_data;
    qint64 m_readLimit;
    qint64 m_writeLimit = -1;
    qint64 m_at = 0;
    bool m_refuseOpen = false;
    bool m_sequential = false;
};
