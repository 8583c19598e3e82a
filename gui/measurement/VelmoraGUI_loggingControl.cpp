// The logging box: interval, averaging, logging control, number of samples, duration and
// its unit, time axis scale; the planned-logging texts; enabling the window's controls
// by connection and logging state; the window's start values.
#include "app/Clock.h"
#include "app/VelmoraGUI.h"
#include "app/WaitCursor.h"
#include "channels/SetupPanel.h"
#include "channels/TemperatureUnits.h"
#include "measurement/SamplingRules.h"

#include <QApplication>
#include <QPalette>

namespace {
// Falls back to the bare name when the unit is no valid one, which is the case after
// initializeVariables has set the session's unit to -1 and no unit has been chosen yet.
QString temperatureAxisTitle(int unit)
{
    const QString name = VelmoraGUI::tr("Temperature");
    return TemperatureUnits::isUnit(unit) ? TemperatureUnits::axisTitle(unit, name) : name;
}

// Disabled widgets keep the text colour they have in an inactive window, so that
// values stay readable while they cannot be edited.
void keepTextReadableWhenDisabled(QWidget *widget)
{
    // This is a copy, so the changed colours reach the widget only through setPalette below.
    // Running it again on the same widget gives the same result, because the source is the
    // Inactive group and only the Disabled group is written.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, palette.color(QPalette::Inactive, QPalette::Text));
    palette.setColor(QPalette::Disabled, QPalette::WindowText,
                     palette.color(QPalette::Inactive, QPalette::WindowText));
    widget->setPalette(palette);
}

// Takes widgets only; a QAction is not a QWidget, which is why the menu actions below are switched
// one by one or in loops of their own.
void setAllEnabled(std::initializer_list<QWidget *> widgets, bool enabled)
{
    for (QWidget *w : widgets)
        w->setEnabled(enabled);
}
} // namespace

// --- logging box slots ---

void VelmoraGUI::measIntervalChanged(int interval)
{
    WaitCursor wait;
    // The box and the session both get the bounded value, so an entry outside the limits cannot
    // leave them with different intervals.
    const int bounded = SamplingRules::boundedInterval(interval);
    if (bounded != interval)
        ui.measIntervalBox->setValue(bounded);
    // The running interval starts over: its sums are dropped.
    m_session.setInterval(bounded);
    updateLoggingSettings();
}

void VelmoraGUI::numberOfSamplesChanged(int samples)
{
    WaitCursor wait;
    // From here on showLoggedData leaves the progress bar alone, as a percentage against a changed
    // target would no longer describe the samples already logged. clearAllMeasurements resets the
    // flag, and so does every logging start that goes through it.
    m_samplesChanged = true;
    const int bounded = SamplingRules::boundedNumberOfSamples(samples);
    if (bounded != samples)
        ui.numberOfSamplesValue->setValue(bounded);
    updateLoggingSettings();
}

void VelmoraGUI::durationOfLoggingChanged(double duration)
{
    WaitCursor wait;
    const double bounded = SamplingRules::boundedDuration(duration);
    if (bounded != duration)
        ui.durationOfLoggingValue->setValue(bounded);
    updateLoggingSettings();
}

void VelmoraGUI::durationUnitChanged(int)
{
    WaitCursor wait;
    // The new unit brings its own decimals and minimum. They must be in place before
    // updateLoggingSettings reads the duration, since a raised minimum can change the value in the
    // box.
    checkDurationInput();
    updateLoggingSettings();
}

void VelmoraGUI::loggingControlModeChanged(int mode)
{
    WaitCursor wait;
    // Hands over the new mode with the target the session already holds;
    // calculateMeasurementSettings below then replaces that target if the new mode has one of its
    // own.
    m_session.setStopCondition(mode, m_session.targetSampleCount());
    enableDisableSettings(0);
    calculateMeasurementSettings();
    updateLoggingTexts(ui.loggingControlChoice->currentIndex());
    resetCurvePens();
}

// Nothing is planned anew here: the planned duration and sample count are worked out from mode,
// duration, interval and number of samples, not from averaging.
void VelmoraGUI::averagingActivated(bool active)
{
    m_session.setAveraging(active);
}

void VelmoraGUI::timeScaleChanged(int)
{
    WaitCursor wait;
    // The format code has to be settled before the replot. Both codes are set alike, so the format
    // counts as already drawn.
    m_timeFormatCode = setTimeFormat();
    m_prevTimeFormatCode = m_timeFormatCode;
    setGraphDataAndReplot();
    calculateMeasurementSettings();
    resetValueTable();
    // The table is rebuilt in the new format from the logged data, loaded or measured.
    refreshValueTable();
    if (!m_fileDataShown)
        showLoggedData();
}

