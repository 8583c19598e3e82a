// Temperature units: the conversion arithmetic, and the unit change of the main window
// with its conversions of logged data, offsets and ranges, relabelling and refresh.
#include "WindowFixture.h"

#include <QDoubleSpinBox>
#include <QLabel>

#include "channels/TemperatureUnits.h"

#include <qwt_thermo.h>

#include <gtest/gtest.h>

namespace {

struct ConversionCase {
    int from;
    int to;
    double value;
    double expected;
};

TEST(TemperatureUnitsTest, ConvertsAbsoluteTemperaturesBetweenEveryPair)
{
    const ConversionCase cases[] = {
        {Celsius, Fahrenheit, 0.0, 32.0},       {Celsius, Fahrenheit, 100.0, 212.0},
        {Celsius, Kelvin, 0.0, 273.15},         {Celsius, Kelvin, -273.15, 0.0},
        {Fahrenheit, Celsius, 212.0, 100.0},    {Fahrenheit, Celsius, -40.0, -40.0},
        {Fahrenheit, Kelvin, 32.0, 273.15},     {Fahrenheit, Kelvin, -459.67, 0.0},
        {Kelvin, Celsius, 0.0, -273.15},        {Kelvin, Fahrenheit, 273.15, 32.0},
        {Kelvin, Fahrenheit, 373.15, 212.0},    {Celsius, Celsius, 21.5, 21.5},
        {-1, Celsius, 21.5, 21.5},              {Celsius, 3, 21.5, 21.5},
    };
    for (const ConversionCase &c : cases) {
        EXPECT_NEAR(TemperatureUnits::convertTemperature(c.value, c.from, c.to), c.expected, 1e-9)
            << c.from << " -> " << c.to << " of " << c.value;
    }
}

TEST(TemperatureUnitsTest, ConvertsDifferencesWithoutTheZeroShift)
{
    const ConversionCase cases[] = {
        {Celsius, Fahrenheit, 1.0, 1.8}, {Fahrenheit, Celsius, 1.8, 1.0}, {Celsius, Kelvin, 1.0, 1.0},
        {Kelvin, Celsius, -2.5, -2.5},   {Kelvin, Fahrenheit, 1.0, 1.8},  {Fahrenheit, Kelvin, -0.9, -0.5},
        {-1, Fahrenheit, 1.0, 1.0},
    };
    for (const ConversionCase &c : cases) {
        EXPECT_NEAR(TemperatureUnits::convertDifference(c.value, c.from, c.to), c.expected, 1e-12)
            << c.from << " -> " << c.to << " of " << c.value;
    }
}

TEST(TemperatureUnitsTest, EveryRoundTripReturnsTheValue)
{
    for (int from = Celsius; from <= Kelvin; ++from) {
        for (int to = Celsius; to <= Kelvin; ++to) {
            for (double v : {-273.15, -40.0, 0.0, 21.37, 999.0}) {
                const double there = TemperatureUnits::convertTemperature(v, from, to);
                EXPECT_NEAR(TemperatureUnits::convertTemperature(there, to, from), v, 1e-9);
                const double d = TemperatureUnits::convertDifference(v, from, to);
                EXPECT_NEAR(TemperatureUnits::convertDifference(d, to, from), v, 1e-9);
            }
        }
    }
}

TEST(TemperatureUnitsTest, TitlesNameTheUnit)
{
    const QString name = QStringLiteral("Probe");
    EXPECT_EQ(TemperatureUnits::unitTitle(Celsius, name), QString::fromUtf8("Probe [\u00B0C]"));
    EXPECT_EQ(TemperatureUnits::unitTitle(Fahrenheit, name), QString::fromUtf8("Probe [\u00B0F]"));
    EXPECT_EQ(TemperatureUnits::unitTitle(Kelvin, name), QStringLiteral("Probe [K] "));
    EXPECT_EQ(TemperatureUnits::unitTitle(-1, name), QString());
    EXPECT_EQ(TemperatureUnits::unitTitle(Celsius, QString()), QString::fromUtf8(" [\u00B0C]"));
    EXPECT_EQ(TemperatureUnits::axisTitle(Kelvin, name), QStringLiteral("Probe [K]"));
    EXPECT_EQ(TemperatureUnits::axisTitle(Fahrenheit, name), QString::fromUtf8("Probe [\u00B0F]"));
    EXPECT_EQ(TemperatureUnits::axisTitle(3, name), QString());
}

// Everything the unit change converts, per temperature channel: the logged series, the
// offset box, the measurement range, the bar's scale and the colour window's boxes.
struct ChannelSnapshot {
    QVector<QPointF> series;
    double offset, measMin, measMax, barMin, barMax, low, high;
};

class UnitWindowTest : public ::testing::Test
{
protected:
    WindowFixture f;

