#pragma once

#include "clock.h"

#include <QDateTime>

#include <utility>

// A clock that says what it is told: 2005-01-01 12:00 local time unless given another moment.
class FixedClock : public Clock {
public:
    FixedClock() = default;
    explicit FixedClock(QDateTime at)
        : m_at(std::move(at)) {}

    QDateTime now() const override { return m_at; }
    // Moves the clock to another moment, as a test that lets time pass needs.
    void set(QDateTime at) { m_at = std::move(at); }

private:
    QDateTime m_at{QDate(2005, 1, 1), QTime(12, 0)};
};
