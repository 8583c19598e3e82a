#include "measurement/AcquisitionSession.h"

#include "app/Clock.h"
#include "channels/ChannelRules.h"
#include "channels/TemperatureUnits.h"
#include "device/ProbeAdapter.h"
#include "measurement/SamplingRules.h"

#include <QDebug>
#include <QLocale>

namespace {
// Marks a tick as running for its lifetime.
class InTickScope
{
public:
    explicit InTickScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~InTickScope() { m_flag = false; }
    InTickScope(const InTickScope &) = delete;
    InTickScope &operator=(const InTickScope &) = delete;

private:
    bool &m_flag;
};

double convertedLiveValue(double value, int from, int to)
{
    // The "no value yet" marker is not a temperature, nor is the "not measured" one.
    return value == NO_VALUE_YET ? value : TemperatureUnits::convertLoggedTemperature(value, from, to);
}
} // namespace

AcquisitionSession::AcquisitionSession(ProbeConnection &connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
    resetChannels();
}

AcquisitionSession::~AcquisitionSession() = default;

// --- channels ---

void AcquisitionSession::setValidRange(SENSOR_CHANNEL channel, double minimum, double maximum)
{
    m_channels[channel].validMin = minimum;
    m_channels[channel].validMax = maximum;
}

void AcquisitionSession::resetChannels()
{
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        ChannelState &s = m_channels[ch];
        defaultValidRange(ch, &s.validMin, &s.validMax);
        s.lastValue = NO_VALUE_YET;
        s.displayValue = NO_VALUE_YET;
        s.availability = CHANNEL_UNKNOWN;
        s.averageSum = 0.0;
    }
}

void AcquisitionSession::clearLiveValues()
{
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        m_channels[ch].displayValue = NO_VALUE_YET;
}

double AcquisitionSession::shownValue(SENSOR_CHANNEL channel, double celsiusValue) const
{
    return convertWithOffset(channel, m_unit, m_offset[channel], celsiusValue);
}

// --- units and offsets ---

bool AcquisitionSession::setTemperatureUnit(int unit)
{
    const int from = m_unit;
    m_unit = unit;
    if (!TemperatureUnits::isConversion(from, unit))
        return false;

    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
        m_offset[ch] = TemperatureUnits::convertDifference(m_offset[ch], from, unit);
        m_appliedOffset[ch] = TemperatureUnits::convertDifference(m_appliedOffset[ch], from, unit);
        for (QPointF &point : m_data.series[ch])
            point.setY(TemperatureUnits::convertLoggedTemperature(point.y(), from, unit));
        // The live values follow, so that the labels and the next average agree; so do
        // the readings summed for the running interval: the next sample must not mix units.
        ChannelState &s = m_channels[ch];
        s.lastValue = convertedLiveValue(s.lastValue, from, unit);
        s.displayValue = convertedLiveValue(s.displayValue, from, unit);
        s.averageSum = TemperatureUnits::convertTemperatureSum(s.averageSum, m_ticksSinceSample, from, unit);
        if (!m_data.series[ch].isEmpty())
            s.displayValue = m_data.series[ch].last().y();
    }
    rewriteStatistics();
    bumpGeneration();
    return true;
}

void AcquisitionSession::setOffset(SENSOR_CHANNEL channel, double offset)
{
    m_offset[channel] = offset;
    SampleSeries &series = m_data.series[channel];
    ChannelRules::reoffsetSeries(series, m_appliedOffset[channel], offset);
    m_appliedOffset[channel] = offset;
    if (series.isEmpty())
        return;
    m_channels[channel].displayValue = series.last().y();
    rewriteStatistics();
    bumpGeneration();
}

// --- sampling ---

void AcquisitionSession::setInterval(int seconds)
{
    m_interval = SamplingRules::boundedInterval(seconds);
    restartInterval();
}

void AcquisitionSession::setAveraging(bool on)
{
    if (on == m_averaging)
        return;
    m_averaging = on;
    restartInterval();
}

void AcquisitionSession::restartInterval()
{
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        m_channels[ch].averageSum = 0.0;
    m_ticksSinceSample = 0;
}

