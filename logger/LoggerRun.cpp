#include "LoggerRun.h"

#include "app/Clock.h"
#include "channels/ChannelDefaults.h"
#include "channels/TemperatureUnits.h"
#include "device/DeviceRules.h"
#include "device/ProbeAdapter.h"
#include "files/DataFileReader.h"
#include "files/DataFileWriter.h"
#include "files/LoggingFormat.h"
#include "files/SettingsGroup.h"
#include "measurement/SamplingRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>

#include <cstdio>
#include <utility>

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

using namespace DataFileFormat;
using LoggerOptions::Options;

namespace {

// The settings key under which the desktop program keeps the probe to prefer.
const char *const kPreferredSerialKey = "Device Serial Number";

constexpr int kWarmUpReadouts = 3;

// The device type column of the list and the metrics: the probe's model, or for a
// kernel sensor its kind ("Linux kernel sensor (IIO)").
QString deviceTypeText(const DEVICE_SETTINGS &device)
{
    switch (device.deviceType) {
    case DEVICE_TYPE_HQX01:
        return QStringLiteral("HQX01");
    case DEVICE_TYPE_HQX01B:
        return QStringLiteral("HQX01B");
    case DEVICE_TYPE_KERNEL_SENSOR:
        return deviceKindText(device);
    default:
        return QStringLiteral("other");
    }
}

QString statusText(ViStatus status)
{
    return QStringLiteral("0x%1").arg(static_cast<quint32>(status), 8, 16, QLatin1Char('0')).toUpper().replace(
        QLatin1String("0X"), QLatin1String("0x"));
}

// A duration in seconds as the logging box holds it: seconds while the box takes them,
// else minutes or hours.
void durationForBox(qint64 seconds, double *value, int *unit)
{
    if (seconds <= static_cast<qint64>(SamplingRules::kMaxDuration)) {
        *value = static_cast<double>(seconds);
        *unit = DurationSeconds;
    } else if (seconds / 60.0 <= SamplingRules::kMaxDuration) {
        *value = static_cast<double>(seconds) / 60.0;
        *unit = DurationMinutes;
    } else {
        *value = static_cast<double>(seconds) / 3600.0;
        *unit = DurationHours;
    }
}

} // namespace

LoggerRun::LoggerRun(const Options &options, QObject *parent)
    : QObject(parent), m_options(options), m_session(m_connection)
{
    for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i)
        m_extName[i] = ChannelDefaults::extName(i);
    for (auto &parameters : m_therm) {
        parameters[0] = ChannelDefaults::kThermR0;
        parameters[1] = ChannelDefaults::kThermT0;
        parameters[2] = ChannelDefaults::kThermBeta;
    }
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &LoggerRun::tick);
    connect(&m_session, &AcquisitionSession::sampleLogged, this, [this](int count) {
        ++m_metrics.samplesLogged;
        if (m_options.samplesToStandardOutput())
            writeStandardOutputRecord(count);
        if (m_options.verbosity > 0) {
            const QPointF last = m_session.data().series[CHANNEL_TEMPERATURE].last();
            say(1, QStringLiteral("sample at %1 s").arg(last.x()));
        }
    });
    connect(&m_session, &AcquisitionSession::loggingComplete, this, [this] {
        say(0, QStringLiteral("logging complete"));
        // Ends after the tick that completed it.
        QTimer::singleShot(0, this, &LoggerRun::finish);
    });
    connect(&m_session, &AcquisitionSession::loggingFileFailed, this,
            [this](const QString &path, const QString &reason) {
                fail(LoggerOptions::EXIT_OUTPUT_UNWRITABLE,
                     QStringLiteral("cannot write the logging file %1: %2").arg(path, reason));
            });
}

LoggerRun::~LoggerRun()
{
    if (m_metricsServer)
        m_metricsServer->stop();
    m_session.stop();
    if (m_connection.isConnected())
        m_connection.close(m_connection.current().handle);
}

void LoggerRun::say(int level, const QString &message) const
{
    if (level > m_options.verbosity)
        return;
    std::fprintf(stderr, "velmora-logger: %s\n", qPrintable(message));
    std::fflush(stderr);
}

