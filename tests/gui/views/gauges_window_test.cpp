// The gauges of the main window: colour maps, state colour, bar ranges, the reset to
// the measurement ranges and the value-label font rule.
#include "ManualClockScope.h"
#include "ScriptedPrompt.h"
#include "SimProbeFixture.h"
#include "VelmoraGUITestAccess.h"

#include "channels/SetupPanel.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <qwt_color_map.h>
#include <qwt_thermo.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

const SENSOR_CHANNEL kChannels[] = {CHANNEL_TEMPERATURE, CHANNEL_HUMIDITY, CHANNEL_EXT_TEMPERATURE_1,
                                    CHANNEL_EXT_TEMPERATURE_2};

class GaugesWindow : public ::testing::Test
{
protected:
    GaugesWindow()
        : probes(QList<SimProbeBuilder>{}), window(std::make_unique<VelmoraGUI>()), access(*window)
    {
    }

    // The colour the gauge paints a value inside its scale with.
    QColor paintedColor(SENSOR_CHANNEL ch, double value)
    {
        QwtThermo *thermo = access.gauge(ch);
        const QwtInterval scale(thermo->lowerBound(), thermo->upperBound());
        return QColor::fromRgb(thermo->colorMap()->rgb(scale, value));
    }

    QDoubleSpinBox *panelBox(const char *name, SENSOR_CHANNEL ch)
    {
        return window->setupPanel()->findChild<QDoubleSpinBox *>(QStringLiteral("%1_%2").arg(name).arg(ch));
    }

    ManualClockScope clock;
    ScriptedPrompt prompt;
    SimProbeFixture probes;
    std::unique_ptr<VelmoraGUI> window;
    VelmoraGUITestAccess access;
};

TEST_F(GaugesWindow, EachGaugeOwnsABlueFixedColourMapWithoutBorder)
{
    for (SENSOR_CHANNEL ch : kChannels) {
        QwtThermo *thermo = access.gauge(ch);
        ASSERT_NE(thermo, nullptr);
        QwtLinearColorMap *map = access.gaugeColorMap(ch);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(thermo->colorMap(), map) << ch;
        EXPECT_EQ(map->format(), QwtColorMap::RGB);
        EXPECT_EQ(map->mode(), QwtLinearColorMap::FixedColors);
        EXPECT_EQ(map->color1(), QColor(Qt::blue));
        EXPECT_EQ(thermo->borderWidth(), 0);
    }
    EXPECT_EQ(access.gauge(static_cast<SENSOR_CHANNEL>(0)), nullptr);
    EXPECT_EQ(access.gauge(static_cast<SENSOR_CHANNEL>(5)), nullptr);
    EXPECT_EQ(window->form().m_hygrometer, access.gauge(CHANNEL_HUMIDITY));
    EXPECT_EQ(window->form().m_thermometer_3, access.gauge(CHANNEL_EXT_TEMPERATURE_2));
}

TEST_F(GaugesWindow, StateColourFollowsTheWindowAndTheMapNeverGrows)
{
    const SENSOR_CHANNEL ch = CHANNEL_EXT_TEMPERATURE_1;
    access.analogRangeLow(ch) = 10.0;
    access.analogRangeHigh(ch) = 30.0;
    access.analogRangeMin(ch) = 0.0;
    access.analogRangeMax(ch) = 50.0;
    access.applyAnalogRange(ch);

    const struct {
        double value;
        Qt::GlobalColor color;
    } cases[] = {{9.99, Qt::blue}, {10.0, Qt::green}, {29.99, Qt::green}, {30.0, Qt::red}, {NO_VALUE_YET, Qt::blue}};
    for (const auto &c : cases) {
        access.setGaugeStateColor(ch, c.value);
        EXPECT_EQ(access.gaugeColorMap(ch)->color1(), QColor(c.color)) << c.value;
        // What the bar is drawn with anywhere below the top of its scale.
        EXPECT_EQ(paintedColor(ch, 25.0), QColor(c.color)) << c.value;
        // The state colour replaces the stop at 0.0; the upper stop stays as it was.
        EXPECT_EQ(access.gaugeColorMap(ch)->colorStops(), QVector<double>({0.0, 1.0}));
        EXPECT_EQ(access.gaugeColorMap(ch)->color2(), QColor(Qt::yellow));
    }
    access.setGaugeColor(ch, Qt::magenta);
    EXPECT_EQ(paintedColor(ch, 25.0), QColor(Qt::magenta));
    EXPECT_EQ(access.gaugeColorMap(ch)->colorStops().size(), 2);
    // Other channels keep their colour.
    EXPECT_EQ(access.gaugeColorMap(CHANNEL_TEMPERATURE)->color1(), QColor(Qt::blue));
    // Numbers that are no channel are ignored.
    access.setGaugeStateColor(static_cast<SENSOR_CHANNEL>(5), 20.0);
}

TEST_F(GaugesWindow, AppliedBarRangeBecomesTheScaleAndKeepsTheValue)
{
    const SENSOR_CHANNEL ch = CHANNEL_TEMPERATURE;
    QwtThermo *hygrometer = access.gauge(CHANNEL_HUMIDITY);
    const double humidityLow = hygrometer->lowerBound();
    const double humidityHigh = hygrometer->upperBound();
    access.gauge(ch)->setValue(21.5);
    access.analogRangeMin(ch) = -10.0;
    access.analogRangeMax(ch) = 10.0;
    access.applyAnalogRange(ch);
    EXPECT_DOUBLE_EQ(access.gauge(ch)->lowerBound(), -10.0);
    EXPECT_DOUBLE_EQ(access.gauge(ch)->upperBound(), 10.0);
    EXPECT_DOUBLE_EQ(access.gauge(ch)->value(), 21.5);
    EXPECT_DOUBLE_EQ(hygrometer->lowerBound(), humidityLow);
    EXPECT_DOUBLE_EQ(hygrometer->upperBound(), humidityHigh);
}

