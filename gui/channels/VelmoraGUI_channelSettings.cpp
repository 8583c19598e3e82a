// Channel settings of the main window: measured, displayed and reference states,
// offsets, bar ranges and colour windows, external sensor names, the lock while
// logging, the statistics rows and the defaults.
#include "app/VelmoraGUI.h"
#include "app/WaitCursor.h"
#include "channels/ChannelRules.h"
#include "channels/SetupPanel.h"
#include "channels/TemperatureUnits.h"

#include <QApplication>

// --- slots of the settings dialog ---

void VelmoraGUI::setSensMeasuredChecked_1(bool on) { applyMeasuredChecked(CHANNEL_TEMPERATURE, on); }
void VelmoraGUI::setSensMeasuredChecked_2(bool on) { applyMeasuredChecked(CHANNEL_HUMIDITY, on); }
void VelmoraGUI::setSensMeasuredChecked_3(bool on) { applyMeasuredChecked(CHANNEL_EXT_TEMPERATURE_1, on); }
void VelmoraGUI::setSensMeasuredChecked_4(bool on) { applyMeasuredChecked(CHANNEL_EXT_TEMPERATURE_2, on); }
void VelmoraGUI::setSensDisplayedChecked_1(bool on) { applyDisplayedChecked(CHANNEL_TEMPERATURE, on); }
void VelmoraGUI::setSensDisplayedChecked_2(bool on) { applyDisplayedChecked(CHANNEL_HUMIDITY, on); }
void VelmoraGUI::setSensDisplayedChecked_3(bool on) { applyDisplayedChecked(CHANNEL_EXT_TEMPERATURE_1, on); }
void VelmoraGUI::setSensDisplayedChecked_4(bool on) { applyDisplayedChecked(CHANNEL_EXT_TEMPERATURE_2, on); }
void VelmoraGUI::setSensEqualizedChecked_1(bool on) { applyReference(CHANNEL_TEMPERATURE, on); }
void VelmoraGUI::setSensEqualizedChecked_3(bool on) { applyReference(CHANNEL_EXT_TEMPERATURE_1, on); }
void VelmoraGUI::setSensEqualizedChecked_4(bool on) { applyReference(CHANNEL_EXT_TEMPERATURE_2, on); }
void VelmoraGUI::setSensOffsetChanged_1(double off) { applyOffset(CHANNEL_TEMPERATURE, off); }
void VelmoraGUI::setSensOffsetChanged_2(double off) { applyOffset(CHANNEL_HUMIDITY, off); }
void VelmoraGUI::setSensOffsetChanged_3(double off) { applyOffset(CHANNEL_EXT_TEMPERATURE_1, off); }
void VelmoraGUI::setSensOffsetChanged_4(double off) { applyOffset(CHANNEL_EXT_TEMPERATURE_2, off); }
void VelmoraGUI::setAnalogRangeMinChanged_1(double v) { applyBarRange(CHANNEL_TEMPERATURE, false, v); }
void VelmoraGUI::setAnalogRangeMinChanged_2(double v) { applyBarRange(CHANNEL_HUMIDITY, false, v); }
void VelmoraGUI::setAnalogRangeMinChanged_3(double v) { applyBarRange(CHANNEL_EXT_TEMPERATURE_1, false, v); }
void VelmoraGUI::setAnalogRangeMinChanged_4(double v) { applyBarRange(CHANNEL_EXT_TEMPERATURE_2, false, v); }
void VelmoraGUI::setAnalogRangeMaxChanged_1(double v) { applyBarRange(CHANNEL_TEMPERATURE, true, v); }
void VelmoraGUI::setAnalogRangeMaxChanged_2(double v) { applyBarRange(CHANNEL_HUMIDITY, true, v); }
void VelmoraGUI::setAnalogRangeMaxChanged_3(double v) { applyBarRange(CHANNEL_EXT_TEMPERATURE_1, true, v); }
void VelmoraGUI::setAnalogRangeMaxChanged_4(double v) { applyBarRange(CHANNEL_EXT_TEMPERATURE_2, true, v); }
void VelmoraGUI::setAnalogRangeLowChanged_1(double v) { applyWindow(CHANNEL_TEMPERATURE, false, v); }
void VelmoraGUI::setAnalogRangeLowChanged_2(double v) { applyWindow(CHANNEL_HUMIDITY, false, v); }
void VelmoraGUI::setAnalogRangeLowChanged_3(double v) { applyWindow(CHANNEL_EXT_TEMPERATURE_1, false, v); }
void VelmoraGUI::setAnalogRangeLowChanged_4(double v) { applyWindow(CHANNEL_EXT_TEMPERATURE_2, false, v); }
void VelmoraGUI::setAnalogRangeHighChanged_1(double v) { applyWindow(CHANNEL_TEMPERATURE, true, v); }
void VelmoraGUI::setAnalogRangeHighChanged_2(double v) { applyWindow(CHANNEL_HUMIDITY, true, v); }
void VelmoraGUI::setAnalogRangeHighChanged_3(double v) { applyWindow(CHANNEL_EXT_TEMPERATURE_1, true, v); }
void VelmoraGUI::setAnalogRangeHighChanged_4(double v) { applyWindow(CHANNEL_EXT_TEMPERATURE_2, true, v); }