void LoggerRun::fail(int exitCode, const QString &message)
{
    say(-1, message);
    if (m_exitCode == LoggerOptions::EXIT_FINISHED)
        m_exitCode = exitCode;
    if (m_timer.isActive() || m_session.isLogging())
        QTimer::singleShot(0, this, &LoggerRun::finish);
}

int LoggerRun::listProbes(QString *out, QString *message)
{
    ProbeConnection connection;
    const DeviceList &found = connection.discover();
    out->clear();
    for (const DEVICE_SETTINGS &probe : found) {
        if (probe.deviceType == DEVICE_TYPE_OTHER)
            continue;
        *out += QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(probe.resourceName, deviceTypeText(probe), probe.serialNumber, driverBackendText(probe));
    }
    if (out->isEmpty()) {
        *message = QStringLiteral("no probe found");
        return LoggerOptions::EXIT_NO_PROBE;
    }
    return LoggerOptions::EXIT_FINISHED;
}

// --- settings ---

bool LoggerRun::readConfiguration(QString *message)
{
    const QString &path = m_options.configFile;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *message = QStringLiteral("cannot read the configuration %1: %2").arg(path, file.errorString());
        return false;
    }
    // A data file is read for its settings as a configuration file is: the settings
    // block, without the samples.
    const DataFileReader::Result result =
        DataFileReader::read(file, delimiterForFileName(path), DataFileReader::Mode::Configuration,
                             Clock::instance().currentDateTime(), m_extName);
    if (result.status == DataFileReader::Result::OutOfMemory) {
        *message = QStringLiteral("%1: out of memory").arg(path);
        return false;
    }
    if (!result.accepted()) {
        *message = QStringLiteral("%1:\n%2").arg(path, DataFileReader::errorText(result.errorCore).trimmed());
        return false;
    }
    m_file = result.settings;
    m_haveFile = true;
    return true;
}