// Common tail of the slots for interval, number of samples, duration and duration unit. It
// refreshes the planned texts first, then the session's stop condition and the time axis.
void VelmoraGUI::updateLoggingSettings()
{
    updateLoggingTexts(ui.loggingControlChoice->currentIndex());
    calculateMeasurementSettings();
    resetCurvePens();
}

// --- durations and planned logging ---

void VelmoraGUI::checkDurationInput()
{
    if (ui.loggingControlChoice->currentIndex() != LoggingByTime)
        return;
    // The permitted precision and minimum depend on the unit and on the measuring interval, so
    // this has to run again after a change of either. Without a rule for the unit the box keeps
    // its present limits.
    const std::optional<SamplingRules::DurationInput> rule =
        SamplingRules::durationInputRule(ui.durationUnitChoice->currentIndex(), ui.measIntervalBox->value());
    if (!rule)
        return;
    // Decimals come before the minimum because QDoubleSpinBox rounds a minimum to the decimals in
    // force; in the other order a finer minimum would be rounded to the old precision.
    ui.durationOfLoggingValue->setDecimals(rule->decimals);
    ui.durationOfLoggingValue->setMinimum(rule->minimum);
}

double VelmoraGUI::getDurationTimeInS()
{
    // Not a plain getter: applying the input rule first may raise the value in the box, and the
    // seconds are computed from the value left there.
    checkDurationInput();
    return SamplingRules::durationInSeconds(ui.durationOfLoggingValue->value(), ui.durationUnitChoice->currentIndex());
}

void VelmoraGUI::updateLoggingTexts(int mode)
{
    // The duration box counts in the "time" mode only. Other modes pass 0.0 and leave the box
    // untouched, because getDurationTimeInS is not called.
    const double durationS = mode == LoggingByTime ? getDurationTimeInS() : 0.0;
    const SamplingRules::LoggingPlanTexts texts = SamplingRules::loggingPlanTexts(
        mode, durationS, ui.measIntervalBox->value(), ui.numberOfSamplesValue->value());
    ui.timeDurationValue->setText(texts.duration);
    ui.samplesDurationValue->setText(texts.samples);
}

void VelmoraGUI::calculateMeasurementSettings()
{
    // The start follows the clock only while there are neither logged samples nor loaded file
    // data. Existing samples keep their start, otherwise their times on the axes and in the table
    // would shift.
    if (!m_fileDataShown && m_session.data().isEmpty()) {
        const QDateTime now = Clock::instance().currentDateTime();
        m_measStartDate = now.date();
        m_measStartTime = now.time();
        m_graphs->setTimeAxesBase(m_measStartDate, m_measStartTime);
    }
    setValueTableTimeBase(m_measStartDate, m_measStartTime, ui.timeScaleChoice->currentIndex());

    const int loggingControl = ui.loggingControlChoice->currentIndex();
    const double durationS = loggingControl == LoggingByTime ? getDurationTimeInS() : 0.0;
    // Not every mode yields a target. With none, the session keeps its previous count, and only
    // the mode is passed on. beginLogging takes its target from the session, so the count stored
    // here is the one the next logging starts with.
    const std::optional<int> target = SamplingRules::targetSampleCount(
        loggingControl, durationS, ui.measIntervalBox->value(), ui.numberOfSamplesValue->value());
    m_session.setStopCondition(loggingControl, target ? *target : m_session.targetSampleCount());
    if (target) {
        m_timeFormatCode = setTimeFormat();
    }
    // Needed without a target too, because the time base may have moved above.
    replotAxisX();
}

// --- enabling the window's controls ---

void VelmoraGUI::showLoggingControlWidgets()
{
    const int control = ui.loggingControlChoice->currentIndex();
    // At most one of the two flags is true. In a mode that is neither, all five widgets are
    // hidden.
    const bool samples = control == LoggingBySamples;
    const bool time = control == LoggingByTime;
    ui.numberOfSamplesLabel->setVisible(samples);
    ui.numberOfSamplesValue->setVisible(samples);
    ui.durationOfLoggingLabel->setVisible(time);
    ui.durationOfLoggingValue->setVisible(time);
    ui.durationUnitChoice->setVisible(time);
}

