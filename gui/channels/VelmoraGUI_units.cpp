// Temperature unit of the main window: the change of unit converts every temperature
// the window keeps (logged data, offsets, measurement ranges, bar ranges and windows,
// live values), relabels the places that name the unit and refreshes the displays.
#include "app/VelmoraGUI.h"
#include "channels/SetupPanel.h"
#include "channels/TemperatureUnits.h"

#include <QApplication>
#include <QSignalBlocker>
#include <qwt_thermo.h>

void VelmoraGUI::analogRangesCelsiusToFahrenheit() { m_gauges.convertBarRanges(Celsius, Fahrenheit); }
void VelmoraGUI::analogRangesCelsiusToKelvin() { m_gauges.convertBarRanges(Celsius, Kelvin); }
void VelmoraGUI::analogRangesFahrenheitToCelsius() { m_gauges.convertBarRanges(Fahrenheit, Celsius); }
void VelmoraGUI::analogRangesFahrenheitToKelvin() { m_gauges.convertBarRanges(Fahrenheit, Kelvin); }
void VelmoraGUI::analogRangesKelvinToCelsius() { m_gauges.convertBarRanges(Kelvin, Celsius); }
void VelmoraGUI::analogRangesKelvinToFahrenheit() { m_gauges.convertBarRanges(Kelvin, Fahrenheit); }
void VelmoraGUI::analogLimitsCelsiusToFahrenheit() { m_gauges.convertWindows(Celsius, Fahrenheit); }
void VelmoraGUI::analogLimitsCelsiusToKelvin() { m_gauges.convertWindows(Celsius, Kelvin); }
void VelmoraGUI::analogLimitsFahrenheitToCelsius() { m_gauges.convertWindows(Fahrenheit, Celsius); }
void VelmoraGUI::analogLimitsFahrenheitToKelvin() { m_gauges.convertWindows(Fahrenheit, Kelvin); }
void VelmoraGUI::analogLimitsKelvinToCelsius() { m_gauges.convertWindows(Kelvin, Celsius); }
void VelmoraGUI::analogLimitsKelvinToFahrenheit() { m_gauges.convertWindows(Kelvin, Fahrenheit); }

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
            m_gauges.convertBarRanges(from, tempUnit);
            m_gauges.convertWindows(from, tempUnit);
        }

        if (m_setupPanel)
            m_setupPanel->setUnitLabels(tempUnit);
        m_graphs->setZoomUnitLabels(tempUnit);

        for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
            // The converted data hold the converted offset; the box may hold less (its
            // limits and decimals), and the data follow the box.
            setOffset(ch, m_session.offset(ch));

            m_gauges.setValue(ch, m_gauges.barMinimum(ch));

            if (m_setupPanel) {
                m_setupPanel->setMeasRangeMinText(ch, m_measRangeMin[ch]);
                m_setupPanel->setMeasRangeMaxText(ch, m_measRangeMax[ch]);
            }
            renewRangeBoxes(ch);
        }

        resetValueTable();
        if (TemperatureUnits::isUnit(tempUnit))
            m_graphs->setPlotAxisTitles(TemperatureUnits::axisTitle(tempUnit, tr("Temperature")), tr("rel. Humidity [%]"));
        // Converted logged data are shown with their statistics anew.
        displayDataLog();
    }

    m_unitChangeInProgress = false;
    signalNameChanged();
    QApplication::restoreOverrideCursor();
}
