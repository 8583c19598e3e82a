// The statistics rows on their own: which labels are written, and when.
#include "views/StatisticsDisplay.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace statistics_display_test {

class StatisticsRows : public ::testing::Test
{
protected:
    StatisticsRows()
    {
        for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
            StatisticsDisplay::Row row;
            row.title = label(ch, 4);
            for (int f = 0; f < STATISTIC_FIELD_COUNT; ++f)
                row.field[f] = label(ch, f);
            display.attach(ch, row);
        }
    }
    QLabel *label(SENSOR_CHANNEL ch, int field)
    {
        labels[ch][field] = std::make_unique<QLabel>(QStringLiteral("untouched"));
        return labels[ch][field].get();
    }
    QString text(SENSOR_CHANNEL ch, StatisticField field) const { return labels[ch][field]->text(); }
    // Logs samples (x = index) on every channel; the humidity channel gets 40 + 2·t.
    void log(std::initializer_list<double> temperatures)
    {
        for (double t : temperatures) {
            const int x = data.count();
            for (SENSOR_CHANNEL ch : ALL_CHANNELS)
                data.series[ch].append(QPointF(x, ch == CHANNEL_HUMIDITY ? 40.0 + 2.0 * t : t));
        }
        if (statistics.nextIndex() == 0)
            statistics.restart(data.series);
        statistics.extend(data.series, data.count());
    }

    std::unique_ptr<QLabel> labels[CHANNEL_TABLE_SIZE][STATISTIC_FIELD_COUNT + 1];
    StatisticsDisplay display;
    LoggedData data;
    LoggedStatistics statistics;
    const bool measured[CHANNEL_TABLE_SIZE] = {false, true, true, false, false};
};

TEST_F(StatisticsRows, MeasuredChannelsShowTheirStatisticsOthersAreLeftAlone)
{
    log({20.0, 22.0, 21.0});
    display.show(statistics, measured, 1);
    EXPECT_EQ(text(CHANNEL_TEMPERATURE, StatisticMinimum), QStringLiteral("20.00"));
    EXPECT_EQ(text(CHANNEL_TEMPERATURE, StatisticAverage), QStringLiteral("21.00"));
    EXPECT_EQ(text(CHANNEL_TEMPERATURE, StatisticMaximum), QStringLiteral("22.00"));
    EXPECT_EQ(text(CHANNEL_HUMIDITY, StatisticFluctuation), QStringLiteral("4.00"));
    EXPECT_EQ(text(CHANNEL_EXT_TEMPERATURE_1, StatisticAverage), QStringLiteral("untouched"));
}

TEST_F(StatisticsRows, OnlyChangedValuesAreWrittenUntilANewGeneration)
{
    // Generation 0 is as new as any other to a display that has shown nothing yet.
    log({20.0, 22.0});
    display.show(statistics, measured, 0);
    EXPECT_EQ(text(CHANNEL_TEMPERATURE, StatisticMinimum), QStringLiteral("20.00"));
    labels[CHANNEL_TEMPERATURE][StatisticMaximum]->setText(QStringLiteral("kept"));
    labels[CHANNEL_TEMPERATURE][StatisticAverage]->setText(QStringLiteral("kept"));

    log({21.0}); // the average stays 21, the maximum 22
    display.show(statistics, measured, 0);
    EXPECT_EQ(text(CHANNEL_TEMPERATURE, StatisticMaximum), QStringLiteral("kept"));
    EXPECT_EQ(text(CHANNEL_TEMPERATURE, StatisticAverage), QStringLiteral("kept"));

    log({30.0});
    display.show(statistics, measured, 0);
    EXPECT_EQ(text(CHANNEL_TEMPERATURE, StatisticMaximum), QStringLiteral("30.00"));
    EXPECT_EQ(text(CHANNEL_TEMPERATURE, StatisticAverage), QStringLiteral("23.25"));

    // Data of a new generation with the same values: every label is written again, the
    // channels not measured stay as they are.
    labels[CHANNEL_TEMPERATURE][StatisticMinimum]->setText(QStringLiteral("stale"));
    labels[CHANNEL_HUMIDITY][StatisticFluctuation]->setText(QStringLiteral("stale"));
    display.show(statistics, measured, 1);
    EXPECT_EQ(text(CHANNEL_TEMPERATURE, StatisticMinimum), QStringLiteral("20.00"));
    EXPECT_EQ(text(CHANNEL_HUMIDITY, StatisticFluctuation), QStringLiteral("20.00"));
    EXPECT_EQ(text(CHANNEL_EXT_TEMPERATURE_1, StatisticFluctuation), QStringLiteral("untouched"));

    // The same generation again writes nothing that did not change.
    labels[CHANNEL_TEMPERATURE][StatisticMinimum]->setText(QStringLiteral("kept"));
    display.show(statistics, measured, 1);
    EXPECT_EQ(text(CHANNEL_TEMPERATURE, StatisticMinimum), QStringLiteral("kept"));
}

TEST_F(StatisticsRows, ClearingAndDisablingARow)
{
    log({20.0});
    display.show(statistics, measured, 1);
    display.clear(CHANNEL_TEMPERATURE);
    for (int f = 0; f < STATISTIC_FIELD_COUNT; ++f)
        EXPECT_EQ(text(CHANNEL_TEMPERATURE, static_cast<StatisticField>(f)), QStringLiteral("-.--"));
    EXPECT_EQ(labels[CHANNEL_TEMPERATURE][STATISTIC_FIELD_COUNT]->text(), QStringLiteral("untouched"));
    // A cleared row shows its values again at the next show, unchanged as they are.
    display.show(statistics, measured, 1);
    EXPECT_EQ(text(CHANNEL_TEMPERATURE, StatisticMinimum), QStringLiteral("20.00"));
    EXPECT_EQ(text(CHANNEL_TEMPERATURE, StatisticFluctuation), QStringLiteral("0.00"));

    display.setEnabled(CHANNEL_HUMIDITY, false);
    for (const auto &l : labels[CHANNEL_HUMIDITY])
        EXPECT_FALSE(l->isEnabled());
    EXPECT_TRUE(labels[CHANNEL_TEMPERATURE][0]->isEnabled());
    // A number that is no channel changes nothing.
    display.clear(static_cast<SENSOR_CHANNEL>(6));
    display.setEnabled(static_cast<SENSOR_CHANNEL>(0), false);
}

} // namespace statistics_display_test
