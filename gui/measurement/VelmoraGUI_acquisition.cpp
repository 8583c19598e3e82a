// The acquisition loop: the reading tick, sampling and the logged series, and the start
// and stop of logging with the end of logging in the "time" and "samples" modes.
#include "app/Clock.h"
#include "app/Prompt.h"
#include "app/VelmoraGUI.h"
#include "channels/SetupPanel.h"
#include "device/ProbeAdapter.h"
#include "measurement/SamplingRules.h"
#include "views/GraphAxis.h"

#include <QFile>
#include <QTimer>

namespace {
constexpr int kTickPeriodMs = 1000;
constexpr int kStatusMessageMs = 2000;
} // namespace

void VelmoraGUI::acquisitionTimerTick()
{
    // A message box inside a tick runs an event loop of its own, in which the timer
    // keeps firing: that tick must not start another one on a half-built connection.
    if (m_tickRunning)
        return;
    readDataFromDevice();
}

void VelmoraGUI::readDataFromDevice()
{
    struct TickScope {
        explicit TickScope(bool &running) : flag(running), outer(running) { flag = true; }
        ~TickScope() { flag = outer; }
        bool &flag;
        const bool outer;
    } scope(m_tickRunning);

    fitLiveDisplay();
    if (m_connection.current().handle == HANDLE_NONE)
        return;

    if (SamplingRules::beginTick(m_tickCount, m_ticksSinceSample, m_lastSampleTick)) {
        const int interval = ui.measIntervalBox->value();
        m_tickMessage.clear();

        double readings[CHANNEL_TABLE_SIZE] = {};
        const int connectionsBefore = m_connection.connectionCount();
        const DeviceTypes deviceType = static_cast<DeviceTypes>(m_connection.current().deviceType);
        for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
            ChannelState &s = m_channels[ch];
            double reading = 0.0;
            m_lastReadoutStatus = getEnvironmentMeasurement(deviceType, static_cast<SENSOR_CHANNEL>(ch),
                                                            &s.availability, s.lastValue, s.validMin, s.validMax,
                                                            &s.averageSum, &reading);
            if (m_lastReadoutStatus == VI_SUCCESS) {
                s.lastValue = reading;
            } else if (kvhqxIsError(m_lastReadoutStatus)) {
                // No answer from the probe: like an invalid reading, the channel holds its
                // last value, in the sample and in the interval's sum, rather than a 0 that
                // was never measured.
                reading = s.lastValue;
                s.averageSum += s.lastValue;
            }
            readings[ch] = reading;
            // A failing readout may end in a lost connection, leaving the remaining
            // channels no session to read from, or in a reconnection, which has run a
            // tick of its own on the new session: either way this tick is over.
            if (m_connection.current().handle == HANDLE_NONE || m_connection.connectionCount() != connectionsBefore)
                return;
        }

        refreshLiveDisplayValues();

        if (SamplingRules::sampleDue(interval, m_tickCount, m_ticksSinceSample, m_lastSampleTick))
            takeSample(interval, readings);

        displayDataMeas();
        displayDataLog();
    }

    markStartDateAfterMidnight();
}

void VelmoraGUI::refreshLiveDisplayValues()
{
    bool anyFirstValue = false;
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        anyFirstValue = anyFirstValue || m_firstValuePending[ch];
    if (!m_displayRefreshPending && !anyFirstValue)
        return;

    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        const SENSOR_CHANNEL channel = static_cast<SENSOR_CHANNEL>(ch);
        const bool measured = m_setupPanel && m_setupPanel->isMeasuredChecked(channel);
        if (!measured && !m_firstValuePending[ch])
            continue;
        ChannelState &s = m_channels[ch];
        // The latest reading; the readout has converted it only once the channel is
        // available. A channel that never answered keeps its request for the next tick.
        if (s.lastValue == NO_VALUE_YET)
            continue;
        double value = s.lastValue;
        if (s.availability != CHANNEL_AVAILABLE)
            addOffset(channel, &value);
        s.displayValue = value;
        if (m_gaugeAutoScalePending[ch])
            autoScaleAnalog(channel, value);
        m_firstValuePending[ch] = false;
    }
    m_displayRefreshPending = false;
}