int LoggerRun::start()
{
    // --- settings: the configuration, then the command line over it ---
    if (!m_options.configFile.isEmpty()) {
        QString message;
        if (!readConfiguration(&message)) {
            say(-1, message);
            return LoggerOptions::EXIT_BAD_COMMAND_LINE;
        }
    }
    int interval = 1;
    bool averaging = false;
    if (m_haveFile) {
        const FileSettings &f = m_file;
        // The offsets of the file are in its unit.
        m_session.setTemperatureUnit(f.temperatureUnit);
        for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
            m_session.setMeasured(ch, f.measured[ch] == 1);
            m_displayed[ch] = f.displayed[ch] == 1;
            m_session.setOffset(ch, f.offset[ch]);
        }
        for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i) {
            m_extName[i] = f.extName[i];
            if (f.thermR0[i])
                m_therm[i][0] = *f.thermR0[i];
            if (f.thermT0[i])
                m_therm[i][1] = *f.thermT0[i];
            if (f.thermBeta[i])
                m_therm[i][2] = *f.thermBeta[i];
        }
        interval = f.measurementInterval;
        averaging = f.averaging != AveragingOffIndex;
        m_loggingControl = f.loggingControl;
        m_numberOfSamples = f.numberOfSamples;
        m_duration = f.durationOfLogging;
        m_durationUnit = f.durationUnit;
    }
    if (m_options.unit)
        m_session.setTemperatureUnit(*m_options.unit);
    if (m_options.interval)
        interval = *m_options.interval;
    if (m_options.averaging)
        averaging = true;
    if (m_options.samples) {
        m_loggingControl = LoggingBySamples;
        m_numberOfSamples = *m_options.samples;
    }
    if (m_options.duration) {
        m_loggingControl = LoggingByTime;
        durationForBox(*m_options.duration, &m_duration, &m_durationUnit);
    }
    m_session.setInterval(interval);
    m_session.setAveraging(averaging);
    m_session.setStatusName(CHANNEL_TEMPERATURE, QStringLiteral("Temperature"));
    m_session.setStatusName(CHANNEL_HUMIDITY, QStringLiteral("Humidity"));
    for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i)
        m_session.setStatusName(EXTERNAL_CHANNELS[i], m_extName[i]);
    const std::optional<int> target = SamplingRules::targetSampleCount(
        m_loggingControl, SamplingRules::durationInSeconds(m_duration, m_durationUnit), interval, m_numberOfSamples);
    m_session.setStopCondition(m_loggingControl, target ? *target : m_numberOfSamples);

    // --- the probe ---
    if (!connectProbe(false))
        return LoggerOptions::EXIT_NO_PROBE;

    // --- the outputs ---
    if (!m_options.dataFile.isEmpty()) {
        const QFileInfo info(m_options.dataFile);
        const QFileInfo folder(info.absolutePath());
        const bool writable = info.exists() ? info.isWritable() && !info.isDir()
                                            : folder.isDir() && folder.isWritable();
        if (!writable) {
            say(-1, QStringLiteral("cannot write the data file %1").arg(m_options.dataFile));
            return LoggerOptions::EXIT_OUTPUT_UNWRITABLE;
        }
    }
    if (m_options.metrics) {
        m_metricsServer = std::make_unique<MetricsHttpServer>([this] {
            QMutexLocker lock(&m_metricsLock);
            return m_metricsText;
        });
        QString problem;
        updateMetrics();
        if (!m_metricsServer->start(*m_options.metrics, &problem)) {
            say(-1, QStringLiteral("cannot serve the metrics: %1").arg(problem));
            return LoggerOptions::EXIT_OUTPUT_UNWRITABLE;
        }
        say(1, QStringLiteral("metrics at http://%1:%2/metrics").arg(m_options.metrics->host).arg(metricsPort()));
    }

    // As after a connection in the desktop program: the channels' sensors are found by
    // a few readouts before logging starts, so that the first sample is in the display
    // unit with its offset.
    m_session.requestLiveRefresh();
    for (int i = 0; i < kWarmUpReadouts; ++i) {
        const AcquisitionSession::TickOutcome outcome = m_session.tick();
        if (outcome.readout == AcquisitionSession::Readout::ReadError) {
            probeWentAway();
            break;
        }
    }

    const AcquisitionSession::StartResult started = m_session.start(loggingTarget());
    if (started == AcquisitionSession::StartResult::ProbeFailed) {
        say(-1, QStringLiteral("the probe %1 did not start measuring").arg(m_probe.serialNumber));
        return LoggerOptions::EXIT_NO_PROBE;
    }
    if (!m_options.logFile.isEmpty() && !m_session.isLoggingFileOpen()) {
        m_session.stop();
        say(-1, QStringLiteral("cannot write the logging file %1").arg(m_options.logFile));
        return LoggerOptions::EXIT_OUTPUT_UNWRITABLE;
    }
    if (started == AcquisitionSession::StartResult::StartedHeaderFailed) {
        m_session.abandonLoggingFile();
        return m_exitCode;
    }
    say(0, QStringLiteral("logging %1 (%2) every %3 s").arg(m_probe.serialNumber, m_probe.deviceName).arg(interval));

    if (!m_session.averaging()) {
        // Without averaging the first sample is taken at once, at x = 0.
        m_session.sampleAtNextTick();
        afterTick(m_away ? m_session.tickWithoutProbe() : m_session.tick());
        m_session.restartTickCount();
    }
    if (m_finished)
        return m_exitCode;
    m_timer.start(m_tickPeriodMs);
    return -1;
}

// --- the probe ---

DEVICE_SETTINGS *LoggerRun::chooseProbe(bool reconnecting)
{
    DeviceList &found = m_connection.devices();
    // The probe asked for, or once logging runs the one logged: nothing else.
    const QString serial = reconnecting ? m_probe.serialNumber : m_options.probeSerial;
    if (!serial.isEmpty()) {
        for (DEVICE_SETTINGS &entry : found) {
            if (entry.serialNumber == serial)
                return &entry;
        }
        return nullptr;
    }
    // The one the desktop program would connect. Another program connected to a probe
    // is no reason to skip it here: each logger logs the probe it is given.
    const QString preferred =
        SettingsGroup(SettingsGroup::DeviceSettings).value(QString::fromLatin1(kPreferredSerialKey)).toString();
    return m_connection.preferredEntry(preferred, nullptr);
}

