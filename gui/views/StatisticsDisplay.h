#pragma once

#include "measurement/ChannelStatistics.h"

#include <optional>

class QLabel;

// The statistics rows of the results box: per channel a title and the labels of minimum,
// average, maximum and fluctuation. It writes a label only when its value changed since
// it was last written, so that a row reads steady while logging runs. Logged data of a
// new generation (a new logging, a loaded file, values rewritten in place) are written
// anew, every label of them.
class StatisticsDisplay
{
public:
    struct Row {
        QLabel *title = nullptr;
        QLabel *field[STATISTIC_FIELD_COUNT] = {}; // in StatisticField order
    };

    void attach(SENSOR_CHANNEL channel, const Row &row);

    // The statistics of the channels marked in measured, taken over the logged data of
    // the given generation. Another generation than last shown starts over: the
    // fluctuation of each channel marked in measured shows no value until the statistics
    // give one, and every label is written.
    void show(const LoggedStatistics &statistics, const bool measured[CHANNEL_TABLE_SIZE], quint64 generation);
    // The channel's four values show no value; the next show writes them again.
    void clear(SENSOR_CHANNEL channel);
    // The whole row, title included.
    void setEnabled(SENSOR_CHANNEL channel, bool enabled);

private:
    void restart(const bool measured[CHANNEL_TABLE_SIZE]);

    Row m_rows[CHANNEL_TABLE_SIZE];
    StatisticLabelCache m_written;
    std::optional<quint64> m_shownGeneration;
};