// --- measured and displayed ---

void VelmoraGUI::setExtNameWidgetsEnabled(SENSOR_CHANNEL channel, bool enabled)
{
    if (m_setupPanel && isExternalChannel(channel))
        m_setupPanel->setExtNameEnabled(channel, enabled);
}

void VelmoraGUI::applyMeasuredChecked(SENSOR_CHANNEL n, bool on)
{
    WaitCursor wait;
    m_session.setMeasured(n, on);
    if (m_setupPanel) {
        m_setupPanel->setDisplayedEnabled(n, on);
        if (n != CHANNEL_HUMIDITY)
            m_setupPanel->setEqualizedEnabled(n, on);
        m_setupPanel->setDisplayedChecked(n, on);
    }
    applyDisplayedChecked(n, on);
    if (m_setupPanel)
        m_setupPanel->setAnalogRangeEnabled(n, on);
    if (isExternalChannel(n)) {
        if (m_setupPanel)
            m_setupPanel->setMeasRangeEnabled(n, on);
        m_displayed[n] = on;
    }

    m_channelWidgets[n].value->setEnabled(on);
    m_channelWidgets[n].box->setVisible(on);

    if (!on) {
        m_measuredNow[n] = false;
    } else if (!m_measuredBefore[n]) {
        m_measuredNow[n] = true;
        if (m_setupPanel)
            m_setupPanel->setOffsetEnabled(n, true);
        setExtNameWidgetsEnabled(n, true);
        setMeasPropEnabled(n, true);
        setLcdNumbersSmall(n);
        ui.tab_measurement->update();
        m_gauges.setAutoScalePending(n, true);
        m_session.requestLiveRefresh(n);
    }

    m_measuredBefore[n] = m_measuredNow[n];
    // The stored flag follows the channel, whether the user or a found or lost sensor
    // switched it.
    m_guiSettings.measured[n] = on;
    collectMeasChanActive();
}

void VelmoraGUI::applyDisplayedChecked(SENSOR_CHANNEL n, bool on)
{
    WaitCursor wait;
    m_displayed[n] = on;
    if (!m_session.isLogging()) {
        if (m_setupPanel)
            m_setupPanel->setOffsetEnabled(n, on);
        setExtNameWidgetsEnabled(n, on);
    }
    setMeasPropEnabled(n, on);

    if (n == CHANNEL_HUMIDITY) {
        m_graphs->setHumidityPlotVisible(on);
    } else {
        if (on)
            m_graphs->setTemperaturePlotVisible(true);
        m_graphs->setCurveAttached(n, on);
        if (!m_displayed[CHANNEL_TEMPERATURE] && !m_displayed[CHANNEL_EXT_TEMPERATURE_1]
            && !m_displayed[CHANNEL_EXT_TEMPERATURE_2])
            m_graphs->setTemperaturePlotVisible(false);
    }

    redrawUnlessFileData();

    if (n == CHANNEL_EXT_TEMPERATURE_1)
        m_graphs->styleLegendItems();
}

void VelmoraGUI::redrawUnlessFileData()
{
    if (m_fileDataShown)
        return;
    displayDataMeas();
    displayDataLog();
}

// --- reference and offsets ---

bool VelmoraGUI::hasReading(SENSOR_CHANNEL channel) const
{
    const ChannelState &s = m_session.channel(channel);
    return hasValue(s.lastValue) && hasValue(s.displayValue);
}

