#pragma once

#include "app/Clock.h"

// Installs a ManualClock for the lifetime of the scope and then restores the clock
// that was in use before.
class ManualClockScope : public ManualClock
{
public:
    ManualClockScope(const ManualClockScope &) = delete;
    ManualClockScope &operator=(const ManualClockScope &) = delete;
    ManualClockScope() : m_previous(&Clock::instance()) { Clock::setInstance(this); }
    explicit ManualClockScope(const QDateTime &start) : ManualClock(start), m_previous(&Clock::instance())
    {
        Clock::setInstance(this);
    }
    ~ManualClockScope() override { Clock::setInstance(m_previous); }

private:
    Clock *m_previous;
};
