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

    const AcquisitionSession::TickOutcome outcome = m_session.tick();
    if (outcome.readout == AcquisitionSession::Readout::NoProbe || outcome.readout == AcquisitionSession::Readout::Busy)
        return;
    if (outcome.readout != AcquisitionSession::Readout::Waiting) {
        if (outcome.readout == AcquisitionSession::Readout::ReadError) {
            // The tick is over; now the connection decides: suspend, reconnect (which
            // reads at once on the new session) or a lost connection. A reconnection or a
            // lost probe leaves this tick nothing more to show.
            const int connectionsBefore = m_connection.connectionCount();
            deviceSuspendDisconnectRequest();
            if (m_connection.current().handle == HANDLE_NONE || m_connection.connectionCount() != connectionsBefore)
                return;
        }
        displayDataMeas();
        displayDataLog();
    }

    markStartDateAfterMidnight();
}

void VelmoraGUI::markStartDateAfterMidnight()
{
    if (m_startLabelShowsDate || Clock::instance().currentDate() == m_measStartDate)
        return;
    ui.timeStartLabel->setText(
        tr("Start of Measurement  %1").arg(m_measStartDate.toString(QStringLiteral("yyyy-MM-dd"))));
    m_startLabelShowsDate = true;
}

void VelmoraGUI::connectSession()
{
    // The external channels are named in status texts from the first logging start on.
    m_session.setStatusName(CHANNEL_TEMPERATURE, tr("Temperature"));
    m_session.setStatusName(CHANNEL_HUMIDITY, tr("Humidity"));
    connect(&m_session, &AcquisitionSession::stateChanged, this, &VelmoraGUI::showLoggingState);
    connect(&m_session, &AcquisitionSession::loggingFileFailed, this, &VelmoraGUI::loggingFileFailed);
    connect(&m_session, &AcquisitionSession::channelStatus, this,
            [this](SENSOR_CHANNEL channel, const QString &text) { channelStatusField(channel).setText(text); });
    connect(&m_session, &AcquisitionSession::channelBecameAvailable, this,
            [this](SENSOR_CHANNEL channel, double shownValue) {
                sensorAvailable(channel);
                // The gauge shows the display unit with offset; so does its new range.
                autoScaleAnalog(channel, shownValue);
            });
    connect(&m_session, &AcquisitionSession::channelBecameUnavailable, this, &VelmoraGUI::sensorNotAvailable);
    connect(&m_session, &AcquisitionSession::liveValueRefreshed, this, [this](SENSOR_CHANNEL channel, double value) {
        if (m_gauges.autoScalePending(channel))
            autoScaleAnalog(channel, value);
    });
}

void VelmoraGUI::showLoggingState(AcquisitionSession::State state)
{
    const bool logging = state == AcquisitionSession::State::Logging;
    ui.StartStopButton->setChecked(logging);
    ui.StartStopButton->setText(logging ? tr("Stop Logging") : tr("Start Logging"));
    if (!logging)
        endLogging();
}

void VelmoraGUI::startStopToggled(bool checked)
{
    ui.StartStopButton->setText(checked ? tr("Stop Logging") : tr("Start Logging"));
    if (!checked) {
        stopLogging();
        return;
    }
    // Without a probe nothing starts.
    if (m_connection.current().handle == HANDLE_NONE)
        return;
    if (beginLogging())
        enableDisableSettings(0);
}

