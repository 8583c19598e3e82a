#pragma once

#include "device/ProbeConnection.h"
#include "files/LoggingFile.h"
#include "files/LoggingFormat.h"
#include "measurement/ChannelStatistics.h"
#include "measurement/LoggedData.h"
#include "measurement/MeasurementSettings.h"
#include "measurement/SensorChannel.h"

#include <QDateTime>
#include <QObject>
#include <QString>

// The measurement engine, free of widgets: the reading tick (readout of every channel
// through the probe adapter, classification, availability debounce, averaging sums and
// sample forming), the logged data with their statistics, the live logging file, and the
// logging state with its stop condition.
//
// It reads the probe of the connection it is given and never changes that connection: a
// tick answers what its readout came to, and the owner of the connection decides after
// the tick (suspend, reconnect, lost connection). A tick never runs inside another.
//
// Unit-bearing state (logged values, live values, the averaging sums, offsets) converts
// itself when the unit or an offset changes. Whoever shows the logged data notices a
// rewrite by dataGeneration(), which changes whenever the logged data are replaced,
// cleared or rewritten in place (appending samples leaves it alone: count() grows).
class AcquisitionSession : public QObject
{
    Q_OBJECT
    // Window tests preset a session state through this class (tests/support).
    friend class AcquisitionSessionTestAccess;

public:
    enum class State { Idle, Logging };
    Q_ENUM(State)

    // What the readout of one tick came to.
    enum class Readout {
        NoProbe,   // no probe: nothing was read
        Busy,      // asked while a tick was running (from one of its signals): nothing was done
        Waiting,   // a tick between samples that reads nothing
        Read,      // every channel answered
        ReadError, // the driver failed: the remaining channels were not read and hold their values
    };
    struct TickOutcome {
        Readout readout = Readout::NoProbe;
        // The failing driver status of a ReadError.
        ViStatus status = VI_SUCCESS;
        bool sampleTaken = false;
    };

    // Where and how logging writes its live file; an empty path or the None layout
    // writes none.
    struct LoggingTarget {
        QString path;
        LoggingLayout layout = LoggingLayout::None;
        LoggingHeaderInfo header;
    };
    enum class StartResult {
        Started,
        // Started, but the file's header could not be written: call abandonLoggingFile().
        StartedHeaderFailed,
        // The probe refused to start measuring (a driver error): logging did not start
        // and the connection's owner handles the error.
        ProbeFailed,
    };

    explicit AcquisitionSession(ProbeConnection &connection, QObject *parent = nullptr);
    ~AcquisitionSession() override;

    // --- channels ---
    const ChannelState &channel(SENSOR_CHANNEL channel) const { return m_channels[channel]; }
    // Valid range (°C, humidity %) the probe reports for the channel.
    void setValidRange(SENSOR_CHANNEL channel, double minimum, double maximum);
    // Channel states back to "nothing read yet", default valid ranges.
    void resetChannels();
    // Every live value forgotten (a cleared display).
    void clearLiveValues();
    bool isMeasured(SENSOR_CHANNEL channel) const { return m_measured[channel]; }
    void setMeasured(SENSOR_CHANNEL channel, bool measured) { m_measured[channel] = measured; }
    void setAvailability(SENSOR_CHANNEL channel, int availability) { m_channels[channel].availability = availability; }
    // Name of the channel in status texts (the external channels' names at logging start).
    void setStatusName(SENSOR_CHANNEL channel, const QString &name) { m_statusName[channel] = name; }
    // The channel's current reading in the display unit with its offset.
    double shownValue(SENSOR_CHANNEL channel, double celsiusValue) const;
    // The next tick refreshes the live value of every measured channel, or of this one.
    void requestLiveRefresh() { m_refreshAll = true; }
    void requestLiveRefresh(SENSOR_CHANNEL channel) { m_refreshChannel[channel] = true; }

    // --- units and offsets ---
    int temperatureUnit() const { return m_unit; }
    // Converts every temperature the session keeps (logged values, live values, the
    // running sums and the offsets) from the current unit into unit. Answers whether
    // anything was converted. An invalid unit (before the first choice) is taken without
    // conversion.
    bool setTemperatureUnit(int unit);
    // Offset added to new readings; the logged data are re-offset from the offset they
    // contain to this one.
    double offset(SENSOR_CHANNEL channel) const { return m_offset[channel]; }
    void setOffset(SENSOR_CHANNEL channel, double offset);

    // --- sampling ---
    int interval() const { return m_interval; }
    bool averaging() const { return m_averaging; }
    // Both restart the running interval: its sums are dropped.
    void setInterval(int seconds);
    void setAveraging(bool on);
    void restartInterval();
    // The logging control (manual, time, samples) and the sample count that ends the
    // time and samples modes.
    void setStopCondition(int loggingControl, int targetSampleCount);
    int loggingControl() const { return m_loggingControl; }
    int targetSampleCount() const { return m_targetSampleCount; }

    // One tick of the one-second clock.
    TickOutcome tick();
    // A tick of the clock while the probe is away (suspended, or not found again): nothing
    // is read (the readout is NoProbe), yet the tick counts, every channel holds its last
    // value in the interval's sum, and a sample that falls due is logged with every
    // channel not measured (the marker; "--" for the external channels in the logging
    // file), so that the time line of the logged data stays whole. The window stops
    // logging when its probe goes and does not use it; the unattended logger does.
    TickOutcome tickWithoutProbe();
    // The next tick takes a sample whatever the interval (the first sample of logging
    // without averaging, at x = 0); after that tick the counters start over.
    void sampleAtNextTick() { m_ticksSinceSample = -1; }
    void restartTickCount();
    // Messages of the latest reading tick (the remark of its sample).
    const QString &tickMessage() const { return m_tickMessage; }