void VelmoraGUI::takeSample(int interval, const double readings[])
{
    const bool averaging = ui.enableAveragingCheckBox->isChecked();
    double samples[CHANNEL_TABLE_SIZE] = {};
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        samples[ch] = SamplingRules::sampleValue(averaging, interval, m_channels[ch].averageSum, readings[ch]);
    if (averaging && interval != 0) {
        for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
            m_channels[ch].averageSum = 0.0;
    }
    bool measured[CHANNEL_TABLE_SIZE] = {};
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        // A channel that has given no value yet has nothing to log: its marker is no
        // reading, so the sample is that of a channel not measured.
        measured[ch] = m_setupPanel->isMeasuredChecked(ch) && hasValue(m_channels[ch].lastValue);
        samples[ch] = SamplingRules::loggedValue(measured[ch], samples[ch]);
        m_channels[ch].displayValue = samples[ch];
    }

    const int x = m_tickCount;
    const bool recordWritten = !isLoggingFileOpen() || writeLoggingRecord(x, samples, measured);

    if (!ui.StartStopButton->isChecked())
        return;

    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        m_loggedData.series[ch].append(QPointF(x, samples[ch]));
    m_loggedData.remarks.append(m_tickMessage);

    // The sample is kept; the file that could not take it ends the logging.
    if (!recordWritten) {
        loggingFileFailed();
        return;
    }

    if (SamplingRules::loggingComplete(ui.loggingControlChoice->currentIndex(), m_tickCount, interval,
                                       m_targetSampleCount)) {
        m_forceStatistics = true;
        displayDataLog();
        m_forceStatistics = false;
        m_statisticsProcessedCount = 0;
        ui.StartStopButton->setChecked(false);
        startStopToggled(false);
    }
}

void VelmoraGUI::markStartDateAfterMidnight()
{
    if (m_startLabelShowsDate || Clock::instance().currentDate() == m_measStartDate)
        return;
    ui.timeStartLabel->setText(
        tr("Start of Measurement  %1").arg(m_measStartDate.toString(QStringLiteral("yyyy-MM-dd"))));
    m_startLabelShowsDate = true;
}

void VelmoraGUI::startStopToggled(bool checked)
{
    ui.StartStopButton->setText(checked ? tr("Stop Logging") : tr("Start Logging"));

    if (m_connection.current().handle == HANDLE_NONE) {
        // Logging that loses its probe still ends properly: its file is closed and the
        // channel settings are released.
        if (!checked && m_loggingActive) {
            endLogging();
            enableDisableSettings(0);
        }
        return;
    }

    if (checked) {
        if (!beginLogging())
            return;
    } else {
        endLogging();
    }
    enableDisableSettings(0);
}

