// Temperature units: the conversion arithmetic, and the unit change of the main window
// with its conversions of logged data, offsets and ranges, relabelling and refresh.
#include "WindowFixture.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>

#include "channels/ChannelDefaults.h"
#include "channels/TemperatureUnits.h"

#include <qwt_thermo.h>

#include <cmath>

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
        return {logged(ch),
                f.panel().getOffset(ch),
                measurementMinimum(ch),
                measurementMaximum(ch),
                f.gauge(ch).lowerBound(),
                f.gauge(ch).upperBound(),
                f.panel().getAnalogLow(ch),
                f.panel().getAnalogHigh(ch)};
    }
    void selectUnit(int unit) { f.panel().setTemperatureUnitIndex(unit); }

    // The measurement range as the settings dialog shows it.
    double measurementMinimum(SENSOR_CHANNEL ch)
    {
        return f.panelLabel(QStringLiteral("measMinBox_%1").arg(ch)).toDouble();
    }
    double measurementMaximum(SENSOR_CHANNEL ch)
    {
        return f.panelLabel(QStringLiteral("measMaxBox_%1").arg(ch)).toDouble();
    }
    const SampleSeries &logged(SENSOR_CHANNEL ch) { return f.window().session().data().series[ch]; }

    // A probe that reads 10·ch + 0.37·i − 3 at its i-th read of channel ch, with
    // measurement ranges in whole degrees (which the dialog shows exactly in every unit).
    static SimProbeBuilder probe(const QString &serial)
    {
        SimProbeBuilder b = SimProbeBuilder::revisionB(serial);
        for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
            QVector<double> values;
            for (int i = 0; i < 40; ++i)
                values.append(10.0 * ch + 0.37 * i - 3.0);
            b.values(ch, values, true);
        }
        b.range(1, -40.0, 125.0).range(2, 0.0, 100.0).range(3, -50.0, 150.0).range(4, -50.0, 150.0);
        return b;
    }
    // The window on probe, with every channel found (the external ones after a few reads).
    void startOnProbe(const QString &serial)
    {
        f.startOn(probe(serial));
        f.tick(3);
        for (SENSOR_CHANNEL ch : ALL_CHANNELS)
            ASSERT_TRUE(f.window().session().isMeasured(ch)) << ch;
    }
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
    startOnProbe(QStringLiteral("UNIT03"));
    f.window().setSensOffsetChanged_1(1.0);
    f.window().setSensOffsetChanged_3(-0.5);
    // The offsets of channel 1 and 3 are contained in the logged values.
    f.logSamples(5);
    f.window().setAnalogRangeLowChanged_3(12.0);
    ChannelSnapshot before[CHANNEL_TABLE_SIZE];
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        before[ch] = snapshot(static_cast<SENSOR_CHANNEL>(ch));

    selectUnit(Fahrenheit);
    EXPECT_EQ(f.window().temperatureUnit(), Fahrenheit);
    auto toF = [](double c) { return c * 1.8 + 32.0; };
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
        const ChannelSnapshot now = snapshot(ch);
        for (int i = 0; i < 5; ++i) {
            EXPECT_DOUBLE_EQ(now.series[i].x(), before[ch].series[i].x());
            EXPECT_NEAR(now.series[i].y(), toF(before[ch].series[i].y()), 1e-9);
        }
        EXPECT_NEAR(now.offset, before[ch].offset * 1.8, 1e-9);
        EXPECT_NEAR(f.window().session().offset(ch), before[ch].offset * 1.8, 1e-9);
        EXPECT_NEAR(now.measMin, toF(before[ch].measMin), 1e-9);
        EXPECT_NEAR(now.measMax, toF(before[ch].measMax), 1e-9);
        EXPECT_NEAR(now.barMin, toF(before[ch].barMin), 1e-9);
        EXPECT_NEAR(now.barMax, toF(before[ch].barMax), 1e-9);
        EXPECT_NEAR(now.low, toF(before[ch].low), 1e-9);
        EXPECT_NEAR(now.high, toF(before[ch].high), 1e-9);
    }
    EXPECT_NEAR(f.panel().getOffset(CHANNEL_TEMPERATURE), 1.8, 1e-9);
    // Humidity is never touched.
    EXPECT_EQ(logged(CHANNEL_HUMIDITY), before[CHANNEL_HUMIDITY].series);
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
    // No change is in progress any more: a bar range set now renews the limits of its boxes.
    f.window().setAnalogRangeMaxChanged_3(before[CHANNEL_EXT_TEMPERATURE_1].barMin + 5.0);
    EXPECT_NEAR(f.panelBox(QStringLiteral("analogMinBox_3"))->maximum(), before[CHANNEL_EXT_TEMPERATURE_1].barMin + 4.0,
                0.005);
}