TEST_F(GaugesWindow, ResetTakesTheMeasurementRangesAndEmptiesTheBars)
{
    const double ranges[][2] = {{0, 0}, {-40.0, 125.0}, {0.0, 100.0}, {-55.0, 150.0}, {-273.15, 999.0}};
    for (SENSOR_CHANNEL ch : kChannels) {
        access.setGaugeMeasRange(ch, ranges[ch][0], ranges[ch][1]);
        access.gauge(ch)->setValue(42.0);
    }
    // Dialog boxes with narrower limits than the new ranges.
    panelBox("analogMinBox", CHANNEL_TEMPERATURE)->setRange(0.0, 49.0);
    panelBox("analogMaxBox", CHANNEL_TEMPERATURE)->setRange(1.0, 50.0);
    access.analogRangeLow(CHANNEL_HUMIDITY) = 35.0;
    access.analogRangeHigh(CHANNEL_HUMIDITY) = 65.0;
    window->setupPanel()->setAnalogLow(CHANNEL_HUMIDITY, 35.0);

    access.resetAnalogRangesToSensorRange();

    for (SENSOR_CHANNEL ch : kChannels) {
        const double minimum = ranges[ch][0];
        const double maximum = ranges[ch][1];
        EXPECT_DOUBLE_EQ(access.analogRangeMin(ch), minimum) << ch;
        EXPECT_DOUBLE_EQ(access.analogRangeMax(ch), maximum) << ch;
        EXPECT_DOUBLE_EQ(access.gauge(ch)->lowerBound(), minimum) << ch;
        EXPECT_DOUBLE_EQ(access.gauge(ch)->upperBound(), maximum) << ch;
        EXPECT_DOUBLE_EQ(access.gauge(ch)->value(), minimum) << ch;
        for (const char *box : {"analogMinBox", "analogMaxBox"}) {
            EXPECT_DOUBLE_EQ(panelBox(box, ch)->minimum(), minimum) << box << ch;
            EXPECT_DOUBLE_EQ(panelBox(box, ch)->maximum(), maximum) << box << ch;
        }
        EXPECT_DOUBLE_EQ(window->setupPanel()->getAnalogMin(ch), minimum) << ch;
        EXPECT_DOUBLE_EQ(window->setupPanel()->getAnalogMax(ch), maximum) << ch;
    }
    // The colour windows stay.
    EXPECT_DOUBLE_EQ(access.analogRangeLow(CHANNEL_HUMIDITY), 35.0);
    EXPECT_DOUBLE_EQ(access.analogRangeHigh(CHANNEL_HUMIDITY), 65.0);
    EXPECT_DOUBLE_EQ(window->setupPanel()->getAnalogLow(CHANNEL_HUMIDITY), 35.0);
}

TEST_F(GaugesWindow, AutoScaleClearsTheChannelsRequestOnly)
{
    for (SENSOR_CHANNEL ch : kChannels)
        access.gaugeAutoScalePending(ch) = true;
    window->autoScaleAnalog(CHANNEL_HUMIDITY, 45.2);
    EXPECT_FALSE(access.gaugeAutoScalePending(CHANNEL_HUMIDITY));
    EXPECT_TRUE(access.gaugeAutoScalePending(CHANNEL_TEMPERATURE));
    EXPECT_TRUE(access.gaugeAutoScalePending(CHANNEL_EXT_TEMPERATURE_2));

    // Numbers that are no channel change nothing.
    window->autoScaleAnalog(static_cast<SENSOR_CHANNEL>(5), 23.4);
    window->autoScaleAnalog(static_cast<SENSOR_CHANNEL>(0), 23.4);
    EXPECT_TRUE(access.gaugeAutoScalePending(CHANNEL_TEMPERATURE));
    EXPECT_TRUE(access.gaugeAutoScalePending(CHANNEL_EXT_TEMPERATURE_1));
}

class GaugesLabelFonts : public GaugesWindow
{
protected:
    QLabel *labels[4] = {window->form().lcdNumber_1, window->form().lcdNumber_2, window->form().lcdNumber_3,
                         window->form().lcdNumber_4};

    void setLabelSizes(int pointSize)
    {
        for (QLabel *label : labels) {
            QFont font = label->font();
            font.setPointSize(pointSize);
            label->setFont(font);
        }
    }
    void setMeasured(bool m1, bool m2, bool m3, bool m4)
    {
        const bool measured[] = {m1, m2, m3, m4};
        for (int i = 0; i < 4; ++i)
            window->setupPanel()->setMeasuredChecked(i + 1, measured[i]);
    }
};

TEST_F(GaugesLabelFonts, OtherDiagonalMeasuredKeepsTheFonts)
{
    setMeasured(false, true, true, false);
    setLabelSizes(55);
    window->setLcdNumbersSmall(CHANNEL_TEMPERATURE);
    window->setLcdNumbersSmall(CHANNEL_EXT_TEMPERATURE_2);
    for (QLabel *label : labels)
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
        window->setLcdNumbersSmall(ch);
        for (QLabel *label : labels) {
            EXPECT_EQ(label->font().pointSize(), 40) << ch;
            EXPECT_EQ(label->font().family(), QApplication::font().family()) << ch;
        }
    }
}

} // namespace