void VelmoraGUI::applyReference(SENSOR_CHANNEL r, bool on)
{
    if (m_session.isLogging() || !m_setupPanel)
        return;
    WaitCursor wait;
    m_setupPanel->setEqualizedChecked(r, on);
    for (SENSOR_CHANNEL k : TEMPERATURE_CHANNELS) {
        if (k == r)
            continue;
        if (on) {
            m_setupPanel->setEqualizedChecked(k, false);
            // A channel without a value yet has nothing to be referenced to (and the
            // reference itself nothing to give).
            if (m_session.isMeasured(k) && hasReading(k) && hasReading(r)) {
                const double offset =
                    ChannelRules::referenceOffset(m_session.offset(k), m_session.channel(k).displayValue,
                                                  m_session.channel(r).displayValue);
                applyOffset(k, offset);
            }
        } else {
            applyOffset(k, 0.0);
        }
    }
}

void VelmoraGUI::applyOffset(SENSOR_CHANNEL n, double off)
{
    WaitCursor wait;
    setOffset(n, off);
    resetValueTable();
    // Re-offset logged data are shown with their statistics anew.
    displayDataLog();
    redrawUnlessFileData();
}

void VelmoraGUI::setOffset(SENSOR_CHANNEL n, double off)
{
    // The offset is what the box takes (within its limits, to its decimals): the session
    // adds it to new readings and re-offsets the logged data to it.
    m_setupPanel->setOffsetBox(n, SetupBox::Value, off);
    m_session.setOffset(n, m_setupPanel->getOffset(n));
}

// --- bar ranges and windows ---

namespace {
// Limits of the minimum and maximum boxes (or the low and high boxes) of a channel for
// the pair lower … upper inside the measurement range.
void setPairLimits(SetupPanel *panel, void (SetupPanel::*setLowerLimits)(SENSOR_CHANNEL, double, double),
                   void (SetupPanel::*setUpperLimits)(SENSOR_CHANNEL, double, double), SENSOR_CHANNEL channel,
                   double measMin, double measMax, double lower, double upper)
{
    const ChannelRules::BoxLimits lowerBox = ChannelRules::lowerBoxLimits(measMin, upper);
    const ChannelRules::BoxLimits upperBox = ChannelRules::upperBoxLimits(lower, measMax);
    (panel->*setLowerLimits)(channel, lowerBox.minimum, lowerBox.maximum);
    (panel->*setUpperLimits)(channel, upperBox.minimum, upperBox.maximum);
}
} // namespace

void VelmoraGUI::renewRangeBoxes(SENSOR_CHANNEL n)
{
    if (!m_setupPanel)
        return;
    // Limits before values, so that no value is clipped by the limits it replaces.
    setPairLimits(m_setupPanel, &SetupPanel::setAnalogMinLimits, &SetupPanel::setAnalogMaxLimits, n,
                  m_measRangeMin[n], m_measRangeMax[n], m_gauges.barMinimum(n), m_gauges.barMaximum(n));
    setPairLimits(m_setupPanel, &SetupPanel::setAnalogLowLimits, &SetupPanel::setAnalogHighLimits, n,
                  m_measRangeMin[n], m_measRangeMax[n], m_gauges.windowLow(n), m_gauges.windowHigh(n));
    m_setupPanel->setAnalogMin(n, m_gauges.barMinimum(n));
    m_setupPanel->setAnalogMax(n, m_gauges.barMaximum(n));
    m_setupPanel->setAnalogLow(n, m_gauges.windowLow(n));
    m_setupPanel->setAnalogHigh(n, m_gauges.windowHigh(n));
}

void VelmoraGUI::applyBarRange(SENSOR_CHANNEL n, bool maximum, double value)
{
    if (maximum)
        m_gauges.setBarMaximum(n, value);
    else
        m_gauges.setBarMinimum(n, value);
    if (!m_setupPanel)
        return;
    if (!m_unitChangeInProgress)
        setPairLimits(m_setupPanel, &SetupPanel::setAnalogMinLimits, &SetupPanel::setAnalogMaxLimits, n,
                      m_measRangeMin[n], m_measRangeMax[n], m_gauges.barMinimum(n), m_gauges.barMaximum(n));
    if (maximum)
        m_setupPanel->setAnalogMax(n, value);
    else
        m_setupPanel->setAnalogMin(n, value);
}

void VelmoraGUI::setBarRange(SENSOR_CHANNEL n, double minimum, double maximum)
{
    m_gauges.setBarRange(n, minimum, maximum);
    // Both values first and the boxes' limits before their values, so that neither box
    // is clipped by limits that the other value is about to move.
    renewRangeBoxes(n);
    m_gauges.setBarRange(n, m_setupPanel->getAnalogMin(n), m_setupPanel->getAnalogMax(n));
}