void AcquisitionSession::setStopCondition(int loggingControl, int targetSampleCount)
{
    m_loggingControl = loggingControl;
    m_targetSampleCount = targetSampleCount;
}

void AcquisitionSession::restartTickCount()
{
    m_ticksSinceSample = 0;
    m_tickCount = 0;
    m_lastSampleTick = 0;
}

ViStatus AcquisitionSession::getEnvironmentMeasurement(DeviceTypes deviceType, SENSOR_CHANNEL channel,
                                                       int *channelAvailable, ViReal64 lastValidMeasData,
                                                       ViReal64 channelMinValue, ViReal64 channelMaxValue,
                                                       ViPReal64 dataAverageBuffer, ViPReal64 validMeasData)
{
    if (!isValidChannel(channel) || !channelAvailable)
        return KVHQX_ERROR_PARAMETER;

    double reading = 0.0;
    const ViStatus status =
        ProbeAdapter::readChannel(deviceType, m_connection.current().handle, channel, KVHQX_ATTR_CURRENT, &reading);
    if (kvhqxIsError(status))
        return status;

    // The probe answers in °C (humidity: %), and so are the valid limits; the last value
    // is kept as shown, in the display unit with the offset.
    const double lastCelsius = lastValidMeasData == NO_VALUE_YET
                                   ? NO_VALUE_YET
                                   : celsiusWithoutOffset(channel, m_unit, m_offset[channel], lastValidMeasData);
    const ReadingClassification taken =
        classifyReading(status, reading, lastCelsius, channelMinValue, channelMaxValue, m_statusName[channel]);
    emit channelStatus(channel, taken.statusText);
    m_tickMessage += taken.statusText;

    // Every value is shown in the display unit with the offset, also while the sensor is
    // still being found: its first readings go into samples and sums like any other. A
    // value held over is the last value as it was shown.
    const double value = taken.repeatsLast ? lastValidMeasData : shownValue(channel, taken.value);
    const DebounceStep step = debounceAvailability(*channelAvailable, taken.valid);
    if (step.becomesAvailable)
        emit channelBecameAvailable(channel, value);
    else if (step.becomesNotAvailable)
        emit channelBecameUnavailable(channel);
    *channelAvailable = step.newState;

    if (dataAverageBuffer)
        *dataAverageBuffer += taken.valid ? value : lastValidMeasData;

    if (validMeasData)
        *validMeasData = value;
    return VI_SUCCESS;
}

AcquisitionSession::TickOutcome AcquisitionSession::tick()
{
    TickOutcome outcome;
    if (m_inTick) {
        outcome.readout = Readout::Busy;
        return outcome;
    }
    if (!m_connection.hasProbe())
        return outcome;
    const InTickScope inTick(m_inTick);

    outcome.readout = Readout::Waiting;
    if (!SamplingRules::beginTick(m_tickCount, m_ticksSinceSample, m_lastSampleTick))
        return outcome;

    m_tickMessage.clear();
    outcome.readout = Readout::Read;
    const DeviceTypes deviceType = static_cast<DeviceTypes>(m_connection.current().deviceType);
    double readings[CHANNEL_TABLE_SIZE] = {};
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        ChannelState &s = m_channels[ch];
        double reading = s.lastValue;
        ViStatus status = outcome.status;
        if (outcome.readout == Readout::Read)
            status = getEnvironmentMeasurement(deviceType, ch, &s.availability, s.lastValue, s.validMin, s.validMax,
                                               &s.averageSum, &reading);
        if (status == VI_SUCCESS) {
            s.lastValue = reading;
        } else if (kvhqxIsError(status)) {
            // No answer from the probe: like an invalid reading, the channel holds its
            // last value, in the sample and in the interval's sum, rather than a 0 that
            // was never measured. The channels after a failing one are not asked.
            reading = s.lastValue;
            s.averageSum += s.lastValue;
            if (outcome.readout == Readout::Read) {
                outcome.readout = Readout::ReadError;
                outcome.status = status;
            }
        }
        readings[ch] = reading;
    }

    refreshLiveValues();

    if (SamplingRules::sampleDue(m_interval, m_tickCount, m_ticksSinceSample, m_lastSampleTick)) {
        takeSample(readings);
        outcome.sampleTaken = true;
    }
    return outcome;
}

