#include "standarddescriptors.h"

#include "savetarget.h"

#include <QByteArray>

#include <fcntl.h>
#include <unistd.h>

namespace StandardDescriptors {

namespace {

unsigned closedAtStart = 0;

} // namespace

void guard() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) {
            closedAtStart |= 1u << fd;
            const int opened = ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
            if (opened >= 0 && opened != fd) {
                ::dup2(opened, fd);
                ::close(opened);
            }
        }
    }
}

bool wasClosed(int fd) {
    return fd >= 0 && fd <= 2 && (closedAtStart & (1u << fd)) != 0;
}

std::optional<int> named(QByteArrayView path) {
    // The saver's own reading of such names, which follows their links by hand: the system
    // would follow /proc's links to whatever the descriptor is open on now, which is /dev/null
    // for a closed one.
    const std::optional<int> fd = SaveTarget::heldDescriptor(path.toByteArray());
    return fd && *fd <= 2 ? fd : std::nullopt;
}

} // namespace StandardDescriptors