void VelmoraGUI::setColourWindow(SENSOR_CHANNEL n, double low, double high)
{
    m_gauges.setWindow(n, low, high);
    renewRangeBoxes(n);
    m_gauges.setWindow(n, m_setupPanel->getAnalogLow(n), m_setupPanel->getAnalogHigh(n));
    m_gauges.showStateColor(n, m_session.channel(n).displayValue);
}

void VelmoraGUI::applyWindow(SENSOR_CHANNEL n, bool high, double value)
{
    if (high)
        m_gauges.setWindowHigh(n, value);
    else
        m_gauges.setWindowLow(n, value);
    m_gauges.showStateColor(n, m_session.channel(n).displayValue);
    if (!m_setupPanel)
        return;
    if (!m_unitChangeInProgress)
        setPairLimits(m_setupPanel, &SetupPanel::setAnalogLowLimits, &SetupPanel::setAnalogHighLimits, n,
                      m_measRangeMin[n], m_measRangeMax[n], m_gauges.windowLow(n), m_gauges.windowHigh(n));
    if (high)
        m_setupPanel->setAnalogHigh(n, value);
    else
        m_setupPanel->setAnalogLow(n, value);
}

// --- names and texts ---

void VelmoraGUI::identifierExtTempNameChanged_1()
{
    if (m_setupPanel)
        m_extChannelName[0] = m_setupPanel->getExtName(CHANNEL_EXT_TEMPERATURE_1);
    signalNameChanged();
}

void VelmoraGUI::identifierExtTempNameChanged_2()
{
    if (m_setupPanel)
        m_extChannelName[1] = m_setupPanel->getExtName(CHANNEL_EXT_TEMPERATURE_2);
    signalNameChanged();
}

void VelmoraGUI::setSensExtName1(const QString &name)
{
    m_extChannelName[0] = name;
}

void VelmoraGUI::setSensExtName2(const QString &name)
{
    m_extChannelName[1] = name;
}

void VelmoraGUI::signalNameChanged()
{
    const QString t = TemperatureUnits::unitTitle(m_session.temperatureUnit(), tr("Temperature"));
    const QString e1 = TemperatureUnits::unitTitle(m_session.temperatureUnit(), m_extChannelName[0]);
    const QString e2 = TemperatureUnits::unitTitle(m_session.temperatureUnit(), m_extChannelName[1]);
    ui.propMeasTempLabel->setText(t);
    ui.propMeasTempExt1Label->setText(e1);
    ui.propMeasTempExt2Label->setText(e2);
    ui.measChanBox_1->setTitle(t);
    ui.measChanBox_2->setTitle(tr("rel. Humidity [%]"));
    ui.measChanBox_3->setTitle(e1);
    ui.measChanBox_4->setTitle(e2);
    setValueTableHeaders();
    m_graphs->setExternalCurveTitles(m_extChannelName[0], m_extChannelName[1]);
    redrawUnlessFileData();
}

// --- lock while logging, availability bookkeeping, statistics rows ---

void VelmoraGUI::setSensEnabled(bool on)
{
    if (!m_setupPanel)
        return;
    SetupPanel *p = m_setupPanel;
    if (!on) {
        for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
            p->setMeasuredEnabled(ch, false);
            p->setOffsetEnabled(ch, false);
        }
        for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS)
            p->setEqualizedEnabled(ch, false);
        setExtNameWidgetsEnabled(CHANNEL_EXT_TEMPERATURE_1, false);
        setExtNameWidgetsEnabled(CHANNEL_EXT_TEMPERATURE_2, false);
        return;
    }

    for (SENSOR_CHANNEL channel : ALL_CHANNELS) {
        p->setMeasuredEnabled(channel, !isExternalChannel(channel)
                                           || m_session.channel(channel).availability != CHANNEL_NOT_AVAILABLE);
        if (m_session.isMeasured(channel)) {
            if (channel != CHANNEL_HUMIDITY)
                p->setEqualizedEnabled(channel, true);
            p->setAnalogRangeEnabled(channel, true);
            if (isExternalChannel(channel))
                p->setMeasRangeEnabled(channel, true);
        }
        if (p->isDisplayedChecked(channel)) {
            p->setOffsetEnabled(channel, true);
            setExtNameWidgetsEnabled(channel, true);
        }
    }
}

void VelmoraGUI::collectMeasChanActive()
{
    int mask = 0;
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        const bool active = m_fileDataShown ? m_measurementSettings.channelInData[ch]
                                            : m_session.isMeasured(static_cast<SENSOR_CHANNEL>(ch));
        if (active)
            mask |= 1 << (ch - FIRST_CHANNEL);
    }
    m_activeChannelMask = mask;
    setValueTableActiveChannels(mask);
}

