/*
 * Makes a borrowed descriptor a write-only, unbuffered QIODevice that writes through SaveSystem.
 */
#include "descriptordevice.h"

#include "savesystem.h"

#include <cerrno>

DescriptorDevice::DescriptorDevice(int fd, SaveSystem &system)
    : m_fd(fd)
    , m_system(system) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 DescriptorDevice::readData(char *, qint64) {
    return -1;
}

qint64 DescriptorDevice::writeData(const char *data, qint64 size) {
    // Zero means all size bytes were written; any other result becomes errno.
    if (const int error = m_system.write(m_fd, data, size, -1)) {
        errno = error;
        return -1;
    }
    return size;
}