AcquisitionSession::TickOutcome AcquisitionSession::tickWithoutProbe()
{
    TickOutcome outcome;
    if (m_inTick) {
        outcome.readout = Readout::Busy;
        return outcome;
    }
    const InTickScope inTick(m_inTick);

    if (!SamplingRules::beginTick(m_tickCount, m_ticksSinceSample, m_lastSampleTick))
        return outcome;
    m_tickMessage = QStringLiteral("   probe away");
    double readings[CHANNEL_TABLE_SIZE] = {};
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        // As after a failed readout: the interval's sum holds the last value.
        ChannelState &s = m_channels[ch];
        s.averageSum += s.lastValue;
        readings[ch] = s.lastValue;
    }
    if (SamplingRules::sampleDue(m_interval, m_tickCount, m_ticksSinceSample, m_lastSampleTick)) {
        takeSample(readings, true);
        outcome.sampleTaken = true;
    }
    return outcome;
}

void AcquisitionSession::refreshLiveValues()
{
    bool anyChannel = false;
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        anyChannel = anyChannel || m_refreshChannel[ch];
    if (!m_refreshAll && !anyChannel)
        return;

    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        if (!m_measured[ch] && !m_refreshChannel[ch])
            continue;
        ChannelState &s = m_channels[ch];
        // The latest reading, as shown. A channel that never answered keeps its request
        // for the next tick.
        if (s.lastValue == NO_VALUE_YET)
            continue;
        const double value = s.lastValue;
        s.displayValue = value;
        m_refreshChannel[ch] = false;
        emit liveValueRefreshed(ch, value);
    }
    m_refreshAll = false;
}

void AcquisitionSession::takeSample(const double readings[], bool probeAway)
{
    double samples[CHANNEL_TABLE_SIZE] = {};
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        samples[ch] = SamplingRules::sampleValue(m_averaging, m_interval, m_channels[ch].averageSum, readings[ch]);
    if (m_averaging && m_interval != 0) {
        for (SENSOR_CHANNEL ch : ALL_CHANNELS)
            m_channels[ch].averageSum = 0.0;
    }
    bool measured[CHANNEL_TABLE_SIZE] = {};
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        // A channel that has given no value yet has nothing to log: its marker is no
        // reading, so the sample is that of a channel not measured.
        measured[ch] = !probeAway && m_measured[ch] && hasValue(m_channels[ch].lastValue);
        samples[ch] = SamplingRules::loggedValue(measured[ch], samples[ch]);
        m_channels[ch].displayValue = samples[ch];
    }

    const int x = m_tickCount;
    const bool recordWritten = writeLoggingRecord(x, samples, measured, probeAway);

    if (m_state != State::Logging)
        return;

    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        m_data.series[ch].append(QPointF(x, samples[ch]));
    m_data.remarks.append(m_tickMessage);
    const int count = m_data.count();
    if (count == 1)
        m_statistics.restart(m_data.series);
    else
        m_statistics.extend(m_data.series, count);
    emit sampleLogged(count);

    // The sample is kept; the file that could not take it ends the logging.
    if (!recordWritten) {
        abandonLoggingFile();
        return;
    }

    if (SamplingRules::loggingComplete(m_loggingControl, m_tickCount, m_interval, m_targetSampleCount)) {
        stop();
        emit loggingComplete();
    }
}

bool AcquisitionSession::openLoggingFile(const QString &path, LoggingLayout layout)
{
    m_loggingFile.close();
    if (path.isEmpty() || layout == LoggingLayout::None)
        return false;
    if (!m_loggingFile.open(path)) {
        qDebug("Not able to open the logging file %s", qPrintable(path));
        return false;
    }
    m_layout = layout;
    return true;
}

bool AcquisitionSession::reopenLoggingFile()
{
    const QString path = m_loggingFile.path();
    m_loggingFile.close();
    if (path.isEmpty())
        return false;
    if (!m_loggingFile.openForAppend(path)) {
        qDebug("Not able to reopen the logging file %s", qPrintable(path));
        return false;
    }
    return true;
}