void VelmoraGUI::setMeasPropEnabled(SENSOR_CHANNEL channel, bool enabled)
{
    m_statisticsDisplay.setEnabled(channel, enabled);
}

void VelmoraGUI::clearMeasPropValues(SENSOR_CHANNEL channel)
{
    m_statisticsDisplay.clear(channel);
}

// --- defaults ---

void VelmoraGUI::setSensDefault()
{
    SetupPanel *p = m_setupPanel;
    if (!p)
        return;

    p->setMeasuredEnabled(CHANNEL_TEMPERATURE, true);
    p->setMeasuredEnabled(CHANNEL_HUMIDITY, true);
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        setMeasured(ch, ch == CHANNEL_TEMPERATURE || ch == CHANNEL_HUMIDITY);
    setSensMeasuredChecked_3(false);
    setSensMeasuredChecked_4(false);

    for (SENSOR_CHANNEL channel : ALL_CHANNELS) {
        const bool internal = !isExternalChannel(channel);
        p->setDisplayedChecked(channel, internal);
        applyDisplayedChecked(channel, internal);
        p->setAnalogRangeEnabled(channel, internal);
        if (!internal)
            p->setMeasRangeEnabled(channel, false);
    }
    m_extChannelName[0] = ChannelDefaults::extName(0);
    m_extChannelName[1] = ChannelDefaults::extName(1);
    p->setExtName(CHANNEL_EXT_TEMPERATURE_1, m_extChannelName[0]);
    p->setExtName(CHANNEL_EXT_TEMPERATURE_2, m_extChannelName[1]);

    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        p->setDisplayedEnabled(ch, !isExternalChannel(ch));
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS)
        p->setEqualizedEnabled(ch, ch == CHANNEL_TEMPERATURE);

    if (!m_session.isLogging()) {
        for (SENSOR_CHANNEL r : TEMPERATURE_CHANNELS) {
            p->setEqualizedChecked(r, false);
            for (SENSOR_CHANNEL k : TEMPERATURE_CHANNELS) {
                if (k != r)
                    applyOffset(k, 0.0);
            }
        }
    }

    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        p->setOffsetEnabled(ch, !isExternalChannel(ch));
        p->setOffsetBox(ch, SetupBox::Value, 0.0);
        m_session.setOffset(ch, 0.0);
    }

    for (int i = 0; i < EXTERNAL_CHANNEL_COUNT; ++i) {
        const SENSOR_CHANNEL channel = EXTERNAL_CHANNELS[i];
        m_thermR0[i] = ChannelRules::kDefaultThermR0;
        m_thermT0[i] = ChannelRules::kDefaultThermT0;
        m_thermBeta[i] = ChannelRules::kDefaultThermBeta;
        // The R0 handler sends all three defaults to a connected probe.
        p->setThermR0(channel, SetupBox::Value, ChannelRules::kDefaultThermR0);
        if (i == 0)
            sensThermR0Changed_1(ChannelRules::kDefaultThermR0);
        else
            sensThermR0Changed_2(ChannelRules::kDefaultThermR0);
        p->setThermT0(channel, SetupBox::Value, ChannelRules::kDefaultThermT0);
        p->setThermBeta(channel, SetupBox::Value, ChannelRules::kDefaultThermBeta);
        // Defaults are no parameters of the user's: a probe connected later keeps its own.
        m_thermHeld[i] = false;
    }

    temperatureUnitChanged(Celsius);
}

void VelmoraGUI::settingsToDefault()
{
    ui.measIntervalBox->setValue(1);
    ui.enableAveragingCheckBox->setChecked(true);
    m_session.setAveraging(true);
    ui.loggingControlChoice->setCurrentIndex(LoggingManual);
    ui.numberOfSamplesValue->setValue(100);
    ui.durationOfLoggingValue->setValue(10.0);
    ui.durationUnitChoice->setCurrentIndex(0);
    ui.DisplayArea->setCurrentIndex(0);

    resetAnalogRangesToSensorRange();

    setSensDefault();
    enableDisableSettings(0);

    auto recalculate = [this] {
        WaitCursor wait;
        m_session.restartInterval();
        updateLoggingTexts(ui.loggingControlChoice->currentIndex());
        calculateMeasurementSettings();
        resetCurvePens();
    };
    recalculate();
    loggingControlModeChanged(LoggingManual);
    m_samplesChanged = true;
    recalculate();

    durationOfLoggingChanged(10.0);
    durationUnitChanged(0);
    zoomHome();
}
