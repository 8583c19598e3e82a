// The value logged for a channel that was not measured stays that marker: no unit or
// offset change moves it, statistics, graph and table leave it out, and a data file
// keeps it across saving and loading. The rule first, then a logging in the window in
// which a thermistor reports late.
#include "WindowFixture.h"

#include "channels/ChannelRules.h"
#include "channels/TemperatureUnits.h"
#include "measurement/ChannelStatistics.h"

#include <QTemporaryDir>

#include <qwt_plot.h>
#include <qwt_plot_item.h>
#include <qwt_scale_div.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kMarker = ABSOLUTE_ZERO_CELSIUS;

TEST(NotMeasuredMarker, OnlyTheExactMarkerIsOne)
{
    const struct {
        double value;
        bool marker;
    } cases[] = {{-273.15, true},
                 {kMarker, true},
                 // What single precision makes of the marker, and its neighbours: real values.
                 {double(-273.15f), false},
                 {std::nextafter(kMarker, 0.0), false},
                 {std::nextafter(kMarker, -1000.0), false},
                 {-273.14, false},
                 {-273.16, false},
                 {0.0, false},
                 {-459.67, false},
                 {21.37, false},
                 {NO_VALUE_YET, false}};
    for (const auto &c : cases)
        EXPECT_EQ(isNotMeasuredMarker(c.value), c.marker) << c.value;
}

TEST(NotMeasuredMarker, NoUnitChangeConvertsIt)
{
    const int units[] = {Celsius, Fahrenheit, Kelvin};
    for (int from : units) {
        for (int to : units) {
            EXPECT_EQ(TemperatureUnits::convertLoggedTemperature(kMarker, from, to), kMarker) << from << to;
            // Every real value, down to the lowest temperature of each unit, is converted.
            for (double v : {-459.67, -273.14, -40.0, 0.0, 21.37, 273.15, 999.0, 1830.2})
                EXPECT_EQ(TemperatureUnits::convertLoggedTemperature(v, from, to),
                          TemperatureUnits::convertTemperature(v, from, to))
                    << v << " " << from << "->" << to;
        }
    }
    // Around the units many times: still exactly the marker.
    double v = kMarker;
    int unit = Celsius;
    for (int i = 0; i < 30; ++i) {
        const int next = units[(i + 1) % 3];
        v = TemperatureUnits::convertLoggedTemperature(v, unit, next);
        unit = next;
    }
    EXPECT_EQ(v, kMarker);
}

TEST(NotMeasuredMarker, NoOffsetChangeMovesIt)
{
    const struct {
        double applied, offset;
    } cases[] = {{0.0, 2.5}, {2.5, 0.0}, {-3.0, 1.75}, {0.0, -0.01}, {273.15, 0.0}, {-1.8, -5.4}};
    for (const auto &c : cases) {
        SampleSeries s = {QPointF(0, kMarker), QPointF(1, 20.0), QPointF(2, kMarker), QPointF(3, -273.14)};
        ChannelRules::reoffsetSeries(s, c.applied, c.offset);
        EXPECT_EQ(s[0].y(), kMarker) << c.applied << " " << c.offset;
        EXPECT_EQ(s[2].y(), kMarker) << c.applied << " " << c.offset;
        EXPECT_DOUBLE_EQ(s[1].y(), 20.0 - c.applied + c.offset);
        EXPECT_DOUBLE_EQ(s[3].y(), -273.14 - c.applied + c.offset);
    }
}

// Statistics of TH1 over its series, extended one sample at a time as logging does.
struct StatisticsCase {
    const char *name;
    std::vector<double> th1;
    double minimum, average, maximum;
    bool measured; // any sample that is not the marker
};

class NotMeasuredStatistics : public ::testing::TestWithParam<StatisticsCase>
{
};

