// Channel settings: the reference and offset rules, the range box limits, and the
// slots of the main window for measured, displayed, reference, offset, bar range,
// window, names, the lock while logging, availability and the defaults.
#include "SetupPanelInput.h"
#include "WindowFixture.h"

#include "views/GaugeRules.h"

#include "channels/ChannelRules.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <qwt_color_map.h>
#include <qwt_thermo.h>

#include <gtest/gtest.h>

namespace {

TEST(ChannelRulesTest, ReferenceOffsetMakesTheChannelShowTheReferenceValue)
{
    struct Case {
        double offset, valueK, valueRef, expected;
    } cases[] = {{0.0, 21.50, 22.10, 0.60}, {0.5, 22.60, 22.10, 0.0}, {-1.0, 20.0, 20.0, -1.0}};
    for (const Case &c : cases) {
        const double offset = ChannelRules::referenceOffset(c.offset, c.valueK, c.valueRef);
        EXPECT_NEAR(offset, c.expected, 1e-12);
        // The channel's value with its new offset is the reference's value.
        EXPECT_NEAR(c.valueK - c.offset + offset, c.valueRef, 1e-12);
    }
}

TEST(ChannelRulesTest, ReoffsetReplacesTheAppliedOffsetInEverySample)
{
    QVector<QPointF> series{{0, 10.0}, {1, 11.5}, {2, -3.0}};
    ChannelRules::reoffsetSeries(series, 0.5, 2.0);
    EXPECT_EQ(series, (QVector<QPointF>{{0, 11.5}, {1, 13.0}, {2, -1.5}}));
    QVector<QPointF> empty;
    ChannelRules::reoffsetSeries(empty, 1.0, 2.0);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(ChannelRulesTest, BoxLimitsKeepOneUnitApartInsideTheMeasurementRange)
{
    const ChannelRules::BoxLimits lower = ChannelRules::lowerBoxLimits(-273.15, 50.0);
    EXPECT_DOUBLE_EQ(lower.minimum, -273.15);
    EXPECT_DOUBLE_EQ(lower.maximum, 49.0);
    const ChannelRules::BoxLimits upper = ChannelRules::upperBoxLimits(10.0, 999.0);
    EXPECT_DOUBLE_EQ(upper.minimum, 11.0);
    EXPECT_DOUBLE_EQ(upper.maximum, 999.0);
}

class ChannelSettingsWindowTest : public ::testing::Test
{
protected:
    WindowFixture f;

    template <class T> T *panelWidget(const char *name) { return f.panel().findChild<T *>(QLatin1String(name)); }
    // Logging as the settings see it: the session logging and the start button checked
    // (without starting a log).
    void setLogging(bool on)
    {
        const QSignalBlocker blocker(f.ui().StartStopButton);
        f.ui().StartStopButton->setChecked(on);
        f.access().session().state() = on ? AcquisitionSession::State::Logging : AcquisitionSession::State::Idle;
    }
    QColor gaugeColor(SENSOR_CHANNEL ch) { return f.barColour(ch); }
};

TEST_F(ChannelSettingsWindowTest, ReferenceSetsTheOffsetsOfTheMeasuredChannels)
{
    f.startOn(SimProbeBuilder::revisionB(QStringLiteral("REF01")));
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_TEMPERATURE, true);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_1, true);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_2, false);
    f.window().setSensOffsetChanged_1(0.0);
    f.window().setSensOffsetChanged_4(0.3);
    f.access().session().channel(CHANNEL_TEMPERATURE).displayValue = 21.50;
    f.access().session().channel(CHANNEL_EXT_TEMPERATURE_1).displayValue = 22.10;
    f.access().session().channel(CHANNEL_EXT_TEMPERATURE_2).displayValue = 18.0;

    f.window().setSensEqualizedChecked_3(true);
    EXPECT_NEAR(f.panel().getOffset(CHANNEL_TEMPERATURE), 0.60, 1e-9);
    EXPECT_NEAR(f.access().offset(CHANNEL_TEMPERATURE), 0.60, 1e-9);
    // Not measured: keeps its offset.
    EXPECT_NEAR(f.panel().getOffset(CHANNEL_EXT_TEMPERATURE_2), 0.3, 1e-9);
    EXPECT_TRUE(panelWidget<QCheckBox>("sensEqualizedCheckBox_3")->isChecked());
    EXPECT_FALSE(panelWidget<QCheckBox>("sensEqualizedCheckBox_1")->isChecked());

    // Unchecking sets the other offsets to 0, not to their earlier values.
    f.window().setSensEqualizedChecked_3(false);
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_TEMPERATURE), 0.0);
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_EXT_TEMPERATURE_2), 0.0);
    EXPECT_FALSE(panelWidget<QCheckBox>("sensEqualizedCheckBox_3")->isChecked());
}

