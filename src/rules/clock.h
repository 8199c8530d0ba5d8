#pragma once

#include <QDateTime>

// Where timestamps get the current local date and time; tests put a fixed clock in its place.
class Clock {
public:
    virtual ~Clock() = default;
    // The current local date and time.
    virtual QDateTime now() const = 0;
    // The system clock; lives as long as the program.
    static const Clock &system();
};
