#pragma once

#include "measurement/ChannelTypes.h"

#include <QColor>

class QwtLinearColorMap;
class QwtThermo;

// The bar gauges of the four channels: the range of each bar and its colour window (in
// the display unit; humidity in %), the bar's colour, and whether the channel's next
// value re-centres its range. The gauges themselves are the form's; each gets a colour
// map of its own, which it owns.
class Gauges
{
public:
    // Start values of ranges and windows: ChannelDefaults.
    Gauges();

    // Takes the form's gauge of a channel and gives it its colour map (blue).
    void attach(SENSOR_CHANNEL channel, QwtThermo *gauge);
    // The channel's gauge; null for any other number or before attach.
    QwtThermo *gauge(SENSOR_CHANNEL channel) const;

    double barMinimum(SENSOR_CHANNEL channel) const { return m_barMinimum[channel]; }
    double barMaximum(SENSOR_CHANNEL channel) const { return m_barMaximum[channel]; }
    double windowLow(SENSOR_CHANNEL channel) const { return m_windowLow[channel]; }
    double windowHigh(SENSOR_CHANNEL channel) const { return m_windowHigh[channel]; }

    // The bar's range, shown at once (the gauge chooses the scale division).
    void setBarRange(SENSOR_CHANNEL channel, double minimum, double maximum);
    void setBarMinimum(SENSOR_CHANNEL channel, double minimum);
    void setBarMaximum(SENSOR_CHANNEL channel, double maximum);
    // The colour window: below low blue, from low to high green, from high on red.
    void setWindow(SENSOR_CHANNEL channel, double low, double high);
    void setWindowLow(SENSOR_CHANNEL channel, double low);
    void setWindowHigh(SENSOR_CHANNEL channel, double high);

    // Ranges and windows of the three temperature channels into another unit (a change
    // between two valid units only).
    void convertBarRanges(int fromUnit, int toUnit);
    void convertWindows(int fromUnit, int toUnit);

    // The bar in this colour (blue for a cleared or unmeasured channel, say).
    void setColor(SENSOR_CHANNEL channel, const QColor &color);
    // The bar coloured by where value lies against the channel's window.
    void showStateColor(SENSOR_CHANNEL channel, double value);
    void setValue(SENSOR_CHANNEL channel, double value);

    // The channel's next value re-centres its bar range (GaugeRules::autoScaleRange).
    bool autoScalePending(SENSOR_CHANNEL channel) const { return m_autoScalePending[channel]; }
    void setAutoScalePending(SENSOR_CHANNEL channel, bool pending) { m_autoScalePending[channel] = pending; }

private:
    void applyBarRange(SENSOR_CHANNEL channel);

    QwtThermo *m_gauge[CHANNEL_TABLE_SIZE] = {};
    QwtLinearColorMap *m_colorMap[CHANNEL_TABLE_SIZE] = {};
    double m_barMinimum[CHANNEL_TABLE_SIZE] = {};
    double m_barMaximum[CHANNEL_TABLE_SIZE] = {};
    double m_windowLow[CHANNEL_TABLE_SIZE] = {};
    double m_windowHigh[CHANNEL_TABLE_SIZE] = {};
    bool m_autoScalePending[CHANNEL_TABLE_SIZE] = {false, true, true, true, true};
};