TEST_F(UnitWindowTest, CelsiusToKelvinShiftsAbsoluteValuesAndKeepsOffsets)
{
    startOnProbe(QStringLiteral("UNIT04"));
    f.window().setSensOffsetChanged_4(2.25);
    f.logSamples(3);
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
    f.startOn(SimProbeBuilder::revisionB(QStringLiteral("UNIT05")).constant(1, 0.0));
    f.tick(3);
    selectUnit(Kelvin);
    f.logSamples(1);
    ASSERT_NEAR(logged(CHANNEL_TEMPERATURE)[0].y(), 273.15, 1e-9);
    selectUnit(Fahrenheit);
    EXPECT_NEAR(logged(CHANNEL_TEMPERATURE)[0].y(), 32.0, 1e-9);
    selectUnit(Kelvin);
    EXPECT_NEAR(logged(CHANNEL_TEMPERATURE)[0].y(), 273.15, 1e-9);
}

TEST_F(UnitWindowTest, RelabelsTheWindowAndTheDialog)
{
    f.start();
    QLineEdit *name = f.panel().findChild<QLineEdit *>(QStringLiteral("identifierExtTempName_1"));
    ASSERT_TRUE(name);
    name->setText(QStringLiteral("Oven"));
    emit name->editingFinished();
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
    // The colour window of the channel, from its defaults in °C.
    const double windowLow = TemperatureUnits::convertTemperature(ChannelDefaults::kWindowLow[ch], Celsius, Fahrenheit);
    const double windowHigh = TemperatureUnits::convertTemperature(ChannelDefaults::kWindowHigh[ch], Celsius, Fahrenheit);
    EXPECT_NEAR(minBox->value(), f.gauge(ch).lowerBound(), 0.005);
    EXPECT_NEAR(minBox->minimum(), measurementMinimum(ch), 0.005);
    EXPECT_NEAR(minBox->maximum(), f.gauge(ch).upperBound() - 1.0, 0.005);
    EXPECT_NEAR(maxBox->minimum(), f.gauge(ch).lowerBound() + 1.0, 0.005);
    EXPECT_NEAR(maxBox->maximum(), measurementMaximum(ch), 0.005);
    EXPECT_NEAR(lowBox->maximum(), windowHigh - 1.0, 0.005);
    EXPECT_NEAR(highBox->minimum(), windowLow + 1.0, 0.005);
    EXPECT_NEAR(highBox->value(), windowHigh, 0.005);
}

TEST_F(UnitWindowTest, WithoutSamplesOnlyRangesOffsetsAndLabelsChange)
{
    f.start();
    f.window().setSensOffsetChanged_1(1.0);
    const double barMin = f.gauge(CHANNEL_TEMPERATURE).lowerBound();
    selectUnit(Fahrenheit);
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        EXPECT_TRUE(logged(ch).isEmpty());
    EXPECT_NEAR(f.panel().getOffset(CHANNEL_TEMPERATURE), 1.8, 1e-9);
    EXPECT_NEAR(f.gauge(CHANNEL_TEMPERATURE).lowerBound(), barMin * 1.8 + 32.0, 1e-9);
}