void VelmoraGUI::stopLogging()
{
    if (m_session.isLogging()) {
        // The session's state change shows the end (showLoggingState).
        m_session.stop();
        return;
    }
    ui.StartStopButton->setChecked(false);
    ui.StartStopButton->setText(tr("Start Logging"));
    // Idle already: the window shows the idle state again (after a connection, say).
    if (m_connection.current().handle != HANDLE_NONE)
        endLogging();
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
    recordMeasurementSettings();
    m_session.setStopCondition(loggingControl, m_session.targetSampleCount());

    const AcquisitionSession::StartResult started = m_session.start(loggingTarget());
    if (started == AcquisitionSession::StartResult::ProbeFailed) {
        // The probe did not start measuring: logging does not start, and the readings
        // go on (and find the probe again when it returns).
        deviceDisconnectRequest(true);
        ui.StartStopButton->setChecked(false);
        ui.StartStopButton->setText(tr("Start Logging"));
        enableDisableSettings(0);
        m_acquisitionTimer->start(kTickPeriodMs);
        return false;
    }

    const QDateTime now = m_session.startTime();
    m_measStartDate = now.date();
    m_measStartTime = now.time();
    m_graphs->setTimeAxesBase(m_measStartDate, m_measStartTime);
    replotAxisX();
    setValueTableTimeBase(m_measStartDate, m_measStartTime, ui.timeScaleChoice->currentIndex());
    ui.timeStartLabel->setText(tr("Start of Measurement"));
    ui.timeStartValue->setText(m_measStartTime.toString(QStringLiteral("hh:mm:ss")));

    statusBar()->showMessage(tr("Measurement started"), kStatusMessageMs);
    m_fileStatusLabel.clear();

    updateLoggingTexts(loggingControl);
    m_timeFormatCode = 0;
    m_prevTimeFormatCode = 0;
    m_startLabelShowsDate = false;
    m_fileDataShown = false;
    setSensEnabled(false);
    m_graphs->resetZoomBases();
    m_graphs->takeAutoScaleRequests();
    m_unsavedData = true;
    collectMeasChanActive();

    if (ui.DisplayArea->currentWidget() == ui.tab_measurement)
        ui.DisplayArea->setCurrentWidget(ui.tab_graph);

    if (!m_session.averaging()) {
        // Without averaging the first sample is taken at once, at x = 0.
        m_session.sampleAtNextTick();
        readDataFromDevice();
        m_session.restartTickCount();
    }

    m_acquisitionTimer->start(kTickPeriodMs);
    if (started == AcquisitionSession::StartResult::StartedHeaderFailed)
        m_session.abandonLoggingFile();
    return m_session.isLogging();
}

void VelmoraGUI::endLogging()
{
    statusBar()->showMessage(tr("Measurement stopped"), kStatusMessageMs);
    showLoggedData();
    setSensEnabled(true);
    enableDisableSettings(0);
}

void VelmoraGUI::setMeasured(SENSOR_CHANNEL channel, bool measured)
{
    m_session.setMeasured(channel, measured);
    if (m_setupPanel)
        m_setupPanel->setMeasuredChecked(channel, measured);
}

void VelmoraGUI::recordMeasurementSettings()
{
    MeasurementSettings &m = m_measurementSettings;
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        const bool measured = m_session.isMeasured(ch);
        m.channelInData[ch] = measured;
        m.measuredAtStart[ch] = measured;
        m.displayed[ch] = m_setupPanel && m_setupPanel->isDisplayedChecked(ch);
        m.offset[ch] = m_session.offset(ch);
    }
    for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i) {
        const SENSOR_CHANNEL channel = EXTERNAL_CHANNELS[i];
        m.extName[i] = m_setupPanel ? m_setupPanel->getExtName(channel) : QString();
        // The external channels' status texts carry the names of this logging start.
        m_session.setStatusName(channel, m.extName[i]);
    }
    m.temperatureUnit = m_setupPanel ? m_setupPanel->getTemperatureUnitIndex() : m_session.temperatureUnit();
    m.measurementInterval = m_session.interval();
    m.averaging = m_session.averaging();
    m.loggingControl = ui.loggingControlChoice->currentIndex();
    m.numberOfSamples = ui.numberOfSamplesValue->value();
    m.durationOfLogging = ui.durationOfLoggingValue->value();
    m.durationUnit = ui.durationUnitChoice->currentIndex();
}