bool LoggerRun::connectProbe(bool reconnecting)
{
    m_connection.discover();
    DEVICE_SETTINGS *chosen = chooseProbe(reconnecting);
    if (!chosen) {
        if (!reconnecting) {
            if (!m_options.probeSerial.isEmpty())
                say(-1, QStringLiteral("no probe with the serial number %1 found").arg(m_options.probeSerial));
            else
                say(-1, QStringLiteral("no probe found"));
        }
        return false;
    }
    DEVICE_SETTINGS entry = *chosen;
    if (!m_connection.open(&entry) || entry.deviceType == DEVICE_TYPE_OTHER) {
        if (!reconnecting)
            say(-1, QStringLiteral("cannot open the probe %1").arg(entry.serialNumber));
        return false;
    }
    m_connection.take(entry);
    m_connection.countConnection();
    m_connection.endSuspend();
    m_probe = m_connection.current();
    readDeviceParameters();

    m_metrics.serialNumber = m_probe.serialNumber;
    m_metrics.deviceType = deviceTypeText(m_probe);
    m_metrics.firmware = m_probe.firmwareRevision;
    m_metrics.driver = m_probe.driverRevision;
    m_metrics.backend = driverBackendText(m_probe);
    return true;
}

void LoggerRun::readDeviceParameters()
{
    const DEVICE_SETTINGS &probe = m_connection.current();
    // The thermistor parameters of the configuration go to the probe first: the
    // external channels' ranges follow from them.
    if (m_haveFile) {
        for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i) {
            const ViStatus status = ProbeAdapter::setThermistorParams(probe.deviceType, probe.handle,
                                                                      EXTERNAL_CHANNELS[i], m_therm[i][0],
                                                                      m_therm[i][1], m_therm[i][2]);
            if (status != VI_SUCCESS)
                say(0, QStringLiteral("the probe did not take the thermistor parameters of %1 (%2)")
                           .arg(m_extName[i], statusText(status)));
        }
    }
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        const SensorRangeBounds bounds = sensorRangeBounds(ch);
        double minimum = bounds.lower;
        double maximum = bounds.upper;
        if (kvhqxIsError(ProbeAdapter::readChannel(probe.deviceType, probe.handle, ch, KVHQX_ATTR_MINIMUM, &minimum))
            || kvhqxIsError(
                ProbeAdapter::readChannel(probe.deviceType, probe.handle, ch, KVHQX_ATTR_MAXIMUM, &maximum)))
            return; // the next readout finds the probe gone
        if (!isSensorMinimumAccepted(ch, minimum)) {
            say(0, sensorRangeWarningText(ch, false, minimum, bounds.lower).simplified());
            minimum = bounds.lower;
        }
        if (!isSensorMaximumAccepted(ch, minimum, maximum)) {
            say(0, sensorRangeWarningText(ch, true, maximum, bounds.upper).simplified());
            maximum = bounds.upper;
        }
        m_session.setValidRange(ch, minimum, maximum);
    }
    for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i) {
        double r0 = 0.0, t0 = 0.0, beta = 0.0;
        if (ProbeAdapter::thermistorParams(probe.deviceType, probe.handle, EXTERNAL_CHANNELS[i], KVHQX_ATTR_CURRENT,
                                           &r0, &t0, &beta)
            == VI_SUCCESS) {
            m_therm[i][0] = r0;
            m_therm[i][1] = t0;
            m_therm[i][2] = beta;
        }
    }
}

void LoggerRun::probeWentAway()
{
    const qint64 now = Clock::instance().monotonicMs();
    m_connection.suspend(now);
    m_away = true;
    // The first try when the suspend's grace period is over, then one each period.
    m_nextRetryMs = now + SUSPEND_GRACE_PERIOD_MS + 1;
    say(0, QStringLiteral("probe %1 went away at %2; samples are logged as not measured until it is back")
               .arg(m_probe.serialNumber, Clock::instance().currentDateTime().toString(Qt::ISODate)));
}

