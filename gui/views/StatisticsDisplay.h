#pragma once

#include "measurement/ChannelStatistics.h"

class QLabel;

// The statistics rows of the results box: per channel a title and the labels of minimum,
// average, maximum and fluctuation. It writes a label only when its value changed since
// the last restart, so that a row reads steady while logging runs.
class StatisticsDisplay
{
public:
    struct Row {
        QLabel *title = nullptr;
        QLabel *field[STATISTIC_FIELD_COUNT] = {}; // in StatisticField order
    };

    void attach(SENSOR_CHANNEL channel, const Row &row);

    // From here on every label counts as unwritten; the fluctuation of each channel
    // marked in measured shows no value until the statistics give one.
    void restart(const bool measured[CHANNEL_TABLE_SIZE]);
    // The statistics of the channels marked in measured.
    void show(const LoggedStatistics &statistics, const bool measured[CHANNEL_TABLE_SIZE]);
    // The channel's four values show no value.
    void clear(SENSOR_CHANNEL channel);
    // The whole row, title included.
    void setEnabled(SENSOR_CHANNEL channel, bool enabled);

private:
    Row m_rows[CHANNEL_TABLE_SIZE];
    StatisticLabelCache m_written;
};