TEST_F(ChannelSettingsWindowTest, ReferenceChangesAreIgnoredWhileLogging)
{
    f.startOn(SimProbeBuilder::revisionB(QStringLiteral("REF02")));
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_TEMPERATURE, true);
    f.access().session().channel(CHANNEL_TEMPERATURE).displayValue = 20.0;
    f.access().session().channel(CHANNEL_EXT_TEMPERATURE_2).displayValue = 25.0;
    setLogging(true);
    f.window().setSensEqualizedChecked_4(true);
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_TEMPERATURE), 0.0);
    EXPECT_FALSE(panelWidget<QCheckBox>("sensEqualizedCheckBox_4")->isChecked());
    setLogging(false);
}

TEST_F(ChannelSettingsWindowTest, AnOffsetChangeShiftsEveryLoggedSample)
{
    f.startOn(SimProbeBuilder::revisionB(QStringLiteral("OFF01")));
    f.fillSeries(100);
    f.window().setSensOffsetChanged_2(0.25);
    const QVector<QPointF> before = f.access().session().loggedSeries(CHANNEL_HUMIDITY);
    f.window().setSensOffsetChanged_2(-0.5);
    const QVector<QPointF> &after = f.access().session().loggedSeries(CHANNEL_HUMIDITY);
    ASSERT_EQ(after.size(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(after[i].y(), before[i].y() - 0.75, 1e-9);
    EXPECT_DOUBLE_EQ(f.access().session().appliedOffset(CHANNEL_HUMIDITY), -0.5);
    EXPECT_DOUBLE_EQ(f.access().session().channel(CHANNEL_HUMIDITY).displayValue, after.last().y());
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_HUMIDITY), -0.5);
    // Other channels stay.
    EXPECT_NEAR(f.access().session().loggedSeries(CHANNEL_TEMPERATURE)[0].y(), 7.0, 1e-9);
}

TEST_F(ChannelSettingsWindowTest, AReconnectionKeepsTheOffsetsAndAnotherProbeStartsWithout)
{
    f.startOn(SimProbeBuilder::revisionB(QStringLiteral("OFF02")));
    f.window().setSensOffsetChanged_2(0.5);
    ASSERT_DOUBLE_EQ(f.access().session().appliedOffset(CHANNEL_HUMIDITY), 0.5);

    // The parameters read at a (re)connection leave the user's offsets as they are.
    ASSERT_TRUE(f.access().readDeviceParameters());
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_HUMIDITY), 0.5);
    EXPECT_DOUBLE_EQ(f.access().session().appliedOffset(CHANNEL_HUMIDITY), 0.5);

    // Data logged then follow a later change by the difference only.
    f.fillSeries(3);
    f.access().session().appliedOffset(CHANNEL_HUMIDITY) = 0.5;
    const QVector<QPointF> before = f.access().session().loggedSeries(CHANNEL_HUMIDITY);
    f.window().setSensOffsetChanged_2(0.75);
    const QVector<QPointF> &after = f.access().session().loggedSeries(CHANNEL_HUMIDITY);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(after[i].y(), before[i].y() + 0.25, 1e-9);

    // A probe chosen in the device dialog starts without offsets.
    DEVICE_SETTINGS chosen = f.window().currentDevice();
    f.window().deviceChange(&chosen);
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_HUMIDITY), 0.0);
    EXPECT_DOUBLE_EQ(f.access().session().appliedOffset(CHANNEL_HUMIDITY), 0.0);
}

TEST_F(ChannelSettingsWindowTest, WindowRecoloursTheGaugeByTheDisplayValue)
{
    f.startOn(SimProbeBuilder::revisionB(QStringLiteral("WIN01")));
    f.window().setAnalogRangeLowChanged_1(10.0);
    f.window().setAnalogRangeHighChanged_1(30.0);
    const struct {
        double value;
        QColor colour;
    } cases[] = {{9.99, Qt::blue}, {10.0, Qt::green}, {29.99, Qt::green}, {30.0, Qt::red}};
    for (const auto &c : cases) {
        f.access().session().channel(CHANNEL_TEMPERATURE).displayValue = c.value;
        f.window().setAnalogRangeHighChanged_1(30.0);
        EXPECT_EQ(gaugeColor(CHANNEL_TEMPERATURE), c.colour) << c.value;
    }
    EXPECT_DOUBLE_EQ(f.panel().getAnalogLow(CHANNEL_TEMPERATURE), 10.0);
    EXPECT_DOUBLE_EQ(panelWidget<QDoubleSpinBox>("analogLowBox_1")->maximum(), 29.0);
    EXPECT_DOUBLE_EQ(panelWidget<QDoubleSpinBox>("analogHighBox_1")->minimum(), 11.0);
}

