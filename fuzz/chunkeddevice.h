#pragma once

#include <QByteArray>
#include <QIODevice>

// A sequential device over bytes that hands them out a few at a time, like a pipe: each read
// gives between 0 and 31 bytes, the sizes drawn from a generator seeded by the caller. A read of 0
// bytes before the end is "nothing yet", and waitForReadyRead() then says more is coming.
class ChunkedDevice : public QIODevice {
public:
    ChunkedDevice(QByteArray data, quint64 seed);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool waitForReadyRead(int msecs) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    quint64 next();

    QByteArray m_data;
    qsizetype m_pos = 0;
    quint64 m_state;
};