void LoggerRun::tryReconnect(qint64 nowMs)
{
    if (nowMs < m_nextRetryMs && !m_connection.reconnectionDue(nowMs))
        return;
    // A suspended record that is not found again is a lost connection; the run goes on
    // and looks again after another grace period.
    if (m_connection.hasProbe() && !m_connection.isConnected())
        m_connection.close(m_connection.current().handle);
    m_connection.endSuspend();
    if (!connectProbe(true)) {
        m_nextRetryMs = nowMs + SUSPEND_GRACE_PERIOD_MS;
        say(1, QStringLiteral("probe %1 not found yet").arg(m_probe.serialNumber));
        return;
    }
    m_away = false;
    m_session.requestLiveRefresh();
    say(0, QStringLiteral("probe %1 is back at %2")
               .arg(m_probe.serialNumber, Clock::instance().currentDateTime().toString(Qt::ISODate)));
}

// --- ticks ---

void LoggerRun::tick()
{
    if (m_finished)
        return;
    if (m_advanceClock)
        m_advanceClock();
    if (m_away)
        tryReconnect(Clock::instance().monotonicMs());
    afterTick(m_away ? m_session.tickWithoutProbe() : m_session.tick());
}

void LoggerRun::afterTick(const AcquisitionSession::TickOutcome &outcome)
{
    using Readout = AcquisitionSession::Readout;
    if (outcome.readout == Readout::Read || outcome.readout == Readout::ReadError)
        ++m_metrics.readings;
    if (outcome.readout == Readout::ReadError) {
        ++m_metrics.readErrors;
        say(1, QStringLiteral("read error %1").arg(statusText(outcome.status)));
        if (!m_away)
            probeWentAway();
    }
    if (outcome.sampleTaken)
        keepMemoryBounded();
    if (m_metricsServer)
        updateMetrics();
}

void LoggerRun::writeStandardOutputRecord(int count)
{
    const LoggedData &data = m_session.data();
    const int i = count - 1;
    const auto y = [&](SENSOR_CHANNEL ch) { return data.series[ch].at(i).y(); };
    const LoggingSample sample{static_cast<int>(data.series[CHANNEL_TEMPERATURE].at(i).x()),
                               y(CHANNEL_TEMPERATURE),
                               y(CHANNEL_HUMIDITY),
                               y(CHANNEL_EXT_TEMPERATURE_1),
                               y(CHANNEL_EXT_TEMPERATURE_2),
                               !isNotMeasuredMarker(y(CHANNEL_EXT_TEMPERATURE_1)),
                               !isNotMeasuredMarker(y(CHANNEL_EXT_TEMPERATURE_2))};
    const QByteArray record = LoggingFormat::record(LoggingLayout::Semicolon, sample,
                                                    Clock::instance().currentDateTime(), QLocale::system());
    std::fwrite(record.constData(), 1, static_cast<size_t>(record.size()), stdout);
    std::fflush(stdout);
}

void LoggerRun::keepMemoryBounded()
{
    const int held = m_session.data().count();
    if (m_options.dataFile.isEmpty()) {
        if (held >= DROP_BATCH)
            m_session.takeLoggedData();
        return;
    }
    if (held < m_partSamples)
        return;
    LoggedData part = m_session.takeLoggedData();
    const int count = part.count();
    const QString path = partPath(++m_partsWritten);
    if (!writeDataPart(std::move(part), path)) {
        fail(LoggerOptions::EXIT_OUTPUT_UNWRITABLE, QStringLiteral("cannot write the data file %1").arg(path));
        return;
    }
    say(0, QStringLiteral("data file part %1 written (%2 samples)").arg(path).arg(count));
}

// --- files ---

QString LoggerRun::partPath(int number) const
{
    const QFileInfo info(m_options.dataFile);
    const QString suffix = info.completeSuffix();
    const QString base = suffix.isEmpty() ? info.fileName() : info.fileName().chopped(suffix.size() + 1);
    QString name = QStringLiteral("%1-%2").arg(base).arg(number, 4, 10, QLatin1Char('0'));
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return info.dir().filePath(name);
}