bool VelmoraGUI::beginLogging()
{
    m_acquisitionTimer->stop();

    const QString path = ui.savePathEditControl->text();
    if (!path.isEmpty() && QFile::exists(path)) {
        const QMessageBox::StandardButton answer =
            Prompt::warning(this, tr("Confirm to save"), tr("The file already exist.\nDo you want to overwrite the file?"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            ui.StartStopButton->setChecked(false);
            ui.StartStopButton->setText(tr("Start Logging"));
            m_acquisitionTimer->start(kTickPeriodMs);
            return false;
        }
    }

    const int loggingControl = ui.loggingControlChoice->currentIndex();
    m_guiSettings.saveDataPath = path;
    updateLoggingTexts(loggingControl);
    clearAllMeasurements(false);

    const bool headerWritten = !openLoggingFile() || writeLoggingHeader();

    const QDateTime now = Clock::instance().currentDateTime();
    m_measStartDate = now.date();
    m_measStartTime = now.time();
    setTimeAxesBase(m_measStartDate, m_measStartTime);
    replotAxisX();
    setValueTableTimeBase(m_measStartDate, m_measStartTime, ui.timeScaleChoice->currentIndex());
    ui.timeStartLabel->setText(tr("Start of Measurement"));
    ui.timeStartValue->setText(m_measStartTime.toString(QStringLiteral("hh:mm:ss")));

    recordMeasurementSettings();

    if (m_connection.current().deviceType == DEVICE_TYPE_HQX01) {
        m_lastReadoutStatus = ProbeAdapter::startMeasurement(DEVICE_TYPE_HQX01, m_connection.current().handle);
        if (kvhqxIsError(m_lastReadoutStatus)) {
            deviceDisconnectRequest(true);
            // The probe is gone: logging does not start.
            if (m_connection.current().handle == HANDLE_NONE) {
                closeLoggingFile();
                ui.StartStopButton->setChecked(false);
                ui.StartStopButton->setText(tr("Start Logging"));
                enableDisableSettings(0);
                // The readings go on (and find the probe again when it returns).
                m_acquisitionTimer->start(kTickPeriodMs);
                return false;
            }
        }
    }

    statusBar()->showMessage(tr("Measurement started"), kStatusMessageMs);
    m_fileStatusLabel.clear();

    m_statisticsProcessedCount = 0;
    updateLoggingTexts(loggingControl);
    m_timeFormatCode = 0;
    m_prevTimeFormatCode = 0;
    m_loggingActive = true;
    m_startLabelShowsDate = false;
    m_forceStatistics = false;
    m_fileDataShown = false;
    m_statisticsResetRequest = true;
    setSensEnabled(false);
    resetZoomBases();
    m_tempAutoScaleRequested = m_tempNarrowPending = isZoomAutoScale(TemperatureAxis);
    m_humAutoScaleRequested = m_humNarrowPending = isZoomAutoScale(HumidityAxis);
    m_unsavedData = true;
    collectMeasChanActive();

    if (ui.DisplayArea->currentWidget() == ui.tab_measurement)
        ui.DisplayArea->setCurrentWidget(ui.tab_graph);

    if (!ui.enableAveragingCheckBox->isChecked()) {
        // Without averaging the first sample is taken at once, at x = 0.
        m_ticksSinceSample = -1;
        readDataFromDevice();
        m_ticksSinceSample = 0;
        m_tickCount = 0;
        m_lastSampleTick = 0;
    }

    m_acquisitionTimer->start(kTickPeriodMs);
    if (!headerWritten)
        loggingFileFailed();
    return true;
}

void VelmoraGUI::endLogging()
{
    statusBar()->showMessage(tr("Measurement stopped"), kStatusMessageMs);
    m_loggingActive = false;
    m_forceStatistics = true;
    displayDataLog();
    m_forceStatistics = false;
    closeLoggingFile();
    setSensEnabled(true);
}

void VelmoraGUI::recordMeasurementSettings()
{
    MeasurementSettings &m = m_measurementSettings;
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        const bool measured = m_setupPanel && m_setupPanel->isMeasuredChecked(ch);
        m.channelInData[ch] = measured;
        m.measuredAtStart[ch] = measured;
        m.displayed[ch] = m_setupPanel && m_setupPanel->isDisplayedChecked(ch);
        m.offset[ch] = m_setupPanel ? m_setupPanel->getOffset(ch) : 0.0;
    }
    for (int i = 0; i < 2; ++i) {
        const SENSOR_CHANNEL channel = EXTERNAL_CHANNELS[i];
        m.extName[i] = m_setupPanel ? m_setupPanel->getExtName(channel) : QString();
        // The external channels' status texts carry the names of this logging start.
        m_loggedExtName[i] = m.extName[i];
    }
    m.temperatureUnit = m_setupPanel ? m_setupPanel->getTemperatureUnitIndex() : m_temperatureUnit;
    m.measurementInterval = ui.measIntervalBox->value();
    m.averaging = ui.enableAveragingCheckBox->isChecked();
    m.loggingControl = ui.loggingControlChoice->currentIndex();
    m.numberOfSamples = ui.numberOfSamplesValue->value();
    m.durationOfLogging = ui.durationOfLoggingValue->value();
    m.durationUnit = ui.durationUnitChoice->currentIndex();
}
