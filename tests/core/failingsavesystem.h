#pragma once

// A SaveSystem for tests: makes chosen calls fail, and logs every call with the name of the
// file it works on, so that a test can check what a save did and in which order.

#include "savesystem.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <cerrno>

class FailingSaveSystem : public SaveSystem {
public:
    enum class Step { Open, Write, Sync, Truncate, Rename, Remove, Reserve, FreeRoom, Lock, Copy };

    struct Failure {
        Step step;
        int nth;     // which call of the step fails, from 0
        int error;   // its errno
        bool always; // and every call of the step after it
    };

    QList<Failure> failures;
    QStringList calls;      // "open name", "write name", ..., names without their folder
    qint64 room = -1;       // what freeRoom reports, or the real free room when negative
    bool canReserve = true; // false: reserve is EOPNOTSUPP, as on ext2
    std::chrono::milliseconds wait{100};
    int garbledWrite = -1; // which write call (from 0) puts other bytes than it was given
    qint64 shortWrites = 0;
    int interruptEvery = 0;

    int open(const QByteArray &path, int flags, mode_t mode, int &fd) override {
        if (const int error = failed(Step::Open, u"open "_qs + baseName(path)))
            return error;
        const int error = SaveSystem::open(path, flags, mode, fd);
        if (error == 0)
            m_names.insert(fd, baseName(path));
        return error;
    }
    int write(int fd, const char *data, qint64 size, qint64 offset) override {
        if (const int error = failed(Step::Write, u"write "_qs + nameOf(fd)))
            return error;
        if (m_counts[int(Step::Write)] - 1 == garbledWrite && size > 0) {
            // Reports success for bytes that are not the ones given, as failing hardware may.
            QByteArray wrong(data, size);
            wrong[0] = char(wrong[0] ^ 0x20);
            return SaveSystem::write(fd, wrong.constData(), size, offset);
        }
        return SaveSystem::write(fd, data, size, offset);
    }
    int sync(int fd) override {
        if (const int error = failed(Step::Sync, u"sync "_qs + nameOf(fd)))
            return error;
        return SaveSystem::sync(fd);
    }
    int truncate(int fd, qint64 size) override {
        if (const int error = failed(Step::Truncate, u"truncate "_qs + nameOf(fd)))
            return error;
        return SaveSystem::truncate(fd, size);
    }
    int rename(const QByteArray &from, const QByteArray &to) override {
        if (const int error =
                failed(Step::Rename, u"rename "_qs + baseName(from) + u' ' + baseName(to)))
            return error;
        return SaveSystem::rename(from, to);
    }
    int remove(const QByteArray &path) override {
        if (const int error = failed(Step::Remove, u"remove "_qs + baseName(path)))
            return error;
        return SaveSystem::remove(path);
    }
    int reserve(int fd, qint64 size) override {
        if (const int error = failed(Step::Reserve, u"reserve "_qs + nameOf(fd)))
            return error;
        return canReserve ? SaveSystem::reserve(fd, size) : EOPNOTSUPP;
    }
    int freeRoom(int fd, qint64 &bytes) override {
        if (const int error = failed(Step::FreeRoom, u"freeRoom "_qs + nameOf(fd)))
            return error;
        const int error = SaveSystem::freeRoom(fd, bytes);
        if (room >= 0)
            bytes = room;
        return error;
    }
    int lock(int fd) override {
        if (const int error = failed(Step::Lock, u"lock "_qs + nameOf(fd)))
            return error;
        return SaveSystem::lock(fd);
    }
    int copy(int from, qint64 fromAt, int to, qint64 toAt, qint64 size,
             ContentHash *hash = nullptr) override {
        if (const int error = failed(Step::Copy, u"copy "_qs + nameOf(from) + u' ' + nameOf(to)))
            return error;
        return SaveSystem::copy(from, fromAt, to, toAt, size, hash);
    }
    int renameNew(const QByteArray &from, const QByteArray &to) override {
        if (const int error =
                failed(Step::Rename, u"rename "_qs + baseName(from) + u' ' + baseName(to)))
            return error;
        return SaveSystem::renameNew(from, to);
    }
    // Every single write takes at most shortWrites bytes (0: as many as the system takes), and
    // every interruptEvery-th one is interrupted before it takes any (0: none is).
    qint64 writeSome(int fd, const char *data, qint64 size, qint64 offset) override {
        if (interruptEvery > 0 && ++m_writesSome % interruptEvery == 0) {
            errno = EINTR;
            return -1;
        }
        return SaveSystem::writeSome(fd, data, shortWrites > 0 ? std::min(size, shortWrites) : size,
                                     offset);
    }
    std::chrono::milliseconds lockWait() const override { return wait; }

    // The index of the first logged call that starts with prefix, or -1.
    qsizetype indexOf(const QString &prefix, qsizetype from = 0) const {
        for (qsizetype i = from; i < calls.size(); ++i)
            if (calls.at(i).startsWith(prefix))
                return i;
        return -1;
    }
    qsizetype lastIndexOf(const QString &prefix) const {
        for (qsizetype i = calls.size() - 1; i >= 0; --i)
            if (calls.at(i).startsWith(prefix))
                return i;
        return -1;
    }

private:
    static QString baseName(const QByteArray &path) {
        return QString::fromLocal8Bit(path.mid(path.lastIndexOf('/') + 1));
    }
    QString nameOf(int fd) const { return m_names.value(fd, QStringLiteral("fd")); }

    int failed(Step step, const QString &call) {
        calls.append(call);
        const int n = m_counts[int(step)]++;
        for (const Failure &f : failures)
            if (f.step == step && (n == f.nth || (f.always && n > f.nth)))
                return f.error;
        return 0;
    }

    QHash<int, QString> m_names;
    qint64 m_writesSome = 0;
    int m_counts[10] = {};
};
