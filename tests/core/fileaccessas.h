#pragma once

// Shared by the save tests: a root test run takes on another user's file access rights for a
// while, so that a folder's permissions stop it as they stop everyone else.

#include <sys/fsuid.h>
#include <unistd.h>

inline constexpr uid_t kNobody = 65534;

class FileAccessAs {
public:
    // Does nothing unless active and running as root.
    explicit FileAccessAs(bool active)
        : m_active(active && ::geteuid() == 0) {
        if (m_active) {
            ::setfsgid(kNobody);
            ::setfsuid(kNobody);
        }
    }
    ~FileAccessAs() {
        if (m_active) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    FileAccessAs(const FileAccessAs &) = delete;
    FileAccessAs &operator=(const FileAccessAs &) = delete;

private:
    bool m_active;
};