TEST_F(ChannelSettingsWindowTest, BarRangeMovesTheGaugeAndTheBoxLimits)
{
    f.start();
    f.window().setAnalogRangeMaxChanged_3(60.0);
    f.window().setAnalogRangeMinChanged_3(-5.0);
    EXPECT_DOUBLE_EQ(f.access().gauges().barMinimum(CHANNEL_EXT_TEMPERATURE_1), -5.0);
    EXPECT_DOUBLE_EQ(f.gauge(CHANNEL_EXT_TEMPERATURE_1).lowerBound(), -5.0);
    EXPECT_DOUBLE_EQ(f.gauge(CHANNEL_EXT_TEMPERATURE_1).upperBound(), 60.0);
    QDoubleSpinBox *minBox = panelWidget<QDoubleSpinBox>("analogMinBox_3");
    QDoubleSpinBox *maxBox = panelWidget<QDoubleSpinBox>("analogMaxBox_3");
    EXPECT_DOUBLE_EQ(minBox->value(), -5.0);
    EXPECT_NEAR(minBox->minimum(), -273.15, 1e-9);
    EXPECT_DOUBLE_EQ(minBox->maximum(), 59.0);
    EXPECT_DOUBLE_EQ(maxBox->minimum(), -4.0);
    EXPECT_DOUBLE_EQ(maxBox->maximum(), 999.0);
    EXPECT_DOUBLE_EQ(maxBox->value(), 60.0);
}

// What the user sees when a channel is switched off and on again in the dialog: its
// box, value and dialog widgets go and come back, and the value it shows next is read
// afresh with its bar centred on it.
TEST_F(ChannelSettingsWindowTest, MeasuredSwitchesTheChannelsWidgets)
{
    const SENSOR_CHANNEL th1 = CHANNEL_EXT_TEMPERATURE_1;
    f.startOn(SimProbeBuilder::revisionB("MEAS1").constant(1, 21.0).constant(3, 45.0).absent(4));
    f.window().show();
    f.tick(3);
    ASSERT_TRUE(f.panel().isMeasuredChecked(th1)); // found available

    f.clickInPanel(QStringLiteral("sensMeasuredCheckBox_3"));
    EXPECT_FALSE(f.ui().measChanBox_3->isVisibleTo(&f.window()));
    EXPECT_FALSE(f.ui().lcdNumber_3->isEnabled());
    EXPECT_FALSE(panelWidget<QDoubleSpinBox>("analogMinBox_3")->isEnabled());
    // A bar range of its own meanwhile, far from the value.
    f.window().setAnalogRangeMinChanged_3(0.0);
    f.window().setAnalogRangeMaxChanged_3(19.0);
    f.tick();

    f.clickInPanel(QStringLiteral("sensMeasuredCheckBox_3"));
    EXPECT_TRUE(f.ui().measChanBox_3->isVisibleTo(&f.window()));
    EXPECT_TRUE(f.ui().lcdNumber_3->isEnabled());
    EXPECT_TRUE(f.panel().isDisplayedChecked(th1));
    EXPECT_TRUE(panelWidget<QDoubleSpinBox>("analogMinBox_3")->isEnabled());
    EXPECT_TRUE(panelWidget<QLineEdit>("identifierExtTempName_1")->isEnabled());
    f.tick();
    EXPECT_EQ(f.ui().lcdNumber_3->text(), QStringLiteral("45.00"));
    const GaugeRules::BarRange centred = GaugeRules::autoScaleRange(45.0);
    EXPECT_DOUBLE_EQ(f.gauge(th1).lowerBound(), centred.low);
    EXPECT_DOUBLE_EQ(f.gauge(th1).upperBound(), centred.high);
}

TEST_F(ChannelSettingsWindowTest, ActiveChannelsFollowTheMeasuredBoxes)
{
    f.start();
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_TEMPERATURE, true);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_HUMIDITY, false);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_1, false);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_2, true);
    f.access().collectMeasChanActive();
    EXPECT_EQ(f.access().activeChannelMask(), 1 | 8);
    // File data: the channels the data contain.
    f.access().fileDataShown() = true;
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        f.access().measurementSettings().channelInData[ch] = ch != CHANNEL_EXT_TEMPERATURE_2;
    f.access().collectMeasChanActive();
    EXPECT_EQ(f.access().activeChannelMask(), 1 | 2 | 4);
    f.access().fileDataShown() = false;
}

