#pragma once

#include "app/Clock.h"

// Installs a ManualClock for the lifetime of the scope.
class ManualClockScope : public ManualClock
{
public:
    ManualClockScope(const ManualClockScope &) = delete;
    ManualClockScope &operator=(const ManualClockScope &) = delete;
    ManualClockScope() { Clock::setInstance(this); }
    explicit ManualClockScope(const QDateTime &start) : ManualClock(start) { Clock::setInstance(this); }
    ~ManualClockScope() override { Clock::setInstance(nullptr); }
};
