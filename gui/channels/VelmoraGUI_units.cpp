// Temperature unit of the main window: the change of unit converts every temperature
// the window keeps (logged data, offsets, measurement ranges, bar ranges and windows,
// live values), relabels the places that name the unit and refreshes the displays.
#include "app/VelmoraGUI.h"
#include "channels/SetupPanel.h"
#include "channels/TemperatureUnits.h"

#include <QApplication>
#include <QSignalBlocker>
#include <qwt_thermo.h>

namespace {
double convertedValue(double value, int from, int to)
{
    // The "no value yet" marker is not a temperature, nor is the "not measured" one.
    return value == NO_VALUE_YET ? value : TemperatureUnits::convertLoggedTemperature(value, from, to);
}
} // namespace

void VelmoraGUI::convertAnalogRanges(int from, int to)
{
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
        m_analogRangeMin[ch] = TemperatureUnits::convertTemperature(m_analogRangeMin[ch], from, to);
        m_analogRangeMax[ch] = TemperatureUnits::convertTemperature(m_analogRangeMax[ch], from, to);
    }
}

void VelmoraGUI::convertAnalogLimits(int from, int to)
{
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
        m_analogRangeLow[ch] = TemperatureUnits::convertTemperature(m_analogRangeLow[ch], from, to);
        m_analogRangeHigh[ch] = TemperatureUnits::convertTemperature(m_analogRangeHigh[ch], from, to);
    }
}

void VelmoraGUI::analogRangesCelsiusToFahrenheit() { convertAnalogRanges(Celsius, Fahrenheit); }
void VelmoraGUI::analogRangesCelsiusToKelvin() { convertAnalogRanges(Celsius, Kelvin); }
void VelmoraGUI::analogRangesFahrenheitToCelsius() { convertAnalogRanges(Fahrenheit, Celsius); }
void VelmoraGUI::analogRangesFahrenheitToKelvin() { convertAnalogRanges(Fahrenheit, Kelvin); }
void VelmoraGUI::analogRangesKelvinToCelsius() { convertAnalogRanges(Kelvin, Celsius); }
void VelmoraGUI::analogRangesKelvinToFahrenheit() { convertAnalogRanges(Kelvin, Fahrenheit); }
void VelmoraGUI::analogLimitsCelsiusToFahrenheit() { convertAnalogLimits(Celsius, Fahrenheit); }
void VelmoraGUI::analogLimitsCelsiusToKelvin() { convertAnalogLimits(Celsius, Kelvin); }
void VelmoraGUI::analogLimitsFahrenheitToCelsius() { convertAnalogLimits(Fahrenheit, Celsius); }
void VelmoraGUI::analogLimitsFahrenheitToKelvin() { convertAnalogLimits(Fahrenheit, Kelvin); }
void VelmoraGUI::analogLimitsKelvinToCelsius() { convertAnalogLimits(Kelvin, Celsius); }
void VelmoraGUI::analogLimitsKelvinToFahrenheit() { convertAnalogLimits(Kelvin, Fahrenheit); }

void VelmoraGUI::temperatureUnitChanged(int tempUnit)
{
    // A local copy of the decision: the slots run below may not end the conversion.
    const bool converting = TemperatureUnits::isConversion(m_temperatureUnit, tempUnit);
    if (tempUnit != m_temperatureUnit)
        m_previousUnit = m_temperatureUnit;
    m_unitChangeInProgress = tempUnit != m_temperatureUnit;

    QApplication::setOverrideCursor(Qt::WaitCursor);

    m_temperatureUnit = tempUnit;
    if (m_setupPanel) {
        // The combo box follows without running this slot a second time.
        const QSignalBlocker blocker(m_setupPanel);
        m_setupPanel->setTemperatureUnitIndex(tempUnit);
    }

    if (m_unitChangeInProgress) {
        const int from = m_previousUnit;
        double offsets[CHANNEL_TABLE_SIZE] = {};
        for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS)
            offsets[ch] = m_setupPanel->getOffset(ch);
        const int n = getVecLength();

        if (converting) {
            for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
                offsets[ch] = TemperatureUnits::convertDifference(offsets[ch], from, tempUnit);
                QVector<QPointF> &series = m_loggedData.series[ch];
                for (int i = 0; i < n && i < series.size(); ++i)
                    series[i].setY(TemperatureUnits::convertLoggedTemperature(series[i].y(), from, tempUnit));
                m_measRangeMin[ch] = TemperatureUnits::convertTemperature(m_measRangeMin[ch], from, tempUnit);
                m_measRangeMax[ch] = TemperatureUnits::convertTemperature(m_measRangeMax[ch], from, tempUnit);
                // The live values follow, so that the labels and the next average agree.
                ChannelState &state = m_channels[ch];
                state.lastValue = convertedValue(state.lastValue, from, tempUnit);
                state.displayValue = convertedValue(state.displayValue, from, tempUnit);
                // The readings summed for the running interval's average, too: the next
                // sample must not mix units.
                state.averageSum =
                    TemperatureUnits::convertTemperatureSum(state.averageSum, m_ticksSinceSample, from, tempUnit);
            }
            m_measRangeUnit = tempUnit;
            convertAnalogRanges(from, tempUnit);
            convertAnalogLimits(from, tempUnit);
        }

        if (m_setupPanel)
            m_setupPanel->setUnitLabels(tempUnit);
        setZoomUnitLabels(tempUnit);

        for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
            // The converted data hold the converted offset; the box may hold less (its
            // limits and decimals), and the data follow the box.
            m_appliedOffset[ch] = offsets[ch];
            setOffset(ch, offsets[ch]);

            applyAnalogRange(ch);
            if (QwtThermo *thermo = gauge(ch))
                thermo->setValue(m_analogRangeMin[ch]);

            if (m_setupPanel) {
                m_setupPanel->setMeasRangeMinText(ch, m_measRangeMin[ch]);
                m_setupPanel->setMeasRangeMaxText(ch, m_measRangeMax[ch]);
            }
            renewRangeBoxes(ch);

            if (n > 0 && n <= m_loggedData.series[ch].size())
                m_channels[ch].displayValue = m_loggedData.series[ch][n - 1].y();
        }

        resetValueTable();
        if (TemperatureUnits::isUnit(tempUnit))
            setPlotAxisTitles(TemperatureUnits::axisTitle(tempUnit, tr("Temperature")), tr("rel. Humidity [%]"));
        recomputeStatistics();
    }

    m_unitChangeInProgress = false;
    signalNameChanged();
    QApplication::restoreOverrideCursor();
}
