// Temperature unit of the main window: the change of unit converts every temperature
// the window keeps (logged data, offsets, measurement ranges, bar ranges and windows,
// live values), relabels the places that name the unit and refreshes the displays.
#include "app/VelmoraGUI.h"
#include "channels/SetupPanel.h"
#include "channels/TemperatureUnits.h"

#include <QApplication>
#include <QSignalBlocker>
#include <qwt_thermo.h>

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
    const int current = m_session.temperatureUnit();
    if (tempUnit != current)
        m_previousUnit = current;
    m_unitChangeInProgress = tempUnit != current;

    QApplication::setOverrideCursor(Qt::WaitCursor);

    if (m_setupPanel) {
        // The combo box follows without running this slot a second time.
        const QSignalBlocker blocker(m_setupPanel);
        m_setupPanel->setTemperatureUnitIndex(tempUnit);
    }

    if (m_unitChangeInProgress) {
        const int from = m_previousUnit;
        // The session converts what it keeps: logged data, live values, running sums
        // and offsets. The window converts what it shows: ranges, bars and windows.
        if (m_session.setTemperatureUnit(tempUnit)) {
            for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
                m_measRangeMin[ch] = TemperatureUnits::convertTemperature(m_measRangeMin[ch], from, tempUnit);
                m_measRangeMax[ch] = TemperatureUnits::convertTemperature(m_measRangeMax[ch], from, tempUnit);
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
            setOffset(ch, m_session.offset(ch));

            applyAnalogRange(ch);
            if (QwtThermo *thermo = gauge(ch))
                thermo->setValue(m_analogRangeMin[ch]);

            if (m_setupPanel) {
                m_setupPanel->setMeasRangeMinText(ch, m_measRangeMin[ch]);
                m_setupPanel->setMeasRangeMaxText(ch, m_measRangeMax[ch]);
            }
            renewRangeBoxes(ch);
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
