#pragma once

// One run of velmora-logger: the connection to one probe, the acquisition session that
// reads and logs it (the desktop program's own engine), and the outputs: the live
// logging file (the session writes it), the measurement data file, the metrics and the
// records on standard output.
//
// The run is driven by a timer that ticks the session once a second. After a driver
// error the connection is suspended and reconnected after the grace period, as in the
// desktop program; unlike there, logging goes on over the gap: ticks while the probe is
// away log not-measured samples, so that the time line stays whole.
//
// The data file is written atomically when the run ends, and whenever the samples held
// reach the maximum (rotation): a full part goes to NAME-0001.EXT, NAME-0002.EXT, … and
// the samples since the last part to the file named by --data-file itself. Each part is
// a measurement of its own that starts at its first sample (x = 0).

#include "LoggerOptions.h"
#include "MetricsExposition.h"
#include "MetricsServer.h"

#include "device/ProbeConnection.h"
#include "files/DataFileFormat.h"
#include "measurement/AcquisitionSession.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class LoggerRun : public QObject
{
    Q_OBJECT
public:
    // Samples a data file part holds at most by default (about 28 hours at 1 s, some
    // 10 MB in memory).
    static constexpr int DEFAULT_PART_SAMPLES = 100000;
    // Without a data file the samples are dropped in batches of this many.
    static constexpr int DROP_BATCH = 1024;

    explicit LoggerRun(const LoggerOptions::Options &options, QObject *parent = nullptr);
    ~LoggerRun() override;

    // The probes found, one a line (resource, device type, serial number, driver
    // backend, separated by tabs); exit code 0, or 2 with a message when none.
    static int listProbes(QString *out, QString *message);

    // Reads the configuration, connects the probe, opens the outputs and starts logging.
    // Answers -1 when the run goes on, otherwise the exit code (with the message sent to
    // standard error).
    int start();

    // The period of the tick timer (1000 ms; tests and benchmarks may shorten it).
    void setTickPeriodMs(int ms) { m_tickPeriodMs = ms; }
    // Each tick advances the manual clock of tests by the interval of one tick.
    void setAdvanceClock(std::function<void()> advance) { m_advanceClock = std::move(advance); }
    void setPartSamples(int samples) { m_partSamples = samples; }

    // Ends the run: the current record is complete already (a tick is never cut), the
    // data file is written. finished() follows with the exit code.
    void finish();
    // Closes and reopens the live logging file (after log rotation); records go on.
    void reopenLoggingFile();

    quint16 metricsPort() const;

signals:
    void finished(int exitCode);

private:
    void tick();
    void afterTick(const AcquisitionSession::TickOutcome &outcome);
    bool readConfiguration(QString *message);
    DEVICE_SETTINGS *chooseProbe(bool reconnecting);
    bool connectProbe(bool reconnecting);
    void readDeviceParameters();
    void probeWentAway();
    void tryReconnect(qint64 nowMs);
    void writeStandardOutputRecord(int count);
    void keepMemoryBounded();
    bool writeDataPart(LoggedData part, const QString &path);
    QString partPath(int number) const;
    DataFileFormat::SettingsBlock settingsBlock(const QDateTime &start) const;
    AcquisitionSession::LoggingTarget loggingTarget() const;
    void updateMetrics();
    void fail(int exitCode, const QString &message);
    void say(int level, const QString &message) const;

    LoggerOptions::Options m_options;
    ProbeConnection m_connection;
    AcquisitionSession m_session;
    QTimer m_timer;
    int m_tickPeriodMs = 1000;
    std::function<void()> m_advanceClock;
    int m_partSamples = DEFAULT_PART_SAMPLES;

    // The probe logged (its identity stays over a suspend, which forgets it).
    DEVICE_SETTINGS m_probe;
    bool m_away = false;
    qint64 m_nextRetryMs = 0;

    // Settings the run logs with (from the configuration and the command line).
    FileSettings m_file;
    bool m_haveFile = false;
    bool m_displayed[CHANNEL_TABLE_SIZE] = {false, true, true, false, false};
    QString m_extName[EXTERNAL_CHANNEL_COUNT];
    double m_therm[EXTERNAL_CHANNEL_COUNT][3] = {};
    int m_loggingControl = LoggingManual;
    int m_numberOfSamples = 100;
    double m_duration = 10.0;
    int m_durationUnit = 0;

    // The data file parts.
    int m_partsWritten = 0;
    bool m_finished = false;
    int m_exitCode = LoggerOptions::EXIT_FINISHED;

    // Metrics: built after each tick, served from the HTTP server's thread.
    std::unique_ptr<MetricsHttpServer> m_metricsServer;
    MetricsExposition::ProbeMetrics m_metrics;
    mutable QMutex m_metricsLock;
    QByteArray m_metricsText;
};