// Decides in this order: connected or not, then logging or idle; without a probe, dataReadIn and
// finally whether samples exist. A connected probe makes dataReadIn irrelevant. Call it after a
// change of connection, logging state or logging mode, as the widgets do not follow by themselves.
void VelmoraGUI::enableDisableSettings(int dataReadIn)
{
    ui.timeStartLabel->setEnabled(true);
    showLoggingControlWidgets();

    const bool hasPoints = !m_session.data().isEmpty();

    if (m_connection.current().handle != HANDLE_NONE) {
        // The start button stays enabled during logging as well, since the same button stops it.
        setAllEnabled({ui.settingsBox, ui.measurementPropertiesBox, ui.StartStopButton}, true);
        ui.actionSettings_to_Default->setEnabled(true);
        ui.actionDisconnect_Device->setEnabled(true);
        ui.actionPrepare_Firmware_Update->setEnabled(true);
        ui.actionDevice_Infos->setEnabled(true);
        ui.actionConnect_Device->setEnabled(false);
        ui.measIntervalBox->setReadOnly(false);

        if (m_session.isLogging()) {
            for (QAction *action : {ui.actionLoad_Data, ui.actionSave_Data, ui.actionImport_Configurations,
                                    ui.actionExport_Configurations, ui.actionClear_Measuremnt_Data})
                action->setEnabled(false);
            ui.actionSettings_to_Default->setEnabled(true);
            if (m_setupPanel) {
                m_setupPanel->setDefaultButtonEnabled(false);
                m_setupPanel->setUnitSelectionEnabled(false);
            }
            // What defines the running measurement is locked until logging ends; endLogging comes
            // back here and the idle branch unlocks it.
            setAllEnabled({ui.enableAveragingCheckBox, ui.loggingControlChoice, ui.measIntervalBox,
                           ui.numberOfSamplesValue, ui.durationOfLoggingValue, ui.durationUnitChoice},
                          false);
        } else {
            enableLoggingBoxWhileIdle();
        }
        return;
    }

    ui.actionClear_Measuremnt_Data->setEnabled(true);
    // A nonzero value opens the settings and results boxes without a probe and returns early, so
    // the load, save and connect actions keep the state they had.
    if (dataReadIn != 0) {
        ui.actionSettings_to_Default->setEnabled(true);
        setAllEnabled({ui.settingsBox, ui.measurementPropertiesBox}, true);
        return;
    }

    ui.actionLoad_Data->setEnabled(true);
    ui.actionSave_Data->setEnabled(hasPoints);
    ui.actionImport_Configurations->setEnabled(hasPoints);
    ui.actionExport_Configurations->setEnabled(hasPoints);
    ui.actionConnect_Device->setEnabled(true);
    ui.actionDisconnect_Device->setEnabled(false);
    ui.actionPrepare_Firmware_Update->setEnabled(false);
    ui.actionDevice_Infos->setEnabled(false);
    setAllEnabled({ui.settingsBox, ui.measurementPropertiesBox, ui.StartStopButton}, false);
    ui.actionSettings_to_Default->setEnabled(false);
    // The time scale depends on the data, not on the probe: it only changes how existing samples
    // are shown.
    setAllEnabled({ui.timeScaleLabel, ui.timeScaleChoice}, hasPoints);
    if (!hasPoints)
        setAllEnabled({ui.measIntervalBox, ui.loggingControlChoice}, false);
}

void VelmoraGUI::enableLoggingBoxWhileIdle()
{
    ui.actionLoad_Data->setEnabled(true);
    // Only switched on here; clearAllMeasurements switches it off. clearAllMeasurementsTrue asks
    // its question only while this action is enabled, so the state also decides whether the user
    // is warned.
    if (!m_session.data().isEmpty())
        ui.actionSave_Data->setEnabled(true);
    for (QAction *action : {ui.actionImport_Configurations, ui.actionExport_Configurations,
                            ui.actionClear_Measuremnt_Data, ui.actionSettings_to_Default})
        action->setEnabled(true);
    if (m_setupPanel) {
        m_setupPanel->setDefaultButtonEnabled(true);
        m_setupPanel->setUnitSelectionEnabled(true);
    }
    setSensEnabled(true);

    setAllEnabled({ui.enableAveragingCheckBox, ui.loggingControlChoice, ui.measIntervalBox, ui.timeDurationLabel,
                   ui.timeDurationValue, ui.samplesDurationLabel, ui.samplesDurationValue, ui.progressBarLabel,
                   ui.arrayMeasurementProgressBar, ui.numberOfValuesLabel, ui.numberOfValuesValue},
                  true);

    const int control = ui.loggingControlChoice->currentIndex();
    const bool samples = control == LoggingBySamples;
    const bool time = control == LoggingByTime;
    // This and the next two calls narrow the general enabling above and must follow it. In the
    // "samples" mode samples is true and time false: the sample count is on, the duration input
    // off, and the planned values and progress bar are on. In a mode that is neither, all of them
    // end up off.
    setAllEnabled({ui.numberOfSamplesLabel, ui.numberOfSamplesValue}, samples);
    setAllEnabled({ui.durationOfLoggingLabel, ui.durationOfLoggingValue, ui.durationUnitChoice}, time);
    setAllEnabled({ui.timeDurationLabel, ui.timeDurationValue, ui.samplesDurationLabel, ui.samplesDurationValue,
                   ui.progressBarLabel, ui.arrayMeasurementProgressBar},
                  samples || time);

    setAllEnabled({ui.timeScaleLabel, ui.timeScaleChoice, ui.minMeasLabel, ui.averMeasLabel, ui.maxMeasLabel,
                   ui.fluctMeasLabel},
                  true);

    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        const SENSOR_CHANNEL channel = static_cast<SENSOR_CHANNEL>(ch);
        const bool displayed = m_setupPanel->isDisplayedChecked(channel);
        setMeasPropEnabled(channel, displayed);
        applyDisplayedChecked(channel, displayed);
    }

    for (int tab = 0; tab < ui.DisplayArea->count(); ++tab)
        ui.DisplayArea->setTabEnabled(tab, true);

    // The casts are needed because a braced list in a range-for must have elements of one type.
    // setAllEnabled gets by without them, as its parameter names the element type.
    for (QWidget *w : {static_cast<QWidget *>(ui.measIntervalBox), static_cast<QWidget *>(ui.enableAveragingCheckBox),
                       static_cast<QWidget *>(ui.loggingControlChoice), static_cast<QWidget *>(ui.numberOfSamplesValue),
                       static_cast<QWidget *>(ui.durationOfLoggingValue), static_cast<QWidget *>(ui.durationUnitChoice),
                       static_cast<QWidget *>(ui.numberOfValuesValue), static_cast<QWidget *>(ui.minMeasHumValue),
                       static_cast<QWidget *>(ui.averMeasHumValue), static_cast<QWidget *>(ui.maxMeasHumValue),
                       static_cast<QWidget *>(ui.fluctMeasHumValue)})
        keepTextReadableWhenDisabled(w);

    setAllEnabled({ui.measIntervalLabel, ui.measIntervalBox}, true);
    m_graphs->setPlotAxisTitles(temperatureAxisTitle(m_session.temperatureUnit()), tr("rel. Humidity [%]"));
}