    ChannelSnapshot snapshot(SENSOR_CHANNEL ch)
    {
        return {f.series(ch),
                f.panel().getOffset(ch),
                f.access().measRangeMin(ch),
                f.access().measRangeMax(ch),
                f.gauge(ch).lowerBound(),
                f.gauge(ch).upperBound(),
                f.panel().getAnalogLow(ch),
                f.panel().getAnalogHigh(ch)};
    }
    void selectUnit(int unit) { f.panel().setTemperatureUnitIndex(unit); }
};

TEST_F(UnitWindowTest, StartsInCelsiusWithLabelsOfTheUnit)
{
    f.start();
    EXPECT_EQ(f.window().temperatureUnit(), Celsius);
    EXPECT_EQ(f.panel().getTemperatureUnitIndex(), Celsius);
    EXPECT_EQ(f.ui().measChanBox_1->title(), QString::fromUtf8("Temperature [\u00B0C]"));
    EXPECT_EQ(f.ui().measChanBox_2->title(), QStringLiteral("rel. Humidity [%]"));
    EXPECT_EQ(f.ui().measChanBox_3->title(), QString::fromUtf8("TH1 [\u00B0C]"));
    EXPECT_EQ(f.ui().propMeasTempExt2Label->text(), QString::fromUtf8("TH2 [\u00B0C]"));
}

TEST_F(UnitWindowTest, CelsiusToFahrenheitAndBackConvertsEverythingAndReturnsIt)
{
    f.start();
    f.window().setSensOffsetChanged_1(1.0);
    f.window().setSensOffsetChanged_3(-0.5);
    f.fillSeries(5);
    // The offsets of channel 1 and 3 are contained in the logged values.
    f.access().session().appliedOffset(CHANNEL_TEMPERATURE) = 1.0;
    f.access().session().appliedOffset(CHANNEL_EXT_TEMPERATURE_1) = -0.5;
    f.window().setAnalogRangeLowChanged_3(12.0);
    ChannelSnapshot before[CHANNEL_TABLE_SIZE];
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        before[ch] = snapshot(static_cast<SENSOR_CHANNEL>(ch));

    selectUnit(Fahrenheit);
    EXPECT_EQ(f.window().temperatureUnit(), Fahrenheit);
    EXPECT_EQ(f.access().previousUnit(), Celsius);
    EXPECT_FALSE(f.access().unitChangeInProgress());
    auto toF = [](double c) { return c * 1.8 + 32.0; };
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
        const ChannelSnapshot now = snapshot(ch);
        for (int i = 0; i < 5; ++i) {
            EXPECT_DOUBLE_EQ(now.series[i].x(), before[ch].series[i].x());
            EXPECT_NEAR(now.series[i].y(), toF(before[ch].series[i].y()), 1e-9);
        }
        EXPECT_NEAR(now.offset, before[ch].offset * 1.8, 1e-9);
        EXPECT_NEAR(f.access().offset(ch), before[ch].offset * 1.8, 1e-9);
        EXPECT_NEAR(f.access().session().appliedOffset(ch), before[ch].offset * 1.8, 1e-9);
        EXPECT_NEAR(now.measMin, toF(before[ch].measMin), 1e-9);
        EXPECT_NEAR(now.measMax, toF(before[ch].measMax), 1e-9);
        EXPECT_NEAR(now.barMin, toF(before[ch].barMin), 1e-9);
        EXPECT_NEAR(now.barMax, toF(before[ch].barMax), 1e-9);
        EXPECT_NEAR(now.low, toF(before[ch].low), 1e-9);
        EXPECT_NEAR(now.high, toF(before[ch].high), 1e-9);
    }
    EXPECT_NEAR(f.panel().getOffset(CHANNEL_TEMPERATURE), 1.8, 1e-9);
    // Humidity is never touched.
    EXPECT_EQ(f.access().session().loggedSeries(CHANNEL_HUMIDITY), before[CHANNEL_HUMIDITY].series);
    EXPECT_DOUBLE_EQ(f.gauge(CHANNEL_HUMIDITY).upperBound(), before[CHANNEL_HUMIDITY].barMax);

    selectUnit(Celsius);
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        const ChannelSnapshot now = snapshot(static_cast<SENSOR_CHANNEL>(ch));
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(now.series[i].y(), before[ch].series[i].y(), 1e-9);
        EXPECT_NEAR(now.offset, before[ch].offset, 1e-9);
        EXPECT_NEAR(now.measMin, before[ch].measMin, 1e-9);
        EXPECT_NEAR(now.barMax, before[ch].barMax, 1e-9);
        EXPECT_NEAR(now.low, before[ch].low, 1e-9);
    }
}

