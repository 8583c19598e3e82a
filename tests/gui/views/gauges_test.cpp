// The gauges unit on its own: bar ranges and colour windows of real gauges, their colour
// by the window, and the conversion of temperature ranges between units.
#include "views/Gauges.h"

#include "channels/ChannelDefaults.h"

#include <qwt_color_map.h>
#include <qwt_thermo.h>

#include <gtest/gtest.h>

#include <memory>

namespace gauges_test {

class GaugesUnit : public ::testing::Test
{
protected:
    GaugesUnit()
    {
        for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
            thermo[ch] = std::make_unique<QwtThermo>();
            gauges.attach(ch, thermo[ch].get());
        }
    }
    // The colour of the bar's lower part (the state colour).
    QColor barColour(SENSOR_CHANNEL ch) const
    {
        const QwtInterval scale(thermo[ch]->lowerBound(), thermo[ch]->upperBound());
        return QColor::fromRgb(thermo[ch]->colorMap()->rgb(scale, (scale.minValue() + scale.maxValue()) / 2.0));
    }

    std::unique_ptr<QwtThermo> thermo[CHANNEL_TABLE_SIZE];
    Gauges gauges;
};

TEST_F(GaugesUnit, StartsFromTheDefaultsWithBlueBarsAndPendingAutoScale)
{
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        EXPECT_EQ(gauges.gauge(ch), thermo[ch].get());
        EXPECT_DOUBLE_EQ(gauges.barMinimum(ch), ChannelDefaults::kBarMinimum[ch]);
        EXPECT_DOUBLE_EQ(gauges.windowHigh(ch), ChannelDefaults::kWindowHigh[ch]);
        EXPECT_EQ(barColour(ch), QColor(Qt::blue));
        EXPECT_TRUE(gauges.autoScalePending(ch));
    }
    EXPECT_EQ(gauges.gauge(static_cast<SENSOR_CHANNEL>(0)), nullptr);
    EXPECT_EQ(gauges.gauge(static_cast<SENSOR_CHANNEL>(5)), nullptr);
}

TEST_F(GaugesUnit, ABarRangeIsShownAtOnceEndByEndOrWhole)
{
    gauges.setBarRange(CHANNEL_HUMIDITY, 20.0, 80.0);
    EXPECT_DOUBLE_EQ(thermo[CHANNEL_HUMIDITY]->lowerBound(), 20.0);
    EXPECT_DOUBLE_EQ(thermo[CHANNEL_HUMIDITY]->upperBound(), 80.0);
    gauges.setBarMaximum(CHANNEL_HUMIDITY, 90.0);
    gauges.setBarMinimum(CHANNEL_HUMIDITY, 10.0);
    EXPECT_DOUBLE_EQ(thermo[CHANNEL_HUMIDITY]->lowerBound(), 10.0);
    EXPECT_DOUBLE_EQ(thermo[CHANNEL_HUMIDITY]->upperBound(), 90.0);
    // Another channel's gauge is left alone; a number that is no channel changes nothing.
    EXPECT_DOUBLE_EQ(gauges.barMinimum(CHANNEL_TEMPERATURE), ChannelDefaults::kBarMinimum[CHANNEL_TEMPERATURE]);
    gauges.setBarRange(static_cast<SENSOR_CHANNEL>(7), 1.0, 2.0);
    gauges.setColor(static_cast<SENSOR_CHANNEL>(0), Qt::red);
}

TEST_F(GaugesUnit, TheBarColourFollowsTheWindowAcrossItsRange)
{
    gauges.setWindow(CHANNEL_TEMPERATURE, 18.0, 24.0);
    const struct {
        double value;
        Qt::GlobalColor colour;
    } cases[] = {{-40.0, Qt::blue}, {17.99, Qt::blue}, {18.0, Qt::green}, {21.0, Qt::green},
                 {23.99, Qt::green}, {24.0, Qt::red},  {125.0, Qt::red}};
    for (const auto &c : cases) {
        gauges.showStateColor(CHANNEL_TEMPERATURE, c.value);
        EXPECT_EQ(barColour(CHANNEL_TEMPERATURE), QColor(c.colour)) << c.value;
    }
}

// A colour replaces the one before: the map keeps its two stops however often it changes.
TEST_F(GaugesUnit, ColouringOftenKeepsTheColourMapAtTwoStops)
{
    auto *map = static_cast<const QwtLinearColorMap *>(thermo[CHANNEL_HUMIDITY]->colorMap());
    for (int i = 0; i < 1000; ++i)
        gauges.showStateColor(CHANNEL_HUMIDITY, i % 100);
    EXPECT_EQ(map->colorStops().size(), 2);
}

TEST_F(GaugesUnit, TemperatureRangesAndWindowsConvertHumidityStays)
{
    gauges.setBarRange(CHANNEL_TEMPERATURE, -20.0, 40.0);
    gauges.setWindow(CHANNEL_EXT_TEMPERATURE_1, 0.0, 100.0);
    gauges.setBarRange(CHANNEL_HUMIDITY, 10.0, 90.0);

    gauges.convertBarRanges(Celsius, Fahrenheit);
    gauges.convertWindows(Celsius, Fahrenheit);
    EXPECT_NEAR(gauges.barMinimum(CHANNEL_TEMPERATURE), -4.0, 1e-9);
    EXPECT_NEAR(thermo[CHANNEL_TEMPERATURE]->upperBound(), 104.0, 1e-9);
    EXPECT_NEAR(gauges.windowHigh(CHANNEL_EXT_TEMPERATURE_1), 212.0, 1e-9);
    EXPECT_DOUBLE_EQ(gauges.barMinimum(CHANNEL_HUMIDITY), 10.0);

    gauges.convertBarRanges(Fahrenheit, Kelvin);
    gauges.convertWindows(Fahrenheit, Kelvin);
    EXPECT_NEAR(gauges.barMaximum(CHANNEL_TEMPERATURE), 313.15, 1e-9);
    EXPECT_NEAR(gauges.windowLow(CHANNEL_EXT_TEMPERATURE_1), 273.15, 1e-9);

    gauges.convertBarRanges(Kelvin, Celsius);
    gauges.convertWindows(Kelvin, Celsius);
    EXPECT_NEAR(gauges.barMinimum(CHANNEL_TEMPERATURE), -20.0, 1e-9);
    EXPECT_NEAR(gauges.windowHigh(CHANNEL_EXT_TEMPERATURE_1), 100.0, 1e-9);
    EXPECT_DOUBLE_EQ(gauges.barMaximum(CHANNEL_HUMIDITY), 90.0);
}

} // namespace gauges_test
