// The gauges of the main window as the user sees them: the colour a bar is painted
// with, the bar ranges set in the settings dialog, the measurement ranges taken at
// connection, the centring on a channel's first value and the value-label font rule.
#include "WindowFixture.h"

#include "views/GaugeRules.h"

#include <QApplication>
#include <qwt_color_map.h>
#include <qwt_thermo.h>

#include <gtest/gtest.h>

namespace {

TEST(GaugesWindow, EveryBarIsBlueUntilItsChannelHasAValue)
{
    WindowFixture f;
    f.start();
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        EXPECT_EQ(f.barColour(ch), QColor(Qt::blue)) << ch;
        EXPECT_EQ(f.gauge(ch).borderWidth(), 0) << ch;
    }
}

// One reading per tick on TH1 against the window 10 … 30: the bar is blue below,
// green inside and red from the top of the window on, and it changes back as often as
// the reading does.
TEST(GaugesWindow, ABarIsPaintedByWhereItsValueLiesAgainstTheColourWindow)
{
    const struct {
        double reading;
        Qt::GlobalColor colour;
    } cases[] = {{20.0, Qt::green}, {9.99, Qt::blue},  {10.0, Qt::green}, {29.99, Qt::green},
                 {30.0, Qt::red},   {20.0, Qt::green}, {5.0, Qt::blue},   {45.0, Qt::red}};
    // Until the channel is found available its readings are not shown; the connection
    // reads the first of them.
    const int warmUp = 3;
    QVector<double> readings(warmUp, 15.0);
    for (const auto &c : cases)
        readings.append(c.reading);

    WindowFixture f;
    f.probes(SimProbeBuilder::revisionB(QStringLiteral("PAINT1")).constant(1, 21.0).values(3, readings, true));
    f.start();
    f.window().setAnalogRangeLowChanged_3(10.0);
    f.window().setAnalogRangeHighChanged_3(30.0);
    f.tick(warmUp - 1);
    ASSERT_DOUBLE_EQ(f.window().channelState(CHANNEL_EXT_TEMPERATURE_1).displayValue, 15.0);
    ASSERT_EQ(f.barColour(CHANNEL_EXT_TEMPERATURE_1), QColor(Qt::green));
    for (const auto &c : cases) {
        f.tick();
        ASSERT_DOUBLE_EQ(f.window().channelState(CHANNEL_EXT_TEMPERATURE_1).displayValue, c.reading);
        EXPECT_EQ(f.barColour(CHANNEL_EXT_TEMPERATURE_1), QColor(c.colour)) << c.reading;
    }
    // The colour replaces the previous one; the map does not grow with every reading.
    const auto *map = static_cast<const QwtLinearColorMap *>(f.gauge(CHANNEL_EXT_TEMPERATURE_1).colorMap());
    EXPECT_EQ(map->colorStops().size(), 2);

    // A channel the user stops measuring goes blue again; the others keep their colour.
    f.clickInPanel(QStringLiteral("sensMeasuredCheckBox_3"));
    ASSERT_FALSE(f.panel().isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_1));
    f.tick();
    EXPECT_EQ(f.barColour(CHANNEL_EXT_TEMPERATURE_1), QColor(Qt::blue));
    EXPECT_EQ(f.barColour(CHANNEL_TEMPERATURE), QColor(Qt::green));
}

TEST(GaugesWindow, ABarRangeSetInTheDialogBecomesTheScaleAndKeepsTheValue)
{
    WindowFixture f;
    f.start();
    QwtThermo &hygrometer = f.gauge(CHANNEL_HUMIDITY);
    const double humidityLow = hygrometer.lowerBound();
    const double humidityHigh = hygrometer.upperBound();
    QwtThermo &thermometer = f.gauge(CHANNEL_TEMPERATURE);
    thermometer.setValue(21.5);

    f.window().setAnalogRangeMinChanged_1(-10.0);
    f.window().setAnalogRangeMaxChanged_1(10.0);

    EXPECT_DOUBLE_EQ(thermometer.lowerBound(), -10.0);
    EXPECT_DOUBLE_EQ(thermometer.upperBound(), 10.0);
    EXPECT_DOUBLE_EQ(thermometer.value(), 21.5);
    EXPECT_DOUBLE_EQ(hygrometer.lowerBound(), humidityLow);
    EXPECT_DOUBLE_EQ(hygrometer.upperBound(), humidityHigh);
}