    // --- logging ---
    State state() const { return m_state; }
    bool isLogging() const { return m_state == State::Logging; }
    // Clears the logged data, opens the live file and writes its header, asks a
    // first-revision probe to start measuring, notes the start and logs from now on.
    StartResult start(const LoggingTarget &target);
    // Ends logging: the file is closed whole; the logged data stay. Nothing while idle.
    void stop();
    // The live file could not be written: it is closed, logging stops, and
    // loggingFileFailed() tells why. The logged data stay.
    void abandonLoggingFile();
    bool isLoggingFileOpen() const { return m_loggingFile.isOpen(); }
    // The live file by itself (start() uses these). open: creates or empties the file at
    // path for the layout; false, and no file open, without a path or layout or when it
    // cannot be created. The writers answer false when the file did not take everything
    // (a full disk, say) and do nothing while no file is open; the header of the wxnow
    // layout is empty. A record's external channels not measured are written as "--",
    // and every value of a record taken while the probe was away.
    bool openLoggingFile(const QString &path, LoggingLayout layout);
    bool writeLoggingHeader(const LoggingHeaderInfo &header);
    bool writeLoggingRecord(int sampleTime, const double samples[], const bool measured[], bool probeAway = false);
    void closeLoggingFile() { m_loggingFile.close(); }
    // Closes the live file and opens its path again for appending, in the same layout
    // (log rotation: a file moved away is left as it is and a new, empty one is begun
    // at the path). False, and no file open, when there was none or it cannot be opened.
    bool reopenLoggingFile();
    LoggingLayout loggingLayout() const { return m_layout; }
    QString loggingFilePath() const { return m_loggingFile.path(); }
    QDateTime startTime() const { return m_start; }
    void setStartTime(const QDateTime &start) { m_start = start; }

    // --- logged data ---
    const LoggedData &data() const { return m_data; }
    quint64 dataGeneration() const { return m_generation; }
    // Forgets the logged data and restarts the tick counters and sums.
    void clearData();
    // Hands over the logged samples and goes on into empty data: the tick counters, the
    // running interval, the stop condition, the state and the live file stay as they
    // are, so that the next sample continues the time line. Keeps the memory of long
    // runs bounded (the unattended logger writes or drops what it takes).
    LoggedData takeLoggedData();
    // Takes over data read from a file whole, with the offsets they contain.
    void replaceData(LoggedData &&data, const double containedOffset[CHANNEL_TABLE_SIZE]);
    // The live values become the last logged sample of each channel (data shown from a file).
    void takeLiveValuesFromData();
    // Minimum, average, maximum and fluctuation of every channel over all logged samples.
    const LoggedStatistics &statistics() const;

signals:
    void stateChanged(AcquisitionSession::State state);
    // The debounce found the channel's sensor; shownValue is its reading as displayed.
    void channelBecameAvailable(SENSOR_CHANNEL channel, double shownValue);
    void channelBecameUnavailable(SENSOR_CHANNEL channel);
    // The status text of the channel's latest readout.
    void channelStatus(SENSOR_CHANNEL channel, const QString &text);
    // A live value was refreshed (the display's cue to follow it, e.g. re-centre a gauge).
    void liveValueRefreshed(SENSOR_CHANNEL channel, double value);
    // A sample was logged.
    void sampleLogged(int count);
    // The stop condition was met; logging has stopped.
    void loggingComplete();
    void loggingFileFailed(const QString &path, const QString &reason);

public:
    // The readout of one channel by the probe driver: classification, status text,
    // availability debounce (*channelAvailable), conversion into the display unit with the
    // offset, and the running sum (*dataAverageBuffer, the last valid value for an invalid
    // reading). A driver error changes nothing and is answered as it is; the caller
    // decides what happens to the connection.
    ViStatus getEnvironmentMeasurement(DeviceTypes deviceType, SENSOR_CHANNEL channel, int *channelAvailable,
                                       ViReal64 lastValidMeasData, ViReal64 channelMinValue,
                                       ViReal64 channelMaxValue, ViPReal64 dataAverageBuffer,
                                       ViPReal64 validMeasData);

private:
    void refreshLiveValues();
    void takeSample(const double readings[], bool probeAway = false);
    void setState(State state);
    void rewriteStatistics() const;
    void bumpGeneration() { ++m_generation; }

    ProbeConnection &m_connection;
    ChannelState m_channels[CHANNEL_TABLE_SIZE];
    bool m_measured[CHANNEL_TABLE_SIZE] = {false, true, true, false, false};
    double m_offset[CHANNEL_TABLE_SIZE] = {};
    // The offset the logged data of each channel contain.
    double m_appliedOffset[CHANNEL_TABLE_SIZE] = {};
    QString m_statusName[CHANNEL_TABLE_SIZE];
    int m_unit = Celsius;

    int m_interval = 1;
    bool m_averaging = false;
    int m_loggingControl = LoggingManual;
    int m_targetSampleCount = 100;

    // Ticks since the last reset (the x of a logged sample), ticks since the last
    // sample, and the tick count at the last sample.
    int m_tickCount = 0;
    int m_ticksSinceSample = 0;
    int m_lastSampleTick = 0;
    QString m_tickMessage;
    bool m_inTick = false;
    bool m_refreshAll = false;
    bool m_refreshChannel[CHANNEL_TABLE_SIZE] = {};

    State m_state = State::Idle;
    QDateTime m_start;
    LoggingLayout m_layout = LoggingLayout::None;
    LoggingFile m_loggingFile;

    LoggedData m_data;
    mutable LoggedStatistics m_statistics;
    quint64 m_generation = 0;
};
