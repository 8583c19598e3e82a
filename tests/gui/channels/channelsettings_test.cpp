// Channel settings: the reference and offset rules, the range box limits, and the
// slots of the main window for measured, displayed, reference, offset, bar range,
// window, names, the lock while logging, availability and the defaults.
#include "channel_window_fixture.h"

#include "channels/ChannelRules.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <qwt_color_map.h>
#include <qwt_thermo.h>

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

class ChannelSettingsWindowTest : public ChannelWindowTest
{
protected:
    template <class T> T *panelWidget(const char *name) { return panel()->findChild<T *>(QLatin1String(name)); }
    // Logging as the settings see it: the start button checked (without starting a log).
    void setLogging(bool on)
    {
        const QSignalBlocker blocker(ui().StartStopButton);
        ui().StartStopButton->setChecked(on);
    }
    QColor gaugeColor(SENSOR_CHANNEL ch) { return access->gaugeColorMap(ch)->color1(); }
};

TEST_F(ChannelSettingsWindowTest, ReferenceSetsTheOffsetsOfTheMeasuredChannels)
{
    startWithProbe(SimProbeBuilder::revisionB(QStringLiteral("REF01")));
    panel()->setMeasuredChecked(CHANNEL_TEMPERATURE, true);
    panel()->setMeasuredChecked(CHANNEL_EXT_TEMPERATURE_1, true);
    panel()->setMeasuredChecked(CHANNEL_EXT_TEMPERATURE_2, false);
    window->setSensOffsetChanged_1(0.0);
    window->setSensOffsetChanged_4(0.3);
    access->channel(CHANNEL_TEMPERATURE).displayValue = 21.50;
    access->channel(CHANNEL_EXT_TEMPERATURE_1).displayValue = 22.10;
    access->channel(CHANNEL_EXT_TEMPERATURE_2).displayValue = 18.0;

    window->setSensEqualizedChecked_3(true);
    EXPECT_NEAR(panel()->getOffset(CHANNEL_TEMPERATURE), 0.60, 1e-9);
    EXPECT_NEAR(access->offset(CHANNEL_TEMPERATURE), 0.60, 1e-9);
    // Not measured: keeps its offset.
    EXPECT_NEAR(panel()->getOffset(CHANNEL_EXT_TEMPERATURE_2), 0.3, 1e-9);
    EXPECT_TRUE(panelWidget<QCheckBox>("sensEqualizedCheckBox_3")->isChecked());
    EXPECT_FALSE(panelWidget<QCheckBox>("sensEqualizedCheckBox_1")->isChecked());

    // Unchecking sets the other offsets to 0, not to their earlier values.
    window->setSensEqualizedChecked_3(false);
    EXPECT_DOUBLE_EQ(panel()->getOffset(CHANNEL_TEMPERATURE), 0.0);
    EXPECT_DOUBLE_EQ(panel()->getOffset(CHANNEL_EXT_TEMPERATURE_2), 0.0);
    EXPECT_FALSE(panelWidget<QCheckBox>("sensEqualizedCheckBox_3")->isChecked());
}

TEST_F(ChannelSettingsWindowTest, ReferenceChangesAreIgnoredWhileLogging)
{
    startWithProbe(SimProbeBuilder::revisionB(QStringLiteral("REF02")));
    panel()->setMeasuredChecked(CHANNEL_TEMPERATURE, true);
    access->channel(CHANNEL_TEMPERATURE).displayValue = 20.0;
    access->channel(CHANNEL_EXT_TEMPERATURE_2).displayValue = 25.0;
    setLogging(true);
    window->setSensEqualizedChecked_4(true);
    EXPECT_DOUBLE_EQ(panel()->getOffset(CHANNEL_TEMPERATURE), 0.0);
    EXPECT_FALSE(panelWidget<QCheckBox>("sensEqualizedCheckBox_4")->isChecked());
    setLogging(false);
}