TEST_P(NotMeasuredStatistics, LeaveTheMarkerOut)
{
    const StatisticsCase &c = GetParam();
    SampleSeries series[CHANNEL_TABLE_SIZE];
    for (int i = 0; i < static_cast<int>(c.th1.size()); ++i) {
        series[CHANNEL_TEMPERATURE].append(QPointF(i, 21.0));
        series[CHANNEL_HUMIDITY].append(QPointF(i, 40.0));
        series[CHANNEL_EXT_TEMPERATURE_1].append(QPointF(i, c.th1[i]));
        series[CHANNEL_EXT_TEMPERATURE_2].append(QPointF(i, kMarker));
    }
    LoggedStatistics statistics;
    SampleSeries growing[CHANNEL_TABLE_SIZE];
    for (int n = 1; n <= static_cast<int>(c.th1.size()); ++n) {
        for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
            growing[ch] = series[ch].mid(0, n);
        if (n == 1)
            statistics.restart(growing);
        statistics.extend(growing, n);
    }
    const ChannelStatistic &th1 = statistics.channel(CHANNEL_EXT_TEMPERATURE_1);
    if (c.measured) {
        EXPECT_DOUBLE_EQ(th1.minimum, c.minimum);
        EXPECT_DOUBLE_EQ(th1.average, c.average);
        EXPECT_DOUBLE_EQ(th1.maximum, c.maximum);
        EXPECT_DOUBLE_EQ(th1.fluctuation, c.maximum - c.minimum);
        EXPECT_EQ(StatisticLabelCache().changedLabelText(statistics, CHANNEL_EXT_TEMPERATURE_1, StatisticMinimum),
                  statisticLabelText(c.minimum));
    } else {
        for (int field = 0; field < STATISTIC_FIELD_COUNT; ++field)
            EXPECT_EQ(StatisticLabelCache().changedLabelText(statistics, CHANNEL_EXT_TEMPERATURE_1, static_cast<StatisticField>(field)),
                      QStringLiteral("-.--"));
    }
    // TH2 was never measured: no label value, and it is no part of the axis range.
    EXPECT_EQ(StatisticLabelCache().changedLabelText(statistics, CHANNEL_EXT_TEMPERATURE_2, StatisticAverage), QStringLiteral("-.--"));
    const bool shown[CHANNEL_TABLE_SIZE] = {false, true, true, true, true};
    double lo = 0.0, hi = 0.0;
    statistics.temperatureRange(shown, &lo, &hi);
    EXPECT_DOUBLE_EQ(lo, c.measured ? qMin(21.0, c.minimum) : 21.0);
    EXPECT_DOUBLE_EQ(hi, c.measured ? qMax(21.0, c.maximum) : 21.0);
}

INSTANTIATE_TEST_SUITE_P(
    Series, NotMeasuredStatistics,
    ::testing::Values(StatisticsCase{"ReportsLate", {kMarker, kMarker, 20.0, 22.0, 21.0}, 20.0, 21.0, 22.0, true},
                      StatisticsCase{"LostOnTheWay", {18.5, kMarker, kMarker, 19.5, kMarker}, 18.5, 19.0, 19.5, true},
                      StatisticsCase{"BelowZero", {kMarker, -40.25, -39.75}, -40.25, -40.0, -39.75, true},
                      StatisticsCase{"LastOnly", {kMarker, kMarker, kMarker, 5.0}, 5.0, 5.0, 5.0, true},
                      StatisticsCase{"Never", {kMarker, kMarker, kMarker}, 0.0, 0.0, 0.0, false}),
    [](const ::testing::TestParamInfo<StatisticsCase> &info) { return std::string(info.param.name); });

// A logging in the window in which TH1's thermistor answers "no value" to its first
// reads and TH2 has no thermistor, so that it is not measured at all.
class NotMeasuredMarkerWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SimProbeBuilder probe = SimProbeBuilder::revisionB("M0001")
                                    .constant(1, 21.0)
                                    .values(2, {40.0, 41.0, 42.0, 43.0}, true)
                                    .values(3, {18.5, 19.25, 20.0, 19.75, 18.75, 19.5}, true)
                                    .absent(4);
        for (int read = 1; read <= kLateReads; ++read)
            probe.status(3, read, KVHQX_WARN_NO_VALUE);
        f.open(probe);
        f.configure(1, false);
        f.startLogging();
        f.tick(kSamples - 1);
        f.stopLogging();
    }

    const SampleSeries &th1() { return logged(CHANNEL_EXT_TEMPERATURE_1); }
    const SampleSeries &logged(SENSOR_CHANNEL ch) { return f.window().session().data().series[ch]; }
    std::string cell(int row, SENSOR_CHANNEL ch)
    {
        return f.ui().treeView_Table->model()->index(row, ch).data().toString().toStdString();
    }
    // The table is refilled after every change; the redraw of the next tick does it.
    void refreshTable() { f.tick(); }
    double temperatureAxisLower() { return f.temperaturePlot()->axisScaleDiv(QwtPlot::yLeft).lowerBound(); }
    // The lowest value the curves on the temperature plot hold (markers are no values).
    double lowestCurveValue()
    {
        double lowest = 999.0;
        for (const QwtPlotItem *item : f.temperaturePlot()->itemList(QwtPlotItem::Rtti_PlotCurve)) {
            const QRectF r = item->boundingRect();
            if (item->isVisible() && r.height() >= 0.0)
                lowest = qMin(lowest, r.top());
        }
        return lowest;
    }
    // Saved through the window and loaded back through the File menu.
    void saveAndLoad(const QString &path)
    {
        ASSERT_TRUE(f.access().saveTextDataFile(path));
        f.prompt().answerFile(path);
        f.window().openDataFileClicked();
        ASSERT_EQ(f.ui().numberOfValuesValue->text(), QString::number(kSamples));
    }

    static constexpr int kLateReads = 3;
    static constexpr int kSamples = 8;
    WindowFixture f;
};

