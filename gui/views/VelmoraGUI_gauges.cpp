// Gauges of the "Measurement" tab: bar colour by the channel's colour window, bar
// ranges, automatic placing of a bar range around a channel's first value, the reset
// to the probe's measurement ranges and the font rule of the value labels.
#include "app/VelmoraGUI.h"

#include "channels/SetupPanel.h"
#include "views/GaugeRules.h"

#include <QApplication>
#include <qwt_color_map.h>
#include <qwt_thermo.h>

namespace {

// The state colour is the map's stop at 0.0; in FixedColors mode it colours the whole
// bar below the top of the scale. The stop is replaced, never added: an added stop at
// 0.0 would sit beside the old one and the map would grow with every reading.
void setStateColorStop(QwtLinearColorMap *map, const QColor &color)
{
    map->setColorInterval(color, map->color2());
}

} // namespace

QwtThermo *VelmoraGUI::gauge(SENSOR_CHANNEL channel) const
{
    return isValidChannel(channel) ? m_channelWidgets[channel].gauge : nullptr;
}

void VelmoraGUI::createGaugeColorMaps()
{
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        auto *map = new QwtLinearColorMap(QwtColorMap::RGB);
        map->setMode(QwtLinearColorMap::FixedColors);
        setStateColorStop(map, Qt::blue);
        QwtThermo *thermo = gauge(static_cast<SENSOR_CHANNEL>(ch));
        thermo->setColorMap(map); // the gauge owns the map from here on
        thermo->setBorderWidth(0);
        m_gaugeColorMap[ch] = map;
    }
}

void VelmoraGUI::setGaugeColor(SENSOR_CHANNEL channel, const QColor &color)
{
    if (!isValidChannel(channel) || !m_gaugeColorMap[channel])
        return;
    setStateColorStop(m_gaugeColorMap[channel], color);
    gauge(channel)->update();
}

void VelmoraGUI::setGaugeStateColor(SENSOR_CHANNEL channel, double value)
{
    if (!isValidChannel(channel))
        return;
    setGaugeColor(channel, GaugeRules::stateColor(value, m_analogRangeLow[channel], m_analogRangeHigh[channel]));
}

void VelmoraGUI::applyAnalogRange(SENSOR_CHANNEL channel)
{
    QwtThermo *thermo = gauge(channel);
    if (!thermo)
        return;
    // Step size 0 lets the gauge choose the scale division.
    thermo->setScaleStepSize(0.0);
    thermo->setScale(m_analogRangeMin[channel], m_analogRangeMax[channel]);
}

void VelmoraGUI::autoScaleAnalog(SENSOR_CHANNEL channel, double value)
{
    if (!isValidChannel(channel))
        return;
    // The range moves as a whole: set one end at a time and the box of the first would
    // be clipped by the limits the other end still sets.
    const GaugeRules::BarRange range = GaugeRules::autoScaleRange(value);
    setBarRange(channel, range.low, range.high);
    m_gaugeAutoScalePending[channel] = false;
}

void VelmoraGUI::resetAnalogRangesToSensorRange()
{
    for (SENSOR_CHANNEL channel : ALL_CHANNELS) {
        const double minimum = m_measRangeMin[channel];
        const double maximum = m_measRangeMax[channel];
        m_analogRangeMin[channel] = minimum;
        m_analogRangeMax[channel] = maximum;
        applyAnalogRange(channel);
        gauge(channel)->setValue(minimum); // empty bar until the next live value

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