TEST_F(UnitWindowTest, CelsiusToKelvinShiftsAbsoluteValuesAndKeepsOffsets)
{
    f.start();
    f.window().setSensOffsetChanged_4(2.25);
    f.fillSeries(3);
    f.access().session().appliedOffset(CHANNEL_EXT_TEMPERATURE_2) = 2.25;
    ChannelSnapshot before[CHANNEL_TABLE_SIZE];
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS)
        before[ch] = snapshot(ch);

    selectUnit(Kelvin);
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
        const ChannelSnapshot now = snapshot(ch);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(now.series[i].y(), before[ch].series[i].y() + 273.15, 1e-9);
        EXPECT_DOUBLE_EQ(now.offset, before[ch].offset);
        for (auto member : {&ChannelSnapshot::measMin, &ChannelSnapshot::measMax, &ChannelSnapshot::barMin,
                            &ChannelSnapshot::barMax, &ChannelSnapshot::low, &ChannelSnapshot::high})
            EXPECT_NEAR(now.*member, before[ch].*member + 273.15, 1e-9);
        // The gauge shows the new bar range.
        EXPECT_NEAR(f.gauge(ch).upperBound(), now.barMax, 1e-9);
    }
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_EXT_TEMPERATURE_2), 2.25);
}

TEST_F(UnitWindowTest, KelvinAndFahrenheitMeetAtFreezing)
{
    f.start();
    selectUnit(Kelvin);
    f.access().session().loggedSeries(CHANNEL_TEMPERATURE) = {QPointF(0, 273.15)};
    for (SENSOR_CHANNEL ch : {CHANNEL_HUMIDITY, CHANNEL_EXT_TEMPERATURE_1, CHANNEL_EXT_TEMPERATURE_2})
        f.access().session().loggedSeries(ch) = {QPointF(0, 300.0)};
    selectUnit(Fahrenheit);
    EXPECT_NEAR(f.access().session().loggedSeries(CHANNEL_TEMPERATURE)[0].y(), 32.0, 1e-9);
    selectUnit(Kelvin);
    EXPECT_NEAR(f.access().session().loggedSeries(CHANNEL_TEMPERATURE)[0].y(), 273.15, 1e-9);
}

TEST_F(UnitWindowTest, RelabelsTheWindowAndTheDialog)
{
    f.start();
    f.access().extName(0) = QStringLiteral("Oven");
    selectUnit(Kelvin);
    EXPECT_EQ(f.ui().measChanBox_1->title(), QStringLiteral("Temperature [K] "));
    EXPECT_EQ(f.ui().propMeasTempLabel->text(), QStringLiteral("Temperature [K] "));
    EXPECT_EQ(f.ui().measChanBox_3->title(), QStringLiteral("Oven [K] "));
    EXPECT_EQ(f.ui().propMeasTempExt1Label->text(), QStringLiteral("Oven [K] "));
    EXPECT_EQ(f.ui().measChanBox_2->title(), QStringLiteral("rel. Humidity [%]"));
    EXPECT_EQ(f.panelLabel(QStringLiteral("sensOffsetLabel_1")), QStringLiteral("Offset [K]"));
    EXPECT_EQ(f.panelLabel(QStringLiteral("analogLabelRange_3")), QStringLiteral("Thermometer Bar Range [K]"));
    EXPECT_EQ(f.panelLabel(QStringLiteral("sensOffsetLabel_2")), QStringLiteral("Offset [%]"));

    selectUnit(Fahrenheit);
    EXPECT_EQ(f.ui().measChanBox_4->title(), QString::fromUtf8("TH2 [\u00B0F]"));
    EXPECT_EQ(f.panelLabel(QStringLiteral("measLabelRange_4")), QString::fromUtf8("Measurement Range [\u00B0F]"));
    // The measurement range texts show the converted range.
    EXPECT_EQ(f.panelLabel(QStringLiteral("measMinBox_1")), QStringLiteral("-459.67"));
}

TEST_F(UnitWindowTest, RangeBoxesGetLimitsInTheNewUnit)
{
    f.start();
    selectUnit(Fahrenheit);
    const SENSOR_CHANNEL ch = CHANNEL_EXT_TEMPERATURE_1;
    QDoubleSpinBox *minBox = f.panelBox(QStringLiteral("analogMinBox_3"));
    QDoubleSpinBox *maxBox = f.panelBox(QStringLiteral("analogMaxBox_3"));
    QDoubleSpinBox *lowBox = f.panelBox(QStringLiteral("analogLowBox_3"));
    QDoubleSpinBox *highBox = f.panelBox(QStringLiteral("analogHighBox_3"));
    ASSERT_TRUE(minBox && maxBox && lowBox && highBox);
    EXPECT_NEAR(minBox->value(), f.access().gauges().barMinimum(ch), 0.005);
    EXPECT_NEAR(minBox->minimum(), f.access().measRangeMin(ch), 0.005);
    EXPECT_NEAR(minBox->maximum(), f.access().gauges().barMaximum(ch) - 1.0, 0.005);
    EXPECT_NEAR(maxBox->minimum(), f.access().gauges().barMinimum(ch) + 1.0, 0.005);
    EXPECT_NEAR(maxBox->maximum(), f.access().measRangeMax(ch), 0.005);
    EXPECT_NEAR(lowBox->maximum(), f.access().gauges().windowHigh(ch) - 1.0, 0.005);
    EXPECT_NEAR(highBox->minimum(), f.access().gauges().windowLow(ch) + 1.0, 0.005);
    EXPECT_NEAR(highBox->value(), f.access().gauges().windowHigh(ch), 0.005);
}