// --- start values ---

void VelmoraGUI::initializeVariables()
{
    m_session.resetChannels();
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        // showLiveValue rests the bar of a channel that is not measured at this minimum.
        m_measRangeMin[ch] = ChannelDefaults::measurementMinimum(ch);
        m_measRangeMax[ch] = ChannelDefaults::measurementMaximum(ch);
    }

    // A starting target, needed because several callers hand the session's own count back to it
    // when they have no new one.
    m_session.setStopCondition(ui.loggingControlChoice->currentIndex(), 100);
    m_session.restartInterval();
    m_timeFormatCode = 1;
    m_prevTimeFormatCode = 0;

    for (int i = 0; i < 2; ++i) {
        m_thermR0[i] = ChannelDefaults::kThermR0;
        m_thermT0[i] = ChannelDefaults::kThermT0;
        m_thermBeta[i] = ChannelDefaults::kThermBeta;
    }

    // One clock reading serves date, time, graphs and value table, so they share exactly the same
    // start.
    const QDateTime now = Clock::instance().currentDateTime();
    m_measStartDate = now.date();
    m_measStartTime = now.time();
    // The graphs, built after this, take the start from initializeGraphs.
    if (m_graphs) {
        m_graphs->setTimeAxesBase(m_measStartDate, m_measStartTime);
        m_graphs->resetTimeFormat();
    }
    setValueTableTimeBase(m_measStartDate, m_measStartTime, 0);

    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        const SENSOR_CHANNEL channel = static_cast<SENSOR_CHANNEL>(ch);
        m_gauges.setBarRange(channel, ChannelDefaults::kBarMinimum[ch], ChannelDefaults::kBarMaximum[ch]);
        m_gauges.setWindow(channel, ChannelDefaults::kWindowLow[ch], ChannelDefaults::kWindowHigh[ch]);
        // The offset is zeroed in the panel and in the session together, so the box shows what is
        // applied to the readings.
        m_setupPanel->setOffsetBox(ch, SetupBox::Value, 0.0);
        m_session.setOffset(channel, 0.0);
        // The limits are read back from the gauges, which were set just above, so the panel shows
        // what the gauges hold.
        m_setupPanel->setAnalogMin(ch, m_gauges.barMinimum(ch));
        m_setupPanel->setAnalogMax(ch, m_gauges.barMaximum(ch));
        m_setupPanel->setAnalogLow(ch, m_gauges.windowLow(ch));
        m_setupPanel->setAnalogHigh(ch, m_gauges.windowHigh(ch));
        // The first live value refreshed for the channel then scales its gauge, through the
        // handler set up in connectSession.
        m_gauges.setAutoScalePending(channel, true);
        m_measurementSettings.channelInData[ch] = true;
    }

    // No unit until the first choice: the first one converts nothing.
    m_session.setTemperatureUnit(-1);
    m_connection.setDisconnectedByMenu(false);
    // Clearing asks no question until beginLogging marks data as unsaved.
    m_unsavedData = false;
    collectMeasChanActive();
}
