#include "Clock.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>

namespace {
std::atomic<Clock *> g_clock{nullptr};

SystemClock &systemClock()
{
    static SystemClock clock;
    return clock;
}
} // namespace

Clock::~Clock() = default;

Clock &Clock::instance()
{
    Clock *clock = g_clock.load();
    return clock ? *clock : systemClock();
}

void Clock::setInstance(Clock *clock)
{
    g_clock.store(clock);
}

qint64 SystemClock::monotonicMs() const
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

QDateTime SystemClock::currentDateTime() const
{
    return QDateTime::currentDateTime();
}

void SystemClock::sleepMs(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

ManualClock::ManualClock(const QDateTime &start) : m_start(start)
{
    m_startMonotonic = m_monotonicMs;
}

void ManualClock::sleepMs(int ms)
{
    if (ms > 0) {
        m_slept += ms;
        advanceMs(ms);
    }
}

void ManualClock::advanceMs(qint64 ms)
{
    m_monotonicMs += ms;
}

void ManualClock::setDateTime(const QDateTime &dateTime)
{
    m_start = dateTime;
    m_startMonotonic = m_monotonicMs;
}
