// The window's gauge operations: automatic placing of a bar range around a channel's
// first value, the reset to the probe's measurement ranges and the font rule of the
// value labels. The gauges' own state is in views/Gauges.
#include "app/VelmoraGUI.h"

#include "channels/SetupPanel.h"
#include "views/GaugeRules.h"

#include <QApplication>

void VelmoraGUI::autoScaleAnalog(SENSOR_CHANNEL channel, double value)
{
    if (!isValidChannel(channel))
        return;
    // The range moves as a whole: set one end at a time and the box of the first would
    // be clipped by the limits the other end still sets.
    const GaugeRules::BarRange range = GaugeRules::autoScaleRange(value);
    setBarRange(channel, range.low, range.high);
    m_gauges.setAutoScalePending(channel, false);
}

void VelmoraGUI::resetAnalogRangesToSensorRange()
{
    for (SENSOR_CHANNEL channel : ALL_CHANNELS) {
        const double minimum = m_measRangeMin[channel];
        const double maximum = m_measRangeMax[channel];
        m_gauges.setBarRange(channel, minimum, maximum);
        m_gauges.setValue(channel, minimum); // empty bar until the next live value

        if (m_setupPanel) {
            // Limits first: a value set into the old, narrower limits would be clipped.
            // The panel's setters block the boxes' signals, so no bar range slot runs.
            m_setupPanel->setAnalogMinLimits(channel, minimum, maximum);
            m_setupPanel->setAnalogMaxLimits(channel, minimum, maximum);
            m_setupPanel->setAnalogMin(channel, minimum);
            m_setupPanel->setAnalogMax(channel, maximum);
        }
    }
}

void VelmoraGUI::setLcdNumbersSmall(SENSOR_CHANNEL channel)
{
    bool measured[CHANNEL_TABLE_SIZE] = {false, false, false, false, false};
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        measured[ch] = m_session.isMeasured(static_cast<SENSOR_CHANNEL>(ch));
    if (GaugeRules::labelFontsStay(channel, measured))
        return;

    // fitLiveDisplay() refits the labels from this size on.
    QFont font = QApplication::font();
    font.setPointSize(GaugeRules::kSmallLabelPointSize);
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        m_channelWidgets[ch].value->setFont(font);
    ui.tab_measurement->repaint();
}
