// Live values and the results box: the value labels and gauges after every reading,
// the statistics of the logged samples with number of values and progress, and the
// clearing of live values and of the logged measurement.
#include "app/Prompt.h"
#include "app/VelmoraGUI.h"
#include "channels/SetupPanel.h"

#include <QApplication>

#include <qwt_thermo.h>

namespace {
const char *const kNoValueText = "--.--";
} // namespace

// --- live values ---

void VelmoraGUI::displayDataMeas()
{
    if (m_connection.current().handle == HANDLE_NONE) {
        clearAktualMeasurements();
        return;
    }
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        showLiveValue(static_cast<SENSOR_CHANNEL>(ch));
}

void VelmoraGUI::showLiveValue(SENSOR_CHANNEL channel)
{
    const double v = m_session.channel(channel).lastValue;
    const bool measured = m_session.isMeasured(channel);
    const LiveValueView view = liveValueView(channel, measured, v);
    QwtThermo *const thermo = m_gauges.gauge(channel);

    switch (view.kind) {
    case LiveValueView::NotMeasured:
        m_gauges.setColor(channel, Qt::blue);
        // The bar of a channel that is not measured rests at its lowest value.
        if (thermo)
            thermo->setValue(m_measRangeMin[channel]);
        break;
    case LiveValueView::NoValue:
        if (thermo)
            thermo->setValue(v);
        break;
    case LiveValueView::Value:
        m_gauges.showStateColor(channel, v);
        // A value on display ends a wait that a slot may have left behind.
        QApplication::restoreOverrideCursor();
        if (thermo)
            thermo->setValue(v);
        break;
    }
    m_channelWidgets[channel].value->setText(view.text);
}

void VelmoraGUI::clearAktualMeasurements()
{
    m_session.clearLiveValues();
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        m_channelWidgets[ch].value->setText(QString::fromLatin1(kNoValueText));
        m_gauges.setColor(static_cast<SENSOR_CHANNEL>(ch), Qt::blue);
        if (QwtThermo *thermo = m_gauges.gauge(static_cast<SENSOR_CHANNEL>(ch)))
            thermo->setValue(NO_VALUE_YET);
    }
}

// --- statistics of the logged samples ---

void VelmoraGUI::displayDataLog()
{
    // The results box follows the logged data: samples logged since it last showed them,
    // or data replaced or rewritten in place (a new logging, a loaded file, a unit or an
    // offset), which the session's data generation tells.
    const int count = loggedSampleCount();
    const bool rewritten = m_session.dataGeneration() != m_shownGeneration;
    const bool grown = m_session.isLogging() && count > m_shownCount;
    if (count > 0 && (rewritten || grown)) {
        showLoggedData();
        return;
    }
    if (m_session.isLogging())
        return;

    // Nothing new while not logging: only keep the value axes from collapsing onto data
    // that hardly vary.
    if ((m_graphs->isZoomAutoScale(TemperatureAxis) || m_graphs->isZoomAutoScale(HumidityAxis)) && getVecLength() > 1) {
        for (GraphAxis axis : {TemperatureAxis, HumidityAxis}) {
            if (!m_graphs->isZoomAutoScale(axis))
                continue;
            double lo = 0.0, hi = 0.0;
            m_graphs->getCurveDataRange(axis, lo, hi);
            m_graphs->applyNarrowAxisWindow(axis, lo, hi);
        }
    }
}

int VelmoraGUI::loggedSampleCount() const
{
    // The series of the first channel measured at logging start; all grow in step.
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        if (m_measurementSettings.measuredAtStart[ch])
            return m_session.data().series[ch].size();
    }
    return 0;
}

void VelmoraGUI::showLoggedData()
{
    const bool autoValueAxis = m_graphs->isZoomAutoScale(TemperatureAxis) || m_graphs->isZoomAutoScale(HumidityAxis);
    const int count = loggedSampleCount();
    m_shownGeneration = m_session.dataGeneration();
    m_shownCount = count;

    updateStatisticLabels(count);
    applyGraphValueRanges(count);
    ui.numberOfValuesValue->setText(QString::asprintf("%d", count));
    refreshGraphsAndTable();

    const int loggingControl = ui.loggingControlChoice->currentIndex();
    if (!m_samplesChanged && (loggingControl == LoggingByTime || loggingControl == LoggingBySamples))
        ui.arrayMeasurementProgressBar->setValue(loggingProgressPercent(count, m_session.targetSampleCount()));

    if (autoValueAxis || m_graphs->isZoomAutoScale(TimeAxis))
        m_graphs->resetZoomBases();
}