TEST_F(ChannelSettingsWindowTest, LockWhileLoggingAndReleaseByAvailability)
{
    f.start();
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_TEMPERATURE, true);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_1, true);
    f.panel().setDisplayedChecked(CHANNEL_EXT_TEMPERATURE_1, true);
    f.access().session().channel(CHANNEL_EXT_TEMPERATURE_1).availability = CHANNEL_NOT_AVAILABLE;
    f.access().session().channel(CHANNEL_EXT_TEMPERATURE_2).availability = CHANNEL_AVAILABLE;

    f.window().setSensEnabled(false);
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        EXPECT_FALSE(f.panel().isMeasuredEnabled(ch)) << ch;
        EXPECT_FALSE(panelWidget<QDoubleSpinBox>(qPrintable(QStringLiteral("sensOffsetBox_%1").arg(ch)))->isEnabled());
    }
    EXPECT_FALSE(panelWidget<QCheckBox>("sensEqualizedCheckBox_1")->isEnabled());
    EXPECT_FALSE(panelWidget<QLineEdit>("identifierExtTempName_1")->isEnabled());

    f.window().setSensEnabled(true);
    EXPECT_TRUE(f.panel().isMeasuredEnabled(CHANNEL_TEMPERATURE));
    EXPECT_TRUE(f.panel().isMeasuredEnabled(CHANNEL_HUMIDITY));
    EXPECT_FALSE(f.panel().isMeasuredEnabled(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_TRUE(f.panel().isMeasuredEnabled(CHANNEL_EXT_TEMPERATURE_2));
    EXPECT_TRUE(panelWidget<QCheckBox>("sensEqualizedCheckBox_1")->isEnabled());
    EXPECT_TRUE(panelWidget<QCheckBox>("sensEqualizedCheckBox_3")->isEnabled());
    EXPECT_TRUE(panelWidget<QDoubleSpinBox>("sensOffsetBox_3")->isEnabled());
    EXPECT_TRUE(panelWidget<QLineEdit>("identifierExtTempName_1")->isEnabled());
}

TEST_F(ChannelSettingsWindowTest, AvailabilitySetsTheMeasuredBox)
{
    f.start();
    setLogging(true);
    f.window().sensorNotAvailable(CHANNEL_EXT_TEMPERATURE_2);
    EXPECT_EQ(f.access().session().channel(CHANNEL_EXT_TEMPERATURE_2).availability, int(CHANNEL_NOT_AVAILABLE));
    EXPECT_FALSE(f.panel().isMeasuredEnabled(CHANNEL_EXT_TEMPERATURE_2));
    EXPECT_FALSE(f.panel().isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_2));
    EXPECT_FALSE(f.access().session().isMeasured(CHANNEL_EXT_TEMPERATURE_2));

    f.window().sensorAvailable(CHANNEL_EXT_TEMPERATURE_2);
    EXPECT_EQ(f.access().session().channel(CHANNEL_EXT_TEMPERATURE_2).availability, int(CHANNEL_AVAILABLE));
    EXPECT_TRUE(f.panel().isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_2));
    EXPECT_FALSE(f.panel().isMeasuredEnabled(CHANNEL_EXT_TEMPERATURE_2)); // still logging
    EXPECT_TRUE(f.access().session().isMeasured(CHANNEL_EXT_TEMPERATURE_2));
    EXPECT_TRUE(f.access().activeChannelMask() & 8);
    setLogging(false);
}

TEST_F(ChannelSettingsWindowTest, NamesRetitleTheChannel)
{
    f.start();
    f.panel().setExtName(CHANNEL_EXT_TEMPERATURE_1, QStringLiteral("Oven"));
    f.window().identifierExtTempNameChanged_1();
    EXPECT_EQ(f.access().extName(0), QStringLiteral("Oven"));
    EXPECT_EQ(f.ui().measChanBox_3->title(), QString::fromUtf8("Oven [\u00B0C]"));
    EXPECT_EQ(f.ui().propMeasTempExt1Label->text(), QString::fromUtf8("Oven [\u00B0C]"));

    f.panel().setExtName(CHANNEL_EXT_TEMPERATURE_2, QString());
    f.window().identifierExtTempNameChanged_2();
    EXPECT_EQ(f.ui().measChanBox_4->title(), QString::fromUtf8(" [\u00B0C]"));

    // Storing alone changes no title.
    f.window().setSensExtName1(QStringLiteral("Attic"));
    EXPECT_EQ(f.access().extName(0), QStringLiteral("Attic"));
    EXPECT_EQ(f.ui().measChanBox_3->title(), QString::fromUtf8("Oven [\u00B0C]"));
}

