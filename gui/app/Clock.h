#pragma once

#include <QDateTime>
#include <QtGlobal>

// Time as the program sees it: elapsed-time marks, the wall clock and waits.
// Everything that waits or measures time goes through Clock::instance(), so that
// tests can replace it with a clock they advance by hand.
class Clock
{
public:
    virtual ~Clock();

    // Milliseconds on a monotonic clock (arbitrary origin).
    virtual qint64 monotonicMs() const = 0;
    // Local date and time.
    virtual QDateTime currentDateTime() const = 0;
    // Blocks the caller for ms milliseconds (a test clock only advances).
    virtual void sleepMs(int ms) = 0;

    QDate currentDate() const { return currentDateTime().date(); }
    QTime currentTime() const { return currentDateTime().time(); }

    // The clock in use; the system clock unless a test installed another one.
    static Clock &instance();
    // Installs clock (not owned); nullptr restores the system clock.
    static void setInstance(Clock *clock);
};

class SystemClock : public Clock
{
public:
    qint64 monotonicMs() const override;
    QDateTime currentDateTime() const override;
    void sleepMs(int ms) override;
};

// A clock that only moves when told to; sleeping advances it.
class ManualClock : public Clock
{
public:
    explicit ManualClock(const QDateTime &start = QDateTime(QDate(2026, 1, 1), QTime(12, 0, 0)));

    qint64 monotonicMs() const override { return m_monotonicMs; }
    QDateTime currentDateTime() const override { return m_start.addMSecs(m_monotonicMs - m_startMonotonic); }
    void sleepMs(int ms) override;

    void advanceMs(qint64 ms);
    void setDateTime(const QDateTime &dateTime);
    // Sum of all sleepMs calls since construction.
    qint64 sleptMs() const { return m_slept; }

private:
    QDateTime m_start;
    qint64 m_startMonotonic = 0;
    qint64 m_monotonicMs = 1000000;
    qint64 m_slept = 0;
};