AcquisitionSession::LoggingTarget LoggerRun::loggingTarget() const
{
    AcquisitionSession::LoggingTarget target;
    target.path = m_options.logFile;
    switch (m_options.logFormat) {
    case LoggerOptions::LogFormat::Text:
        target.layout = LoggingLayout::Text;
        break;
    case LoggerOptions::LogFormat::Csv:
        target.layout = LoggingLayout::Semicolon;
        break;
    case LoggerOptions::LogFormat::Wxnow:
        target.layout = LoggingLayout::Wxnow;
        break;
    }
    if (target.path.isEmpty())
        target.layout = LoggingLayout::None;

    LoggingHeaderInfo &info = target.header;
    info.deviceName = m_probe.deviceName;
    info.serialNumber = m_probe.serialNumber;
    info.measurementInterval = m_session.interval();
    info.averaging = m_session.averaging();
    info.temperatureUnit = m_session.temperatureUnit();
    for (int k = 0; k < EXTERNAL_CHANNEL_COUNT; ++k) {
        const SENSOR_CHANNEL ch = EXTERNAL_CHANNELS[k];
        LoggingExternalChannel &ext = info.external[k];
        ext.displayed = m_displayed[ch];
        ext.name = m_extName[k];
        ext.minimumCelsius = m_session.channel(ch).validMin;
        ext.maximumCelsius = m_session.channel(ch).validMax;
        ext.r0 = m_therm[k][0];
        ext.t0 = m_therm[k][1];
        ext.beta = m_therm[k][2];
    }
    return target;
}

SettingsBlock LoggerRun::settingsBlock(const QDateTime &start) const
{
    SettingsBlock b;
    b.date = start.date();
    b.time = start.time();
    b.deviceName = m_probe.deviceName;
    b.serialNumber = m_probe.serialNumber;
    b.guiRevision = QString::fromLatin1(VELMORA_VERSION);
    b.driverRevision = m_probe.driverRevision;
    b.firmwareRevision = m_probe.firmwareRevision;
    const int unit = m_session.temperatureUnit();
    b.temperatureUnit = unit;
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        ChannelSettings &c = b.channel[ch];
        c.measured = m_session.isMeasured(ch);
        c.displayed = m_displayed[ch];
        c.offset = m_session.offset(ch);
        // The configuration's gauges in its unit, else the desktop program's defaults (°C).
        const auto inUnit = [&](double value, int from) {
            return isTemperatureChannel(ch) ? TemperatureUnits::convertTemperature(value, from, unit) : value;
        };
        if (m_haveFile) {
            c.displayMinimum = inUnit(m_file.scaleMinimum[ch], m_file.temperatureUnit);
            c.displayMaximum = inUnit(m_file.scaleMaximum[ch], m_file.temperatureUnit);
            c.limitLow = inUnit(m_file.limitLow[ch], m_file.temperatureUnit);
            c.limitHigh = inUnit(m_file.limitHigh[ch], m_file.temperatureUnit);
        } else {
            c.displayMinimum = inUnit(ChannelDefaults::kBarMinimum[ch], Celsius);
            c.displayMaximum = inUnit(ChannelDefaults::kBarMaximum[ch], Celsius);
            c.limitLow = inUnit(ChannelDefaults::kWindowLow[ch], Celsius);
            c.limitHigh = inUnit(ChannelDefaults::kWindowHigh[ch], Celsius);
        }
    }
    for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i) {
        b.extName[i] = m_extName[i];
        b.thermistor[i].r0 = m_therm[i][0];
        b.thermistor[i].t0 = m_therm[i][1];
        b.thermistor[i].beta = m_therm[i][2];
    }
    b.measurementInterval = m_session.interval();
    b.averaging = m_session.averaging();
    b.loggingControl = m_loggingControl;
    b.numberOfSamples = m_numberOfSamples;
    b.durationOfLogging = m_duration;
    b.durationUnit = m_durationUnit;
    b.timeAxisScale = m_haveFile ? m_file.timeAxisScale : 0;
    return b;
}