TEST_F(UnitWindowTest, TheCurrentUnitConvertsNothingButRebuildsTheNames)
{
    startOnProbe(QStringLiteral("UNIT06"));
    f.logSamples(2);
    const QVector<QPointF> series = logged(CHANNEL_TEMPERATURE);
    const double barMax = f.gauge(CHANNEL_TEMPERATURE).upperBound();
    f.ui().measChanBox_1->setTitle(QStringLiteral("stale"));
    // A name stored without retitling anything.
    f.window().setSensExtName2(QStringLiteral("Cellar"));
    ASSERT_EQ(f.ui().measChanBox_4->title(), QString::fromUtf8("TH2 [\u00B0C]"));

    f.window().temperatureUnitChanged(Celsius);
    EXPECT_EQ(logged(CHANNEL_TEMPERATURE), series);
    EXPECT_DOUBLE_EQ(f.gauge(CHANNEL_TEMPERATURE).upperBound(), barMax);
    EXPECT_EQ(f.ui().measChanBox_1->title(), QString::fromUtf8("Temperature [\u00B0C]"));
    EXPECT_EQ(f.ui().measChanBox_4->title(), QString::fromUtf8("Cellar [\u00B0C]"));
}

TEST_F(UnitWindowTest, AnOffsetChangeAfterTheUnitChangeShiftsByTheDifference)
{
    startOnProbe(QStringLiteral("UNIT07"));
    f.window().setSensOffsetChanged_3(1.0);
    f.logSamples(4);
    selectUnit(Fahrenheit);
    const QVector<QPointF> converted = logged(CHANNEL_EXT_TEMPERATURE_1);
    // 1 °C of offset is 1.8 °F now; a new offset of 3 °F moves every sample by 1.2.
    f.window().setSensOffsetChanged_3(3.0);
    const QVector<QPointF> &now = logged(CHANNEL_EXT_TEMPERATURE_1);
    ASSERT_EQ(now.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(now[i].y(), converted[i].y() + 1.2, 1e-9);
}

TEST_F(UnitWindowTest, ChangingUnitWithAProbeConvertsTheLiveValues)
{
    f.startOn(SimProbeBuilder::revisionB(QStringLiteral("UNIT01")).constant(1, 20.0).constant(3, 25.0));
    for (int i = 0; i < 4; ++i)
        f.window().readDataFromDevice();
    ASSERT_NEAR(f.window().channelState(CHANNEL_TEMPERATURE).lastValue, 20.0, 1e-9);
    selectUnit(Fahrenheit);
    EXPECT_NEAR(f.window().channelState(CHANNEL_TEMPERATURE).lastValue, 68.0, 1e-9);
    f.window().readDataFromDevice();
    EXPECT_NEAR(f.window().channelState(CHANNEL_TEMPERATURE).lastValue, 68.0, 1e-9);
    EXPECT_NEAR(f.window().channelState(CHANNEL_EXT_TEMPERATURE_1).lastValue, 77.0, 1e-9);
}

TEST_F(UnitWindowTest, TheDisplayValuesFollowTheLastConvertedSample)
{
    startOnProbe(QStringLiteral("UNIT02"));
    f.logSamples(3);
    double lastSample[CHANNEL_TABLE_SIZE] = {};
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS)
        lastSample[ch] = logged(ch).last().y();
    // Readings after logging show other values.
    f.tick(2);
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS)
        ASSERT_GT(std::abs(f.window().channelState(ch).displayValue - lastSample[ch]), 0.1) << ch;
    f.panel().setTemperatureUnitIndex(Kelvin);
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS)
        EXPECT_NEAR(f.window().channelState(ch).displayValue, lastSample[ch] + 273.15, 1e-9);
}

} // namespace
