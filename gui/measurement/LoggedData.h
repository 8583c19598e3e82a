#pragma once

#include "measurement/ChannelTypes.h"

#include <QPointF>
#include <QStringList>
#include <QVector>

// The logged samples of one channel: x = whole seconds since logging started, y = value
// in the display unit with offset (-273.15 for a channel that is not measured).
typedef QVector<QPointF> SampleSeries;

// The logged measurement: four series of equal length (index 1 … 4) and one remark per
// sample (the messages of the tick that formed it). Logging appends to it, a data file
// is read into a separate copy and taken over whole, the graphs and the table read it
// in place.
struct LoggedData {
    SampleSeries series[CHANNEL_TABLE_SIZE];
    QStringList remarks;

    int count() const { return series[CHANNEL_TEMPERATURE].size(); }
    bool isEmpty() const { return count() == 0; }
    void clear()
    {
        for (SampleSeries &s : series)
            s.clear();
        remarks.clear();
    }
    void swap(LoggedData &other) noexcept
    {
        for (int ch = 0; ch < CHANNEL_TABLE_SIZE; ++ch)
            series[ch].swap(other.series[ch]);
        remarks.swap(other.remarks);
    }
};