bool LoggerRun::writeDataPart(LoggedData part, const QString &path)
{
    // Each part is a measurement of its own, as if logging had started for it: at its
    // first sample, or with averaging one interval before it (the first sample of an
    // averaged logging is at one interval). The first part is the run's own start.
    double x0 = part.isEmpty() ? 0.0 : part.series[CHANNEL_TEMPERATURE].first().x();
    if (m_session.averaging())
        x0 = qMax(0.0, x0 - m_session.interval());
    for (SampleSeries &series : part.series) {
        for (QPointF &point : series)
            point.setX(point.x() - x0);
    }
    const int unit = m_session.temperatureUnit();
    DataFileWriter::SampleColumns columns;
    columns.temperatureUnit = unit;
    for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i)
        columns.extName[i] = m_extName[i];
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        columns.measured[ch] = m_session.isMeasured(ch);
        const double limit = m_session.channel(ch).validMin;
        columns.lowerLimit[ch] =
            isTemperatureChannel(ch) ? TemperatureUnits::convertTemperature(limit, Celsius, unit) : limit;
    }
    const SettingsBlock block = settingsBlock(m_session.startTime().addSecs(static_cast<qint64>(x0)));
    return DataFileWriter::saveAtomically(path, [&](QIODevice &out) {
        return DataFileWriter::writeDataFile(out, block, delimiterForFileName(path), part, columns);
    });
}

void LoggerRun::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    m_session.stop();
    if (!m_options.dataFile.isEmpty()) {
        LoggedData rest = m_session.takeLoggedData();
        const int count = rest.count();
        // Nothing since the last part: no file without samples (it would not load).
        if (count > 0 || m_partsWritten == 0) {
            if (writeDataPart(std::move(rest), m_options.dataFile)) {
                say(0, QStringLiteral("data file %1 written (%2 samples)").arg(m_options.dataFile).arg(count));
            } else {
                say(-1, QStringLiteral("cannot write the data file %1").arg(m_options.dataFile));
                if (m_exitCode == LoggerOptions::EXIT_FINISHED)
                    m_exitCode = LoggerOptions::EXIT_OUTPUT_UNWRITABLE;
            }
        }
    }
    if (m_metricsServer)
        updateMetrics();
    emit finished(m_exitCode);
}

void LoggerRun::reopenLoggingFile()
{
    if (m_finished || !m_session.isLoggingFileOpen())
        return;
    const QString path = m_session.loggingFilePath();
    if (!m_session.reopenLoggingFile()) {
        fail(LoggerOptions::EXIT_OUTPUT_UNWRITABLE, QStringLiteral("cannot reopen the logging file %1").arg(path));
        return;
    }
    // A file begun afresh (the old one was moved away) gets the header again, so that
    // every rotated file reads on its own; its records go on with the run's times.
    if (QFileInfo(path).size() == 0 && !m_session.writeLoggingHeader(loggingTarget().header)) {
        m_session.abandonLoggingFile();
        return;
    }
    say(1, QStringLiteral("logging file %1 reopened").arg(path));
}

// --- metrics ---

quint16 LoggerRun::metricsPort() const
{
    return m_metricsServer ? m_metricsServer->port() : 0;
}

void LoggerRun::updateMetrics()
{
    using namespace MetricsExposition;
    const bool connected = m_connection.isConnected() && !m_away;
    m_metrics.connected = connected;
    const int unit = m_session.temperatureUnit();
    const auto channelValue = [&](SENSOR_CHANNEL ch) {
        const ChannelState &s = m_session.channel(ch);
        ChannelValue v;
        v.available = connected && m_session.isMeasured(ch) && s.availability == CHANNEL_AVAILABLE;
        // Once available the readout holds the value in the display unit with its offset.
        v.hasValue = v.available && hasValue(s.lastValue);
        if (v.hasValue)
            v.value = isTemperatureChannel(ch) ? TemperatureUnits::convertTemperature(s.lastValue, unit, Celsius)
                                               : s.lastValue;
        return v;
    };
    m_metrics.temperatures[Internal] = channelValue(CHANNEL_TEMPERATURE);
    m_metrics.temperatures[External1] = channelValue(CHANNEL_EXT_TEMPERATURE_1);
    m_metrics.temperatures[External2] = channelValue(CHANNEL_EXT_TEMPERATURE_2);
    m_metrics.humidity = channelValue(CHANNEL_HUMIDITY);
    const QByteArray text = render(m_metrics);
    QMutexLocker lock(&m_metricsLock);
    m_metricsText = text;
}