// At connection every bar takes the probe's measurement range and the dialog's range
// boxes follow, also where the new range is wider than the boxes' old limits; a bar
// without a value rests at the bottom; the colour windows stay as they were.
TEST(GaugesWindow, AConnectionTakesTheProbesMeasurementRangesAndEmptiesTheBars)
{
    const double ranges[][2] = {{0, 0}, {-40.0, 125.0}, {0.0, 100.0}, {-55.0, 150.0}, {-50.0, 250.0}};
    WindowFixture f;
    GuiSettings stored;
    stored.limitLow[CHANNEL_HUMIDITY] = 35.0;
    stored.limitHigh[CHANNEL_HUMIDITY] = 65.0;
    f.store(stored);
    SimProbeBuilder probe = SimProbeBuilder::revisionB(QStringLiteral("RANGE1"));
    // The internal channels have values, the external ones no thermistor.
    probe.constant(CHANNEL_TEMPERATURE, 20.0).constant(CHANNEL_HUMIDITY, 50.0);
    probe.absent(CHANNEL_EXT_TEMPERATURE_1).absent(CHANNEL_EXT_TEMPERATURE_2);
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        probe.range(ch, ranges[ch][0], ranges[ch][1]);
    f.probes(probe);
    f.start();
    ASSERT_NE(f.window().currentDevice().handle, HANDLE_NONE);

    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        SCOPED_TRACE(ch);
        const double minimum = ranges[ch][0];
        const double maximum = ranges[ch][1];
        EXPECT_DOUBLE_EQ(f.gauge(ch).lowerBound(), minimum);
        EXPECT_DOUBLE_EQ(f.gauge(ch).upperBound(), maximum);
        if (ch >= CHANNEL_EXT_TEMPERATURE_1) {
            EXPECT_DOUBLE_EQ(f.gauge(ch).value(), minimum);
        }
        EXPECT_DOUBLE_EQ(f.panel().getAnalogMin(ch), minimum);
        EXPECT_DOUBLE_EQ(f.panel().getAnalogMax(ch), maximum);
    }
    EXPECT_DOUBLE_EQ(f.panel().getAnalogLow(CHANNEL_HUMIDITY), 35.0);
    EXPECT_DOUBLE_EQ(f.panel().getAnalogHigh(CHANNEL_HUMIDITY), 65.0);
}

// The first value of each channel centres that channel's bar; later values leave it.
TEST(GaugesWindow, EachBarIsCentredOnItsOwnFirstValueOnly)
{
    WindowFixture f;
    f.probes(SimProbeBuilder::revisionB(QStringLiteral("CENTRE2"))
                 .constant(1, 22.0)
                 .values(2, {45.2, 45.2, 45.2, 45.2, 75.0}, true)
                 .absent(3)
                 .absent(4));
    f.start();
    f.tick(6);
    const GaugeRules::BarRange temperature = GaugeRules::autoScaleRange(22.0);
    const GaugeRules::BarRange humidity = GaugeRules::autoScaleRange(45.2);
    ASSERT_GE(f.window().channelState(CHANNEL_HUMIDITY).displayValue, 75.0);
    EXPECT_DOUBLE_EQ(f.gauge(CHANNEL_TEMPERATURE).lowerBound(), temperature.low);
    EXPECT_DOUBLE_EQ(f.gauge(CHANNEL_TEMPERATURE).upperBound(), temperature.high);
    EXPECT_DOUBLE_EQ(f.gauge(CHANNEL_HUMIDITY).lowerBound(), humidity.low);
    EXPECT_DOUBLE_EQ(f.gauge(CHANNEL_HUMIDITY).upperBound(), humidity.high);

    // Numbers that are no channel move no bar.
    f.window().autoScaleAnalog(static_cast<SENSOR_CHANNEL>(5), 123.4);
    f.window().autoScaleAnalog(static_cast<SENSOR_CHANNEL>(0), 123.4);
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        EXPECT_LT(f.gauge(ch).lowerBound(), 100.0) << ch;
}

class GaugesLabelFonts : public ::testing::Test
{
protected:
    GaugesLabelFonts() { f.start(); }

    void setLabelSizes(int pointSize)
    {
        for (QLabel *label : labels()) {
            QFont font = label->font();
            font.setPointSize(pointSize);
            label->setFont(font);
        }
    }
    void setMeasured(bool m1, bool m2, bool m3, bool m4)
    {
        const bool measured[] = {m1, m2, m3, m4};
        for (int i = 0; i < 4; ++i)
            f.panel().setMeasuredChecked(ALL_CHANNELS[i], measured[i]);
    }
    QList<QLabel *> labels()
    {
        return {f.ui().lcdNumber_1, f.ui().lcdNumber_2, f.ui().lcdNumber_3, f.ui().lcdNumber_4};
    }

    WindowFixture f;
};

TEST_F(GaugesLabelFonts, OtherDiagonalMeasuredKeepsTheFonts)
{
    setMeasured(false, true, true, false);
    setLabelSizes(55);
    f.window().setLcdNumbersSmall(CHANNEL_TEMPERATURE);
    f.window().setLcdNumbersSmall(CHANNEL_EXT_TEMPERATURE_2);
    for (QLabel *label : labels())
        EXPECT_EQ(label->font().pointSize(), 55);
}

TEST_F(GaugesLabelFonts, OtherwiseAllFourDropToTheDefaultFontAt40Points)
{
    const SENSOR_CHANNEL channels[] = {CHANNEL_TEMPERATURE, CHANNEL_HUMIDITY, static_cast<SENSOR_CHANNEL>(0)};
    for (SENSOR_CHANNEL ch : channels) {
        // Channel 1 with channel 3 off; channel 2 with channel 4 off; channel 0 whatever is measured.
        if (ch == static_cast<SENSOR_CHANNEL>(0))
            setMeasured(true, true, true, true);
        else
            setMeasured(true, true, false, false);
        setLabelSizes(55);
        f.window().setLcdNumbersSmall(ch);
        for (QLabel *label : labels()) {
            EXPECT_EQ(label->font().pointSize(), 40) << ch;
            EXPECT_EQ(label->font().family(), QApplication::font().family()) << ch;
        }
    }
}

} // namespace