TEST_F(ChannelSettingsWindowTest, StatisticsRowIsClearedAndEnabled)
{
    f.start();
    f.ui().propMeasHumLabel->setText(QStringLiteral("Hum"));
    f.ui().minMeasHumValue->setText(QStringLiteral("1.00"));
    f.ui().fluctMeasHumValue->setText(QStringLiteral("2.00"));
    f.window().clearMeasPropValues(CHANNEL_HUMIDITY);
    for (QLabel *label :
         {f.ui().minMeasHumValue, f.ui().averMeasHumValue, f.ui().maxMeasHumValue, f.ui().fluctMeasHumValue})
        EXPECT_EQ(label->text(), QStringLiteral("-.--"));
    EXPECT_EQ(f.ui().propMeasHumLabel->text(), QStringLiteral("Hum"));
    f.window().setMeasPropEnabled(CHANNEL_EXT_TEMPERATURE_2, false);
    EXPECT_FALSE(f.ui().maxMeasTempExt2Value->isEnabledTo(f.ui().measurementPropertiesBox));
    f.window().setMeasPropEnabled(CHANNEL_EXT_TEMPERATURE_2, true);
    EXPECT_TRUE(f.ui().maxMeasTempExt2Value->isEnabledTo(f.ui().measurementPropertiesBox));
}

TEST_F(ChannelSettingsWindowTest, SettingsToDefaultRestoresTheDefaults)
{
    f.start();
    f.panel().setTemperatureUnitIndex(Fahrenheit);
    f.window().setSensMeasuredChecked_3(true);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_1, true);
    f.window().setSensOffsetChanged_1(2.0);
    f.window().setSensOffsetChanged_2(1.0);
    f.panel().setExtName(CHANNEL_EXT_TEMPERATURE_1, QStringLiteral("Oven"));
    f.window().identifierExtTempNameChanged_1();
    f.ui().measIntervalBox->setValue(7);
    f.ui().loggingControlChoice->setCurrentIndex(2);
    f.access().thermBeta(0) = 3500.0;

    f.clickInPanel(QStringLiteral("settingsDefaultButton"));
    EXPECT_EQ(f.window().temperatureUnit(), Celsius);
    EXPECT_EQ(f.panel().getTemperatureUnitIndex(), Celsius);
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        EXPECT_DOUBLE_EQ(f.panel().getOffset(ch), 0.0) << ch;
    EXPECT_TRUE(f.panel().isMeasuredChecked(CHANNEL_TEMPERATURE));
    EXPECT_TRUE(f.panel().isMeasuredChecked(CHANNEL_HUMIDITY));
    EXPECT_FALSE(f.panel().isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_FALSE(f.panel().isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_2));
    EXPECT_TRUE(f.panel().isDisplayedChecked(CHANNEL_TEMPERATURE));
    EXPECT_FALSE(f.panel().isDisplayedChecked(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_EQ(f.access().extName(0), QStringLiteral("TH1"));
    EXPECT_EQ(f.panel().getExtName(CHANNEL_EXT_TEMPERATURE_1), QStringLiteral("TH1"));
    EXPECT_EQ(f.ui().measChanBox_1->title(), QString::fromUtf8("Temperature [\u00B0C]"));
    EXPECT_EQ(f.ui().measIntervalBox->value(), 1);
    EXPECT_EQ(f.ui().loggingControlChoice->currentIndex(), 0);
    EXPECT_TRUE(f.ui().enableAveragingCheckBox->isChecked());
    EXPECT_EQ(f.ui().numberOfSamplesValue->value(), 100);
    EXPECT_DOUBLE_EQ(f.ui().durationOfLoggingValue->value(), 10.0);
    EXPECT_DOUBLE_EQ(f.access().thermBeta(0), 3988.0);
    EXPECT_DOUBLE_EQ(f.panel().getThermBeta(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 3988.0);
    EXPECT_DOUBLE_EQ(f.panel().getThermR0(CHANNEL_EXT_TEMPERATURE_2, SetupBox::Value), 10000.0);
    // Bar ranges back on the measurement ranges, in °C.
    EXPECT_NEAR(f.gauge(CHANNEL_TEMPERATURE).lowerBound(), -273.15, 1e-9);
    EXPECT_NEAR(f.gauge(CHANNEL_TEMPERATURE).upperBound(), 999.0, 1e-9);
}

} // namespace
