#pragma once

#include <QIODevice>

class SaveSystem;

// A write-only device over a descriptor it does not own, writing through SaveSystem at the
// descriptor's current position: nothing is buffered, opened, truncated or closed. A failed
// write returns -1 with errno set to the system's error.
class DescriptorDevice : public QIODevice {
public:
    DescriptorDevice(int fd, SaveSystem &system);

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    int m_fd;
    SaveSystem &m_system;
};