void VelmoraGUI::updateStatisticLabels(int count)
{
    bool measured[CHANNEL_TABLE_SIZE] = {};
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        measured[ch] = m_session.isMeasured(ch);

    if (count >= 1)
        m_statisticsDisplay.show(m_session.statistics(), measured, m_session.dataGeneration());
}

void VelmoraGUI::applyGraphValueRanges(int count)
{
    if (count <= 1)
        return;
    if (m_graphs->isZoomAutoScale(TemperatureAxis)) {
        bool shown[CHANNEL_TABLE_SIZE] = {};
        for (SENSOR_CHANNEL ch : ALL_CHANNELS)
            shown[ch] = m_setupPanel && m_setupPanel->isDisplayedChecked(ch);
        double lo = 0.0, hi = 0.0;
        m_session.statistics().temperatureRange(shown, &lo, &hi);
        // Without a measured sample on show there is no value range to narrow to.
        if (lo <= hi)
            m_graphs->applyNarrowAxisWindow(TemperatureAxis, lo, hi);
    }
    const ChannelStatistic &humidity = m_session.statistics().channel(CHANNEL_HUMIDITY);
    if (m_graphs->isZoomAutoScale(HumidityAxis) && humidity.hasMeasured())
        m_graphs->applyNarrowAxisWindow(HumidityAxis, humidity.minimum, humidity.maximum);
}

void VelmoraGUI::refreshGraphsAndTable()
{
    refreshValueTable();
    resetCurvePens();
    m_timeFormatCode = setTimeFormat();
    m_prevTimeFormatCode = m_timeFormatCode;
    setGraphDataAndReplot();
    // The format follows the growing time axis: replot once more when it moved on.
    m_timeFormatCode = setTimeFormat();
    if (m_timeFormatCode != m_prevTimeFormatCode) {
        setGraphDataAndReplot();
        m_prevTimeFormatCode = m_timeFormatCode;
    }
}

// --- clearing the logged measurement ---

void VelmoraGUI::clearAllMeasurements(bool full)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);

    m_samplesChanged = false;
    if (full)
        clearAktualMeasurements();

    m_session.clearData();
    m_fileDataShown = false;
    // Nothing is left that could be lost.
    m_unsavedData = false;

    signalNameChanged();
    resetValueTable();
    setGraphDataAndReplot();

    ui.timeStartLabel->setText(tr("Start of Measurement"));
    ui.timeStartValue->setText(QStringLiteral(" "));
    ui.timeDurationValue->setText(tr("0 s"));
    ui.samplesDurationValue->setText(QStringLiteral("0"));
    ui.arrayMeasurementProgressBar->setRange(0, 100);
    ui.arrayMeasurementProgressBar->setValue(0);
    ui.numberOfValuesValue->setText(QStringLiteral("0"));
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        clearMeasPropValues(static_cast<SENSOR_CHANNEL>(ch));

    m_fileStatusLabel.clear();
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        channelStatusField(static_cast<SENSOR_CHANNEL>(ch)).setText(QString());

    ui.actionSave_Data->setEnabled(false);
    updateLoggingTexts(ui.loggingControlChoice->currentIndex());

    QApplication::restoreOverrideCursor();
}

bool VelmoraGUI::askClearDataQuestion()
{
    return Prompt::warning(this, tr("Temperature Sensor Probe GUI - Clear Data Warning"),
                           tr("You may want to save measured data before clearing them.\n\n"
                              "Are you sure you want to clear all measurement data?"),
                           QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes) == QMessageBox::Yes;
}

void VelmoraGUI::clearAllMeasurementsTrue()
{
    if (ui.actionSave_Data->isEnabled() && m_unsavedData) {
        const bool clear = askClearDataQuestion();
        // The user has been warned once; a later clear goes ahead without asking.
        m_unsavedData = false;
        if (clear)
            clearAllMeasurements(false);
        return;
    }
    clearAllMeasurements(false);
}
