#pragma once

// velmora-logger as a process of a test: a folder and settings store of its own, the
// program's test clock (VELMORA_LOGGER_TEST_CLOCK, one second per tick, ticks every few
// milliseconds) and the C locale.
#include <QByteArray>
#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/types.h>

#ifndef VELMORA_LOGGER_PROGRAM
#error "VELMORA_LOGGER_PROGRAM must name the program under test"
#endif

namespace logger_process {

// The test clock's start.
const QDateTime kStart(QDate(2026, 3, 1), QTime(10, 0, 0));

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// One run of the program in a folder of its own, with its own settings store.
class Logger
{
public:
    Logger()
    {
        m_process.setWorkingDirectory(m_dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.insert(QStringLiteral("VELMORA_LOGGER_TEST_CLOCK"), kStart.toString(Qt::ISODate));
        env.insert(QStringLiteral("VELMORA_LOGGER_TICK_MS"), QStringLiteral("2"));
        // The machine's own kernel sensors are no test's probes; a test that wants them
        // sets the filter itself (on a umockdev test bed).
        env.insert(QStringLiteral("VELMORA_KERNEL_SENSORS"), QStringLiteral("none"));
        m_process.setProcessEnvironment(env);
    }
    ~Logger()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    void setEnv(const QString &name, const QString &value)
    {
        QProcessEnvironment env = m_process.processEnvironment();
        env.insert(name, value);
        m_process.setProcessEnvironment(env);
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The program runs under this launcher (its first argument is the program).
    void setLauncher(const QString &launcher) { m_launcher = launcher; }

    void start(const QStringList &arguments)
    {
        if (m_launcher.isEmpty())
            m_process.start(QStringLiteral(VELMORA_LOGGER_PROGRAM), arguments);
        else
            m_process.start(m_launcher, QStringList{QStringLiteral(VELMORA_LOGGER_PROGRAM)} + arguments);
        ASSERT_TRUE(m_process.waitForStarted(10000));
    }
    Outcome finish(int timeoutMs = 60000)
    {
        Outcome outcome;
        if (!m_process.waitForFinished(timeoutMs)) {
            m_process.kill();
            m_process.waitForFinished(5000);
            ADD_FAILURE() << "the logger did not end in time";
        }
        outcome.exitCode = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
        outcome.out = m_process.readAllStandardOutput();
        outcome.err = m_process.readAllStandardError();
        return outcome;
    }
    Outcome run(const QStringList &arguments)
    {
        start(arguments);
        return finish();
    }
    void signal(int number) { ::kill(static_cast<pid_t>(m_process.processId()), number); }
    // Waits (bounded) until condition holds.
    static bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
    {
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            if (condition())
                return true;
            QThread::msleep(10);
        }
        return condition();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_launcher;
};

} // namespace logger_process
