#include "views/StatisticsDisplay.h"

#include <QLabel>

void StatisticsDisplay::attach(SENSOR_CHANNEL channel, const Row &row)
{
    if (isValidChannel(channel))
        m_rows[channel] = row;
}

void StatisticsDisplay::restart(const bool measured[CHANNEL_TABLE_SIZE])
{
    m_written.reset();
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        if (measured[ch] && m_rows[ch].field[StatisticFluctuation])
            m_rows[ch].field[StatisticFluctuation]->setText(QString::fromLatin1(NO_STATISTIC_TEXT));
    }
}

void StatisticsDisplay::show(const LoggedStatistics &statistics, const bool measured[CHANNEL_TABLE_SIZE],
                             quint64 generation)
{
    if (m_shownGeneration != generation) {
        restart(measured);
        m_shownGeneration = generation;
    }
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        if (!measured[ch])
            continue;
        for (int field = 0; field < STATISTIC_FIELD_COUNT; ++field) {
            QLabel *label = m_rows[ch].field[field];
            if (!label)
                continue;
            if (const std::optional<QString> text =
                    m_written.changedLabelText(statistics, ch, static_cast<StatisticField>(field)))
                label->setText(*text);
        }
    }
}

void StatisticsDisplay::clear(SENSOR_CHANNEL channel)
{
    if (!isValidChannel(channel))
        return;
    for (QLabel *label : m_rows[channel].field) {
        if (label)
            label->setText(QString::fromLatin1(NO_STATISTIC_TEXT));
    }
    m_written.forget(channel);
}

void StatisticsDisplay::setEnabled(SENSOR_CHANNEL channel, bool enabled)
{
    if (!isValidChannel(channel))
        return;
    if (m_rows[channel].title)
        m_rows[channel].title->setEnabled(enabled);
    for (QLabel *label : m_rows[channel].field) {
        if (label)
            label->setEnabled(enabled);
    }
}