bool AcquisitionSession::writeLoggingHeader(const LoggingHeaderInfo &header)
{
    if (!m_loggingFile.isOpen())
        return true;
    return m_loggingFile.append(LoggingFormat::header(m_layout, header));
}

bool AcquisitionSession::writeLoggingRecord(int sampleTime, const double samples[], const bool measured[],
                                            bool probeAway)
{
    if (!m_loggingFile.isOpen())
        return true;
    const LoggingSample sample{sampleTime,
                               samples[CHANNEL_TEMPERATURE],
                               samples[CHANNEL_HUMIDITY],
                               samples[CHANNEL_EXT_TEMPERATURE_1],
                               samples[CHANNEL_EXT_TEMPERATURE_2],
                               measured[CHANNEL_EXT_TEMPERATURE_1],
                               measured[CHANNEL_EXT_TEMPERATURE_2],
                               probeAway};
    // Month names in the user's language, as the system shows dates.
    return m_loggingFile.append(
        LoggingFormat::record(m_layout, sample, Clock::instance().currentDateTime(), QLocale::system()));
}

// --- logging ---

AcquisitionSession::StartResult AcquisitionSession::start(const LoggingTarget &target)
{
    clearData();

    const bool headerWritten = !openLoggingFile(target.path, target.layout) || writeLoggingHeader(target.header);

    m_start = Clock::instance().currentDateTime();

    if (m_connection.current().deviceType == DEVICE_TYPE_HQX01) {
        const ViStatus status = ProbeAdapter::startMeasurement(DEVICE_TYPE_HQX01, m_connection.current().handle);
        if (kvhqxIsError(status)) {
            m_loggingFile.close();
            return StartResult::ProbeFailed;
        }
    }

    setState(State::Logging);
    return headerWritten ? StartResult::Started : StartResult::StartedHeaderFailed;
}

void AcquisitionSession::stop()
{
    if (m_state != State::Logging)
        return;
    m_loggingFile.close();
    setState(State::Idle);
}

void AcquisitionSession::abandonLoggingFile()
{
    // Given up once: a later failure of the same start has nothing more to close or tell.
    if (!m_loggingFile.isOpen())
        return;
    const QString path = m_loggingFile.path();
    const QString reason = m_loggingFile.errorString();
    m_loggingFile.close();
    stop();
    qDebug("Not able to write the logging file %s: %s", qPrintable(path), qPrintable(reason));
    emit loggingFileFailed(path, reason);
}

void AcquisitionSession::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

// --- logged data ---

void AcquisitionSession::clearData()
{
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        m_channels[ch].averageSum = 0.0;
    m_tickCount = 0;
    m_lastSampleTick = 0;
    m_ticksSinceSample = 0;
    m_data.clear();
    rewriteStatistics();
    bumpGeneration();
}

LoggedData AcquisitionSession::takeLoggedData()
{
    LoggedData taken;
    taken.swap(m_data);
    rewriteStatistics();
    bumpGeneration();
    return taken;
}

void AcquisitionSession::replaceData(LoggedData &&data, const double containedOffset[CHANNEL_TABLE_SIZE])
{
    m_data.swap(data);
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        m_appliedOffset[ch] = containedOffset[ch];
    rewriteStatistics();
    bumpGeneration();
}

void AcquisitionSession::takeLiveValuesFromData()
{
    if (m_data.isEmpty())
        return;
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        if (!m_data.series[ch].isEmpty())
            m_channels[ch].lastValue = m_channels[ch].displayValue = m_data.series[ch].last().y();
    }
}

const LoggedStatistics &AcquisitionSession::statistics() const
{
    // Kept up to date sample by sample, and taken in whole when the data change in place
    // (replaced, cleared, converted, re-offset). Samples appended since are added.
    const int count = m_data.count();
    const int next = m_statistics.nextIndex();
    if (next >= 1 && next < count)
        m_statistics.extend(m_data.series, count);
    else if (next != count)
        rewriteStatistics();
    return m_statistics;
}

void AcquisitionSession::rewriteStatistics() const
{
    m_statistics.restart(m_data.series);
    m_statistics.extend(m_data.series, m_data.count());
}