TEST_F(ChannelSettingsWindowTest, AnOffsetChangeShiftsEveryLoggedSample)
{
    startWithProbe(SimProbeBuilder::revisionB(QStringLiteral("OFF01")));
    fillSeries(100);
    window->setSensOffsetChanged_2(0.25);
    const QVector<QPointF> before = access->loggedSeries(CHANNEL_HUMIDITY);
    window->setSensOffsetChanged_2(-0.5);
    const QVector<QPointF> &after = access->loggedSeries(CHANNEL_HUMIDITY);
    ASSERT_EQ(after.size(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(after[i].y(), before[i].y() - 0.75, 1e-9);
    EXPECT_DOUBLE_EQ(access->appliedOffset(CHANNEL_HUMIDITY), -0.5);
    EXPECT_DOUBLE_EQ(access->channel(CHANNEL_HUMIDITY).displayValue, after.last().y());
    EXPECT_DOUBLE_EQ(panel()->getOffset(CHANNEL_HUMIDITY), -0.5);
    // Other channels stay.
    EXPECT_NEAR(access->loggedSeries(CHANNEL_TEMPERATURE)[0].y(), 7.0, 1e-9);
}

TEST_F(ChannelSettingsWindowTest, AReconnectionKeepsTheOffsetsAndAnotherProbeStartsWithout)
{
    startWithProbe(SimProbeBuilder::revisionB(QStringLiteral("OFF02")));
    window->setSensOffsetChanged_2(0.5);
    ASSERT_DOUBLE_EQ(access->appliedOffset(CHANNEL_HUMIDITY), 0.5);

    // The parameters read at a (re)connection leave the user's offsets as they are.
    ASSERT_TRUE(access->readDeviceParameters());
    EXPECT_DOUBLE_EQ(panel()->getOffset(CHANNEL_HUMIDITY), 0.5);
    EXPECT_DOUBLE_EQ(access->appliedOffset(CHANNEL_HUMIDITY), 0.5);

    // Data logged then follow a later change by the difference only.
    fillSeries(3);
    access->appliedOffset(CHANNEL_HUMIDITY) = 0.5;
    const QVector<QPointF> before = access->loggedSeries(CHANNEL_HUMIDITY);
    window->setSensOffsetChanged_2(0.75);
    const QVector<QPointF> &after = access->loggedSeries(CHANNEL_HUMIDITY);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(after[i].y(), before[i].y() + 0.25, 1e-9);

    // A probe chosen in the device dialog starts without offsets.
    DEVICE_SETTINGS chosen = window->currentDevice();
    window->deviceChange(&chosen);
    EXPECT_DOUBLE_EQ(panel()->getOffset(CHANNEL_HUMIDITY), 0.0);
    EXPECT_DOUBLE_EQ(access->appliedOffset(CHANNEL_HUMIDITY), 0.0);
}

TEST_F(ChannelSettingsWindowTest, WindowRecoloursTheGaugeByTheDisplayValue)
{
    startWithProbe(SimProbeBuilder::revisionB(QStringLiteral("WIN01")));
    window->setAnalogRangeLowChanged_1(10.0);
    window->setAnalogRangeHighChanged_1(30.0);
    const struct {
        double value;
        QColor colour;
    } cases[] = {{9.99, Qt::blue}, {10.0, Qt::green}, {29.99, Qt::green}, {30.0, Qt::red}};
    for (const auto &c : cases) {
        access->channel(CHANNEL_TEMPERATURE).displayValue = c.value;
        window->setAnalogRangeHighChanged_1(30.0);
        EXPECT_EQ(gaugeColor(CHANNEL_TEMPERATURE), c.colour) << c.value;
    }
    EXPECT_DOUBLE_EQ(panel()->getAnalogLow(CHANNEL_TEMPERATURE), 10.0);
    EXPECT_DOUBLE_EQ(panelWidget<QDoubleSpinBox>("analogLowBox_1")->maximum(), 29.0);
    EXPECT_DOUBLE_EQ(panelWidget<QDoubleSpinBox>("analogHighBox_1")->minimum(), 11.0);
}

TEST_F(ChannelSettingsWindowTest, BarRangeMovesTheGaugeAndTheBoxLimits)
{
    startWithoutProbe();
    window->setAnalogRangeMaxChanged_3(60.0);
    window->setAnalogRangeMinChanged_3(-5.0);
    EXPECT_DOUBLE_EQ(access->analogRangeMin(CHANNEL_EXT_TEMPERATURE_1), -5.0);
    EXPECT_DOUBLE_EQ(access->gauge(CHANNEL_EXT_TEMPERATURE_1)->lowerBound(), -5.0);
    EXPECT_DOUBLE_EQ(access->gauge(CHANNEL_EXT_TEMPERATURE_1)->upperBound(), 60.0);
    QDoubleSpinBox *minBox = panelWidget<QDoubleSpinBox>("analogMinBox_3");
    QDoubleSpinBox *maxBox = panelWidget<QDoubleSpinBox>("analogMaxBox_3");
    EXPECT_DOUBLE_EQ(minBox->value(), -5.0);
    EXPECT_NEAR(minBox->minimum(), -273.15, 1e-9);
    EXPECT_DOUBLE_EQ(minBox->maximum(), 59.0);
    EXPECT_DOUBLE_EQ(maxBox->minimum(), -4.0);
    EXPECT_DOUBLE_EQ(maxBox->maximum(), 999.0);
    EXPECT_DOUBLE_EQ(maxBox->value(), 60.0);
}

TEST_F(ChannelSettingsWindowTest, MeasuredSwitchesTheChannelsWidgets)
{
    startWithoutProbe();
    window->show();
    // What a click on the box does: the box is ticked, the dialog calls the slot.
    panel()->setMeasuredChecked(CHANNEL_EXT_TEMPERATURE_1, true);
    window->setSensMeasuredChecked_3(true);
    EXPECT_TRUE(ui().measChanBox_3->isVisibleTo(window.get()));
    EXPECT_TRUE(ui().lcdNumber_3->isEnabled());
    EXPECT_TRUE(panel()->isDisplayedChecked(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_TRUE(access->displayed(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_TRUE(access->channelMeasured(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_TRUE(access->gaugeAutoScalePending(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_TRUE(access->firstValuePending(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_TRUE(panelWidget<QDoubleSpinBox>("analogMinBox_3")->isEnabled());
    EXPECT_TRUE(panelWidget<QLineEdit>("identifierExtTempName_1")->isEnabled());

    panel()->setMeasuredChecked(CHANNEL_EXT_TEMPERATURE_1, false);
    window->setSensMeasuredChecked_3(false);
    EXPECT_FALSE(ui().measChanBox_3->isVisibleTo(window.get()));
    EXPECT_FALSE(ui().lcdNumber_3->isEnabled());
    EXPECT_FALSE(access->channelMeasured(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_FALSE(access->measuredBefore(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_FALSE(panelWidget<QDoubleSpinBox>("analogMinBox_3")->isEnabled());
}

TEST_F(ChannelSettingsWindowTest, ActiveChannelsFollowTheMeasuredBoxes)
{
    startWithoutProbe();
    panel()->setMeasuredChecked(CHANNEL_TEMPERATURE, true);
    panel()->setMeasuredChecked(CHANNEL_HUMIDITY, false);
    panel()->setMeasuredChecked(CHANNEL_EXT_TEMPERATURE_1, false);
    panel()->setMeasuredChecked(CHANNEL_EXT_TEMPERATURE_2, true);
    access->collectMeasChanActive();
    EXPECT_EQ(access->activeChannelMask(), 1 | 8);
    // File data: the channels the data contain.
    access->fileDataShown() = true;
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        access->measurementSettings().channelInData[ch] = ch != CHANNEL_EXT_TEMPERATURE_2;
    access->collectMeasChanActive();
    EXPECT_EQ(access->activeChannelMask(), 1 | 2 | 4);
    access->fileDataShown() = false;
}

TEST_F(ChannelSettingsWindowTest, LockWhileLoggingAndReleaseByAvailability)
{
    startWithoutProbe();
    panel()->setMeasuredChecked(CHANNEL_TEMPERATURE, true);
    panel()->setMeasuredChecked(CHANNEL_EXT_TEMPERATURE_1, true);
    panel()->setDisplayedChecked(CHANNEL_EXT_TEMPERATURE_1, true);
    access->channel(CHANNEL_EXT_TEMPERATURE_1).availability = CHANNEL_NOT_AVAILABLE;
    access->channel(CHANNEL_EXT_TEMPERATURE_2).availability = CHANNEL_AVAILABLE;

    window->setSensEnabled(false);
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        EXPECT_FALSE(panel()->isMeasuredEnabled(ch)) << ch;
        EXPECT_FALSE(panelWidget<QDoubleSpinBox>(qPrintable(QStringLiteral("sensOffsetBox_%1").arg(ch)))->isEnabled());
    }
    EXPECT_FALSE(panelWidget<QCheckBox>("sensEqualizedCheckBox_1")->isEnabled());
    EXPECT_FALSE(panelWidget<QLineEdit>("identifierExtTempName_1")->isEnabled());

    window->setSensEnabled(true);
    EXPECT_TRUE(panel()->isMeasuredEnabled(CHANNEL_TEMPERATURE));
    EXPECT_TRUE(panel()->isMeasuredEnabled(CHANNEL_HUMIDITY));
    EXPECT_FALSE(panel()->isMeasuredEnabled(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_TRUE(panel()->isMeasuredEnabled(CHANNEL_EXT_TEMPERATURE_2));
    EXPECT_TRUE(panelWidget<QCheckBox>("sensEqualizedCheckBox_1")->isEnabled());
    EXPECT_TRUE(panelWidget<QCheckBox>("sensEqualizedCheckBox_3")->isEnabled());
    EXPECT_TRUE(panelWidget<QDoubleSpinBox>("sensOffsetBox_3")->isEnabled());
    EXPECT_TRUE(panelWidget<QLineEdit>("identifierExtTempName_1")->isEnabled());
}

TEST_F(ChannelSettingsWindowTest, AvailabilitySetsTheMeasuredBox)
{
    startWithoutProbe();
    setLogging(true);
    access->loggingActive() = true;
    window->sensorNotAvailable(CHANNEL_EXT_TEMPERATURE_2);
    EXPECT_EQ(access->channel(CHANNEL_EXT_TEMPERATURE_2).availability, int(CHANNEL_NOT_AVAILABLE));
    EXPECT_FALSE(panel()->isMeasuredEnabled(CHANNEL_EXT_TEMPERATURE_2));
    EXPECT_FALSE(panel()->isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_2));
    EXPECT_FALSE(access->channelMeasured(CHANNEL_EXT_TEMPERATURE_2));

    window->sensorAvailable(CHANNEL_EXT_TEMPERATURE_2);
    EXPECT_EQ(access->channel(CHANNEL_EXT_TEMPERATURE_2).availability, int(CHANNEL_AVAILABLE));
    EXPECT_TRUE(panel()->isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_2));
    EXPECT_FALSE(panel()->isMeasuredEnabled(CHANNEL_EXT_TEMPERATURE_2)); // still logging
    EXPECT_TRUE(access->channelMeasured(CHANNEL_EXT_TEMPERATURE_2));
    EXPECT_TRUE(access->activeChannelMask() & 8);
    access->loggingActive() = false;
    setLogging(false);
}

TEST_F(ChannelSettingsWindowTest, NamesRetitleTheChannel)
{
    startWithoutProbe();
    panel()->setExtName(CHANNEL_EXT_TEMPERATURE_1, QStringLiteral("Oven"));
    window->identifierExtTempNameChanged_1();
    EXPECT_EQ(access->extName(0), QStringLiteral("Oven"));
    EXPECT_EQ(ui().measChanBox_3->title(), QString::fromUtf8("Oven [\u00B0C]"));
    EXPECT_EQ(ui().propMeasTempExt1Label->text(), QString::fromUtf8("Oven [\u00B0C]"));

    panel()->setExtName(CHANNEL_EXT_TEMPERATURE_2, QString());
    window->identifierExtTempNameChanged_2();
    EXPECT_EQ(ui().measChanBox_4->title(), QString::fromUtf8(" [\u00B0C]"));

    // Storing alone changes no title.
    window->setSensExtName1(QStringLiteral("Attic"));
    EXPECT_EQ(access->extName(0), QStringLiteral("Attic"));
    EXPECT_EQ(ui().measChanBox_3->title(), QString::fromUtf8("Oven [\u00B0C]"));
}

TEST_F(ChannelSettingsWindowTest, StatisticsRowIsClearedAndEnabled)
{
    startWithoutProbe();
    ui().propMeasHumLabel->setText(QStringLiteral("Hum"));
    ui().minMeasHumValue->setText(QStringLiteral("1.00"));
    ui().fluctMeasHumValue->setText(QStringLiteral("2.00"));
    window->clearMeasPropValues(CHANNEL_HUMIDITY);
    for (QLabel *label : {ui().minMeasHumValue, ui().averMeasHumValue, ui().maxMeasHumValue, ui().fluctMeasHumValue})
        EXPECT_EQ(label->text(), QStringLiteral("-.--"));
    EXPECT_EQ(ui().propMeasHumLabel->text(), QStringLiteral("Hum"));
    window->setMeasPropEnabled(CHANNEL_EXT_TEMPERATURE_2, false);
    EXPECT_FALSE(ui().maxMeasTempExt2Value->isEnabledTo(ui().measurementPropertiesBox));
    window->setMeasPropEnabled(CHANNEL_EXT_TEMPERATURE_2, true);
    EXPECT_TRUE(ui().maxMeasTempExt2Value->isEnabledTo(ui().measurementPropertiesBox));
}

TEST_F(ChannelSettingsWindowTest, SettingsToDefaultRestoresTheDefaults)
{
    startWithoutProbe();
    panel()->setTemperatureUnitIndex(Fahrenheit);
    window->setSensMeasuredChecked_3(true);
    panel()->setMeasuredChecked(CHANNEL_EXT_TEMPERATURE_1, true);
    window->setSensOffsetChanged_1(2.0);
    window->setSensOffsetChanged_2(1.0);
    panel()->setExtName(CHANNEL_EXT_TEMPERATURE_1, QStringLiteral("Oven"));
    window->identifierExtTempNameChanged_1();
    ui().measIntervalBox->setValue(7);
    ui().loggingControlChoice->setCurrentIndex(2);
    access->thermBeta(0) = 3500.0;

    window->settingsToDefault();
    EXPECT_EQ(window->temperatureUnit(), Celsius);
    EXPECT_EQ(panel()->getTemperatureUnitIndex(), Celsius);
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        EXPECT_DOUBLE_EQ(panel()->getOffset(ch), 0.0) << ch;
    EXPECT_TRUE(panel()->isMeasuredChecked(CHANNEL_TEMPERATURE));
    EXPECT_TRUE(panel()->isMeasuredChecked(CHANNEL_HUMIDITY));
    EXPECT_FALSE(panel()->isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_FALSE(panel()->isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_2));
    EXPECT_TRUE(panel()->isDisplayedChecked(CHANNEL_TEMPERATURE));
    EXPECT_FALSE(panel()->isDisplayedChecked(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_EQ(access->extName(0), QStringLiteral("TH1"));
    EXPECT_EQ(panel()->getExtName(CHANNEL_EXT_TEMPERATURE_1), QStringLiteral("TH1"));
    EXPECT_EQ(ui().measChanBox_1->title(), QString::fromUtf8("Temperature [\u00B0C]"));
    EXPECT_EQ(ui().measIntervalBox->value(), 1);
    EXPECT_EQ(ui().loggingControlChoice->currentIndex(), 0);
    EXPECT_TRUE(ui().enableAveragingCheckBox->isChecked());
    EXPECT_EQ(ui().numberOfSamplesValue->value(), 100);
    EXPECT_DOUBLE_EQ(ui().durationOfLoggingValue->value(), 10.0);
    EXPECT_DOUBLE_EQ(access->thermBeta(0), 3988.0);
    EXPECT_DOUBLE_EQ(panel()->getThermBeta(CHANNEL_EXT_TEMPERATURE_1, SetupPanel::BoxValue), 3988.0);
    EXPECT_DOUBLE_EQ(panel()->getThermR0(CHANNEL_EXT_TEMPERATURE_2, SetupPanel::BoxValue), 10000.0);
    // Bar ranges back on the measurement ranges, in °C.
    EXPECT_NEAR(access->analogRangeMin(CHANNEL_TEMPERATURE), -273.15, 1e-9);
    EXPECT_NEAR(access->analogRangeMax(CHANNEL_TEMPERATURE), 999.0, 1e-9);
}

} // namespace
