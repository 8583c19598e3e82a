// Units, offsets, the reference and the gauges' ranges against each other: what a
// change of one leaves in the others.
#include "UserInput.h"
#include "SetupPanelInput.h"
#include "WindowFixture.h"

#include "channels/TemperatureUnits.h"
#include "views/GaugeRules.h"

#include <qwt_thermo.h>

#include <QComboBox>
#include <QDoubleSpinBox>

#include <gtest/gtest.h>

namespace {

void chooseUnit(WindowFixture &f, int unit)
{
    f.chooseUnit(unit);
    ASSERT_EQ(f.window().temperatureUnit(), unit);
}

TEST(UnitOffsetWindow, AGaugeReCentresOnTheValueInTheDisplayUnit)
{
    for (int unit : {Celsius, Fahrenheit, Kelvin}) {
        SCOPED_TRACE(unit);
        WindowFixture f;
        GuiSettings stored;
        stored.temperatureUnit = unit;
        f.store(stored);
        f.probes(SimProbeBuilder::revisionB(QStringLiteral("CENTRE1")).constant(1, 22.0));
        f.start();
        f.tick(3);
        const double shown = TemperatureUnits::convertTemperature(22.0, Celsius, unit);
        const GaugeRules::BarRange expected = GaugeRules::autoScaleRange(shown);
        EXPECT_DOUBLE_EQ(f.gauge(CHANNEL_TEMPERATURE).lowerBound(), expected.low);
        EXPECT_DOUBLE_EQ(f.gauge(CHANNEL_TEMPERATURE).upperBound(), expected.high);
        EXPECT_DOUBLE_EQ(f.panel().getAnalogMin(CHANNEL_TEMPERATURE), expected.low);
        EXPECT_DOUBLE_EQ(f.panel().getAnalogMax(CHANNEL_TEMPERATURE), expected.high);
    }
}

TEST(UnitOffsetWindow, ARangeMovedAboveItsOldOneIsShownWhole)
{
    WindowFixture f;
    f.start();
    const SENSOR_CHANNEL ch = CHANNEL_EXT_TEMPERATURE_1;
    f.window().setAnalogRangeMinChanged_3(0.0);
    f.window().setAnalogRangeMaxChanged_3(19.0);
    f.window().autoScaleAnalog(ch, 45.0);
    const GaugeRules::BarRange expected = GaugeRules::autoScaleRange(45.0);
    ASSERT_GT(expected.low, 19.0);
    EXPECT_DOUBLE_EQ(f.panel().getAnalogMin(ch), expected.low);
    EXPECT_DOUBLE_EQ(f.panel().getAnalogMax(ch), expected.high);
    EXPECT_DOUBLE_EQ(f.gauge(ch).lowerBound(), expected.low);
}

// Statistics of data logged before the change, with logging stopped.
TEST(UnitOffsetWindow, StatisticsFollowAUnitOrOffsetChange)
{
    WindowFixture f;
    f.probes(SimProbeBuilder::revisionB(QStringLiteral("STAT1")).values(1, {10.0, 20.0, 30.0}, true));
    f.start();
    UserInput::clickTo(f.ui().enableAveragingCheckBox, false);
    f.startLogging();
    f.tick(2);
    f.stopLogging();
    ASSERT_EQ(f.window().session().data().series[CHANNEL_TEMPERATURE].size(), 3);
    const double minimum = f.ui().minMeasTempValue->text().toDouble();
    const double maximum = f.ui().maxMeasTempValue->text().toDouble();
    const double fluctuation = f.ui().fluctMeasTempValue->text().toDouble();
    ASSERT_LT(minimum, maximum);

    chooseUnit(f, Fahrenheit);
    EXPECT_NEAR(f.ui().minMeasTempValue->text().toDouble(), minimum * 1.8 + 32.0, 0.011);
    EXPECT_NEAR(f.ui().maxMeasTempValue->text().toDouble(), maximum * 1.8 + 32.0, 0.011);
    EXPECT_NEAR(f.ui().fluctMeasTempValue->text().toDouble(), fluctuation * 1.8, 0.011);

    chooseUnit(f, Kelvin);
    EXPECT_NEAR(f.ui().minMeasTempValue->text().toDouble(), minimum + 273.15, 0.011);
    EXPECT_NEAR(f.ui().fluctMeasTempValue->text().toDouble(), fluctuation, 0.011);

    f.window().setSensOffsetChanged_1(2.0);
    EXPECT_NEAR(f.ui().minMeasTempValue->text().toDouble(), minimum + 273.15 + 2.0, 0.011);
    EXPECT_NEAR(f.ui().fluctMeasTempValue->text().toDouble(), fluctuation, 0.011);
}

TEST(UnitOffsetWindow, TheReferenceSkipsChannelsWithoutAValue)
{
    WindowFixture f;
    GuiSettings stored;
    stored.measured[CHANNEL_EXT_TEMPERATURE_1] = true;
    stored.measured[CHANNEL_EXT_TEMPERATURE_2] = true;
    f.store(stored);
    f.probes(SimProbeBuilder::revisionB(QStringLiteral("REF1")).constant(1, 20.0).constant(3, 21.0).absent(4));
    f.start();
    f.tick(4);
    ASSERT_FALSE(hasValue(f.window().channelState(CHANNEL_EXT_TEMPERATURE_2).lastValue));
    // A checked box without a value (the sensor's marker) must not be taken as one.
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_2, true);

    f.window().setSensEqualizedChecked_1(true);
    EXPECT_NEAR(f.panel().getOffset(CHANNEL_EXT_TEMPERATURE_1), -1.0, 1e-9);
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_EXT_TEMPERATURE_2), 0.0);

    // Nor does a reference without a value shift anybody.
    f.window().setSensEqualizedChecked_4(true);
    EXPECT_NEAR(f.panel().getOffset(CHANNEL_EXT_TEMPERATURE_1), -1.0, 1e-9);
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_TEMPERATURE), 0.0);
}

TEST(UnitOffsetWindow, AnOffsetBeyondItsBoxAfterAUnitChangeIsHeldAsTheBoxHoldsIt)
{
    WindowFixture f;
    f.start();
    f.window().setSensOffsetChanged_1(400.0);
    chooseUnit(f, Fahrenheit); // 720 °F of offset; the box stops at 500
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_TEMPERATURE), 500.0);
    EXPECT_DOUBLE_EQ(f.window().session().offset(CHANNEL_TEMPERATURE), 500.0);
}

} // namespace