TEST_F(NotMeasuredMarkerWindow, StaysAMarkerThroughUnitsStatisticsGraphAndFile)
{
    ASSERT_EQ(th1().size(), kSamples);
    int markers = 0;
    while (markers < th1().size() && isNotMeasuredMarker(th1()[markers].y()))
        ++markers;
    ASSERT_GE(markers, 1);
    ASSERT_LT(markers, kSamples - 1);
    const SampleSeries celsius = th1();

    // Statistics of the samples that were measured; the graph's temperature axis is not
    // stretched down to the marker.
    double lowest = 999.0;
    for (int i = markers; i < kSamples; ++i)
        lowest = qMin(lowest, celsius[i].y());
    EXPECT_EQ(f.ui().minMeasTempExt1Value->text().toStdString(), statisticLabelText(lowest).toStdString());
    EXPECT_GT(temperatureAxisLower(), 0.0);
    EXPECT_DOUBLE_EQ(lowestCurveValue(), lowest);

    // °C → °F → K → °C: every marker stays exactly the marker, the table shows no value
    // for it in every unit, the other samples come back to their values.
    for (int unit : {Fahrenheit, Kelvin, Celsius}) {
        f.chooseUnit(unit);
        refreshTable();
        for (int i = 0; i < kSamples; ++i) {
            if (i < markers) {
                EXPECT_EQ(th1()[i].y(), kMarker) << unit << " " << i;
                EXPECT_EQ(cell(i, CHANNEL_EXT_TEMPERATURE_1), "--.--") << unit << " " << i;
            } else {
                EXPECT_NE(cell(i, CHANNEL_EXT_TEMPERATURE_1), "--.--") << unit << " " << i;
            }
            EXPECT_EQ(logged(CHANNEL_EXT_TEMPERATURE_2)[i].y(), kMarker) << unit << " " << i;
            EXPECT_EQ(cell(i, CHANNEL_EXT_TEMPERATURE_2), "--.--") << unit << " " << i;
        }
        EXPECT_GT(temperatureAxisLower(), unit == Kelvin ? 200.0 : 0.0) << unit;
    }
    for (int i = markers; i < kSamples; ++i)
        EXPECT_NEAR(th1()[i].y(), celsius[i].y(), 1e-9);

    // An offset moves the measured samples only.
    f.window().setSensOffsetChanged_3(1.5);
    for (int i = 0; i < kSamples; ++i)
        EXPECT_EQ(th1()[i].y(), i < markers ? kMarker : celsius[i].y() + 1.5) << i;
    f.window().setSensOffsetChanged_3(0.0);

    // Saved and loaded back in every unit: the markers are markers again.
    QTemporaryDir dir;
    for (int unit : {Kelvin, Fahrenheit, Celsius}) {
        f.chooseUnit(unit);
        const QString path = dir.filePath(QStringLiteral("marker%1.txt").arg(unit));
        {
            SCOPED_TRACE(unit);
            saveAndLoad(path);
        }
        ASSERT_EQ(th1().size(), kSamples);
        for (int i = 0; i < kSamples; ++i) {
            EXPECT_EQ(isNotMeasuredMarker(th1()[i].y()), i < markers) << unit << " " << i << " " << th1()[i].y();
            EXPECT_EQ(cell(i, CHANNEL_EXT_TEMPERATURE_1) == "--.--", i < markers) << unit << " " << i;
            EXPECT_TRUE(isNotMeasuredMarker(logged(CHANNEL_EXT_TEMPERATURE_2)[i].y())) << unit << " " << i;
        }
        EXPECT_EQ(f.ui().minMeasTempExt1Value->text().toStdString(),
                  statisticLabelText(TemperatureUnits::convertTemperature(lowest, Celsius, unit)).toStdString())
            << unit;
        EXPECT_GT(temperatureAxisLower(), unit == Kelvin ? 200.0 : 0.0) << unit;
    }
}

} // namespace