TEST_F(UnitWindowTest, WithoutSamplesOnlyRangesOffsetsAndLabelsChange)
{
    f.start();
    f.window().setSensOffsetChanged_1(1.0);
    const double barMin = f.access().gauges().barMinimum(CHANNEL_TEMPERATURE);
    selectUnit(Fahrenheit);
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        EXPECT_TRUE(f.access().session().loggedSeries(static_cast<SENSOR_CHANNEL>(ch)).isEmpty());
    EXPECT_NEAR(f.panel().getOffset(CHANNEL_TEMPERATURE), 1.8, 1e-9);
    EXPECT_NEAR(f.access().gauges().barMinimum(CHANNEL_TEMPERATURE), barMin * 1.8 + 32.0, 1e-9);
}

TEST_F(UnitWindowTest, TheCurrentUnitConvertsNothingButRebuildsTheNames)
{
    f.start();
    f.fillSeries(2);
    const QVector<QPointF> series = f.access().session().loggedSeries(CHANNEL_TEMPERATURE);
    const double barMax = f.access().gauges().barMaximum(CHANNEL_TEMPERATURE);
    f.ui().measChanBox_1->setTitle(QStringLiteral("stale"));
    f.access().extName(1) = QStringLiteral("Cellar");

    f.window().temperatureUnitChanged(Celsius);
    EXPECT_EQ(f.access().session().loggedSeries(CHANNEL_TEMPERATURE), series);
    EXPECT_DOUBLE_EQ(f.access().gauges().barMaximum(CHANNEL_TEMPERATURE), barMax);
    EXPECT_EQ(f.ui().measChanBox_1->title(), QString::fromUtf8("Temperature [\u00B0C]"));
    EXPECT_EQ(f.ui().measChanBox_4->title(), QString::fromUtf8("Cellar [\u00B0C]"));
}

TEST_F(UnitWindowTest, AnOffsetChangeAfterTheUnitChangeShiftsByTheDifference)
{
    f.start();
    f.window().setSensOffsetChanged_3(1.0);
    f.fillSeries(4);
    f.access().session().appliedOffset(CHANNEL_EXT_TEMPERATURE_1) = 1.0;
    selectUnit(Fahrenheit);
    const QVector<QPointF> converted = f.access().session().loggedSeries(CHANNEL_EXT_TEMPERATURE_1);
    // 1 °C of offset is 1.8 °F now; a new offset of 3 °F moves every sample by 1.2.
    f.window().setSensOffsetChanged_3(3.0);
    const QVector<QPointF> &now = f.access().session().loggedSeries(CHANNEL_EXT_TEMPERATURE_1);
    ASSERT_EQ(now.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(now[i].y(), converted[i].y() + 1.2, 1e-9);
}

TEST_F(UnitWindowTest, ChangingUnitWithAProbeConvertsTheLiveValues)
{
    f.startOn(SimProbeBuilder::revisionB(QStringLiteral("UNIT01")).constant(1, 20.0).constant(3, 25.0));
    for (int i = 0; i < 4; ++i)
        f.window().readDataFromDevice();
    ASSERT_NEAR(f.access().session().channel(CHANNEL_TEMPERATURE).lastValue, 20.0, 1e-9);
    selectUnit(Fahrenheit);
    EXPECT_NEAR(f.access().session().channel(CHANNEL_TEMPERATURE).lastValue, 68.0, 1e-9);
    f.window().readDataFromDevice();
    EXPECT_NEAR(f.access().session().channel(CHANNEL_TEMPERATURE).lastValue, 68.0, 1e-9);
    EXPECT_NEAR(f.access().session().channel(CHANNEL_EXT_TEMPERATURE_1).lastValue, 77.0, 1e-9);
}

TEST_F(UnitWindowTest, TheDisplayValuesFollowTheLastConvertedSample)
{
    f.startOn(SimProbeBuilder::revisionB(QStringLiteral("UNIT02")));
    f.fillSeries(3);
    f.panel().setTemperatureUnitIndex(Kelvin);
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS)
        EXPECT_NEAR(f.access().session().channel(ch).displayValue, 10.0 * ch + 0.74 - 3.0 + 273.15, 1e-9);
}

} // namespace
