#include "views/Gauges.h"

#include "channels/ChannelDefaults.h"
#include "channels/TemperatureUnits.h"
#include "views/GaugeRules.h"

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

Gauges::Gauges()
{
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        m_barMinimum[ch] = ChannelDefaults::kBarMinimum[ch];
        m_barMaximum[ch] = ChannelDefaults::kBarMaximum[ch];
        m_windowLow[ch] = ChannelDefaults::kWindowLow[ch];
        m_windowHigh[ch] = ChannelDefaults::kWindowHigh[ch];
    }
}

void Gauges::attach(SENSOR_CHANNEL channel, QwtThermo *gauge)
{
    if (!isValidChannel(channel) || !gauge)
        return;
    auto *map = new QwtLinearColorMap(QwtColorMap::RGB);
    map->setMode(QwtLinearColorMap::FixedColors);
    setStateColorStop(map, Qt::blue);
    gauge->setColorMap(map); // the gauge owns the map from here on
    gauge->setBorderWidth(0);
    m_gauge[channel] = gauge;
    m_colorMap[channel] = map;
}

QwtThermo *Gauges::gauge(SENSOR_CHANNEL channel) const
{
    return isValidChannel(channel) ? m_gauge[channel] : nullptr;
}

void Gauges::setBarRange(SENSOR_CHANNEL channel, double minimum, double maximum)
{
    if (!isValidChannel(channel))
        return;
    m_barMinimum[channel] = minimum;
    m_barMaximum[channel] = maximum;
    applyBarRange(channel);
}

void Gauges::setBarMinimum(SENSOR_CHANNEL channel, double minimum)
{
    if (isValidChannel(channel))
        setBarRange(channel, minimum, m_barMaximum[channel]);
}

void Gauges::setBarMaximum(SENSOR_CHANNEL channel, double maximum)
{
    if (isValidChannel(channel))
        setBarRange(channel, m_barMinimum[channel], maximum);
}

void Gauges::setWindow(SENSOR_CHANNEL channel, double low, double high)
{
    if (!isValidChannel(channel))
        return;
    m_windowLow[channel] = low;
    m_windowHigh[channel] = high;
}

void Gauges::setWindowLow(SENSOR_CHANNEL channel, double low)
{
    if (isValidChannel(channel))
        m_windowLow[channel] = low;
}

void Gauges::setWindowHigh(SENSOR_CHANNEL channel, double high)
{
    if (isValidChannel(channel))
        m_windowHigh[channel] = high;
}

void Gauges::convertBarRanges(int fromUnit, int toUnit)
{
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
        m_barMinimum[ch] = TemperatureUnits::convertTemperature(m_barMinimum[ch], fromUnit, toUnit);
        m_barMaximum[ch] = TemperatureUnits::convertTemperature(m_barMaximum[ch], fromUnit, toUnit);
        applyBarRange(ch);
    }
}

void Gauges::convertWindows(int fromUnit, int toUnit)
{
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
        m_windowLow[ch] = TemperatureUnits::convertTemperature(m_windowLow[ch], fromUnit, toUnit);
        m_windowHigh[ch] = TemperatureUnits::convertTemperature(m_windowHigh[ch], fromUnit, toUnit);
    }
}

void Gauges::setColor(SENSOR_CHANNEL channel, const QColor &color)
{
    if (!isValidChannel(channel) || !m_colorMap[channel])
        return;
    setStateColorStop(m_colorMap[channel], color);
    m_gauge[channel]->update();
}

void Gauges::showStateColor(SENSOR_CHANNEL channel, double value)
{
    if (isValidChannel(channel))
        setColor(channel, GaugeRules::stateColor(value, m_windowLow[channel], m_windowHigh[channel]));
}

void Gauges::setValue(SENSOR_CHANNEL channel, double value)
{
    if (QwtThermo *thermo = gauge(channel))
        thermo->setValue(value);
}

void Gauges::applyBarRange(SENSOR_CHANNEL channel)
{
    QwtThermo *thermo = gauge(channel);
    if (!thermo)
        return;
    // Step size 0 lets the gauge choose the scale division.
    thermo->setScaleStepSize(0.0);
    thermo->setScale(m_barMinimum[channel], m_barMaximum[channel]);
}
