// Channel settings: the reference and offset rules, the range box limits, and the
// slots of the main window for measured, displayed, reference, offset, bar range,
// window, names, the lock while logging, availability and the defaults.
#include "SetupPanelInput.h"
#include "WindowFixture.h"

#include "views/GaugeRules.h"

#include "channels/ChannelRules.h"

#include <QAbstractItemModel>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <qwt_color_map.h>
#include <qwt_thermo.h>

#include <gtest/gtest.h>

namespace {

// Checks how a channel's settings act on its values, first as plain calculations and then through
// the slots of a running window. ChannelRules works out offsets and box limits without a window;
// the later tests start one through WindowFixture, mostly on a simulated probe with known values.
// A tick reads the probe, logging fills the session's series, and a slot or a click then changes a
// setting. The result is looked up where it has to agree: in the setup panel, the session, the
// gauges, the titles and the value table. Values must be read or logged before a test changes the
// settings that act on them.
TEST(ChannelRulesTest, ReferenceOffsetMakesTheChannelShowTheReferenceValue)
{
    struct Case {
        // valueK already contains offset, so the new offset is offset + valueRef - valueK: 0.0 +
        // 22.10 - 21.50 = 0.60, and 0.5 + 22.10 - 22.60 = 0.0.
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
    // The samples already contain 0.5, so moving to 2.0 adds only the difference of 1.5: 10.0
    // becomes 11.5 and -3.0 becomes -1.5. The x values stay.
    ChannelRules::reoffsetSeries(series, 0.5, 2.0);
    EXPECT_EQ(series, (QVector<QPointF>{{0, 11.5}, {1, 13.0}, {2, -1.5}}));
    QVector<QPointF> empty;
    ChannelRules::reoffsetSeries(empty, 1.0, 2.0);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(ChannelRulesTest, BoxLimitsKeepOneUnitApartInsideTheMeasurementRange)
{
    // The upper end of a range is 50, so the box of the lower end stops at 49; below, a lower end
    // of 10 lets the box of the upper end begin at 11. The two ends can so never meet or cross,
    // and the far limits are those of the measurement range.
    const ChannelRules::BoxLimits lower = ChannelRules::lowerBoxLimits(-273.15, 50.0);
    EXPECT_DOUBLE_EQ(lower.minimum, -273.15);
    EXPECT_DOUBLE_EQ(lower.maximum, 49.0);
    const ChannelRules::BoxLimits upper = ChannelRules::upperBoxLimits(10.0, 999.0);
    EXPECT_DOUBLE_EQ(upper.minimum, 11.0);
    EXPECT_DOUBLE_EQ(upper.maximum, 999.0);
}

// Gives every test its own window fixture and short ways to the places where a setting shows. The
// window opens only when a test calls start() or startOn().
class ChannelSettingsWindowTest : public ::testing::Test
{
protected:
    WindowFixture f;

    // Finds a widget by type and object name and gives null if there is none. The tests use the
    // result at once, so both must match the panel.
    template <class T> T *panelWidget(const char *name) { return f.panel().findChild<T *>(QLatin1String(name)); }
    QColor gaugeColor(SENSOR_CHANNEL ch) { return f.barColour(ch); }
    // A reference to the session's own series, which changes with every new sample or offset. A
    // test that compares before and after has to copy the series first.
    const SampleSeries &logged(SENSOR_CHANNEL ch) { return f.window().session().data().series[ch]; }
    // A cell of the value table (column 1 … 4: channel 1 … 4) and a header.
    QString tableCell(int row, int column) { return f.ui().treeView_Table->model()->index(row, column).data().toString(); }
    // The values of a row of the value table, channel 1 … 4.
    QString tableValues(int row)
    {
        // Joins the four cells with single spaces, so that a test can compare a whole row with one
        // string such as "21.00 45.00 25.00 18.00".
        QStringList cells;
        for (int column = 1; column <= 4; ++column)
            cells.append(tableCell(row, column));
        return cells.join(QLatin1Char(' '));
    }
    QString tableHeader(int column)
    {
        return f.ui().treeView_Table->model()->headerData(column, Qt::Horizontal).toString();
    }
};

TEST_F(ChannelSettingsWindowTest, ReferenceSetsTheOffsetsOfTheMeasuredChannels)
{
    f.startOn(
        SimProbeBuilder::revisionB(QStringLiteral("REF01")).constant(1, 21.50).constant(3, 22.10).constant(4, 18.0));
    // Lets the window read the probe before the measured boxes are set, so that the values checked
    // below are there.
    f.tick(3);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_TEMPERATURE, true);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_1, true);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_2, false);
    f.window().setSensOffsetChanged_1(0.0);
    // An offset other than 0 on the channel that is not measured, to show later that setting the
    // reference leaves it alone.
    f.window().setSensOffsetChanged_4(0.3);
    // The two display values give the expected offset: 22.10 - 21.50 = 0.60. If they were wrong,
    // the checks on the offset would say nothing.
    ASSERT_NEAR(f.window().channelState(CHANNEL_TEMPERATURE).displayValue, 21.50, 1e-9);
    ASSERT_NEAR(f.window().channelState(CHANNEL_EXT_TEMPERATURE_1).displayValue, 22.10, 1e-9);

    f.window().setSensEqualizedChecked_3(true);
    // The panel shows the offset and the session applies it, so both have to hold the same value.
    EXPECT_NEAR(f.panel().getOffset(CHANNEL_TEMPERATURE), 0.60, 1e-9);
    EXPECT_NEAR(f.window().session().offset(CHANNEL_TEMPERATURE), 0.60, 1e-9);
    // Not measured: keeps its offset.
    EXPECT_NEAR(f.panel().getOffset(CHANNEL_EXT_TEMPERATURE_2), 0.3, 1e-9);
    EXPECT_TRUE(panelWidget<QCheckBox>("sensEqualizedCheckBox_3")->isChecked());
    // Only the box of the reference channel is checked, not those of the channels adjusted to it.
    EXPECT_FALSE(panelWidget<QCheckBox>("sensEqualizedCheckBox_1")->isChecked());

    // Unchecking sets the other offsets to 0, not to their earlier values.
    f.window().setSensEqualizedChecked_3(false);
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_TEMPERATURE), 0.0);
    // Channel 4 loses its 0.3 here although it is not measured: removing the reference clears more
    // channels than setting it has changed.
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_EXT_TEMPERATURE_2), 0.0);
    EXPECT_FALSE(panelWidget<QCheckBox>("sensEqualizedCheckBox_3")->isChecked());
}

TEST_F(ChannelSettingsWindowTest, ReferenceChangesAreIgnoredWhileLogging)
{
    f.startOn(SimProbeBuilder::revisionB(QStringLiteral("REF02")).constant(1, 20.0).constant(4, 25.0));
    f.tick(3);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_TEMPERATURE, true);
    // Channel 1 reads 20 and channel 4 reads 25, so a change that was let through would show as an
    // offset of 5 on channel 1.
    ASSERT_NEAR(f.window().channelState(CHANNEL_EXT_TEMPERATURE_2).displayValue, 25.0, 1e-9);
    f.startLogging();
    // The box is locked while logging; the slot refuses the change all the same.
    f.window().setSensEqualizedChecked_4(true);
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_TEMPERATURE), 0.0);
    EXPECT_FALSE(panelWidget<QCheckBox>("sensEqualizedCheckBox_4")->isChecked());
    f.stopLogging();
}

TEST_F(ChannelSettingsWindowTest, AnOffsetChangeShiftsEveryLoggedSample)
{
    // 100 different values, from 40.0 to 76.63, so that a sample that is left out, moved twice or
    // put in the wrong place is noticed.
    QVector<double> humidity;
    for (int i = 0; i < 100; ++i)
        humidity.append(40.0 + 0.37 * i);
    f.startOn(SimProbeBuilder::revisionB(QStringLiteral("OFF01")).constant(1, 7.0).values(2, humidity, true));
    f.logSamples(100);
    f.window().setSensOffsetChanged_2(0.25);
    // A copy, since the next offset change rewrites the series in place.
    const QVector<QPointF> before = logged(CHANNEL_HUMIDITY);
    f.window().setSensOffsetChanged_2(-0.5);
    const QVector<QPointF> after = logged(CHANNEL_HUMIDITY);
    ASSERT_EQ(after.size(), 100);
    // From 0.25 to -0.5 is a step of -0.75, and every sample must move by exactly that, not by the
    // new offset.
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(after[i].y(), before[i].y() - 0.75, 1e-9);
    EXPECT_DOUBLE_EQ(f.window().session().offset(CHANNEL_HUMIDITY), -0.5);
    // The value on display moves together with the log and equals its last sample, without waiting
    // for another reading.
    EXPECT_DOUBLE_EQ(f.window().channelState(CHANNEL_HUMIDITY).displayValue, after.last().y());
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_HUMIDITY), -0.5);
    // The data contain -0.5 now: back to no offset moves them by 0.5.
    f.window().setSensOffsetChanged_2(0.0);
    EXPECT_NEAR(logged(CHANNEL_HUMIDITY).first().y(), after.first().y() + 0.5, 1e-9);
    // Other channels stay.
    EXPECT_NEAR(logged(CHANNEL_TEMPERATURE)[0].y(), 7.0, 1e-9);
}

TEST_F(ChannelSettingsWindowTest, AReconnectionKeepsTheOffsetsAndAnotherProbeStartsWithout)
{
    // The second read of the temperature fails (the first is the connection's).
    f.startOn(SimProbeBuilder::revisionB(QStringLiteral("OFF02")).status(1, 2, KVHQX_ERROR_TIMEOUT));
    f.window().setSensOffsetChanged_2(0.5);
    ASSERT_DOUBLE_EQ(f.window().session().offset(CHANNEL_HUMIDITY), 0.5);

    // The failed read suspends the connection; after the grace period the window connects
    // again, and the parameters read then leave the user's offsets as they are.
    f.tick();
    // One failed read is enough to suspend the connection, but it does not yet drop the probe.
    ASSERT_EQ(f.window().currentDevice().handle, HANDLE_SUSPENDED);
    // Moves the manual clock past the grace period without real waiting; the tick after it makes
    // the window connect again.
    f.clock().advanceMs(10000);
    f.tick();
    // Neither suspended nor empty: both checks together show that a probe is connected again.
    ASSERT_NE(f.window().currentDevice().handle, HANDLE_SUSPENDED);
    ASSERT_NE(f.window().currentDevice().handle, HANDLE_NONE);
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_HUMIDITY), 0.5);
    EXPECT_DOUBLE_EQ(f.window().session().offset(CHANNEL_HUMIDITY), 0.5);

    // Data logged then follow a later change by the difference only.
    f.logSamples(3);
    const QVector<QPointF> before = logged(CHANNEL_HUMIDITY);
    // From 0.5 to 0.75 the samples move by 0.25. Had the reconnection lost the old offset, they
    // would move by 0.75.
    f.window().setSensOffsetChanged_2(0.75);
    const QVector<QPointF> &after = logged(CHANNEL_HUMIDITY);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(after[i].y(), before[i].y() + 0.25, 1e-9);

    // A probe chosen in the device dialog starts without offsets.
    DEVICE_SETTINGS chosen = f.window().currentDevice();
    f.window().deviceChange(&chosen);
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_HUMIDITY), 0.0);
    EXPECT_DOUBLE_EQ(f.window().session().offset(CHANNEL_HUMIDITY), 0.0);
}

TEST_F(ChannelSettingsWindowTest, WindowRecoloursTheGaugeByTheDisplayValue)
{
    // The values lie on and just below the limits of the window 10 to 30: 10.0 already counts as
    // inside and is green, while 30.0 is already above it and red.
    const struct {
        double value;
        QColor colour;
    } cases[] = {{9.99, Qt::blue}, {10.0, Qt::green}, {29.99, Qt::green}, {30.0, Qt::red}};
    // One value a read, the first for the read at the connection.
    QVector<double> values{cases[0].value};
    for (const auto &c : cases)
        values.append(c.value);
    f.startOn(SimProbeBuilder::revisionB(QStringLiteral("WIN01")).values(1, values, true));
    for (const auto &c : cases) {
        // The value comes while the window lies above it (the bar blue) ...
        f.window().setAnalogRangeHighChanged_1(50.0);
        // The order of the calls keeps the lower limit under the upper one. Going up, the upper
        // limit moves first, to 50 and then 40; going down, the lower one moves first, to 10 and
        // then 30.
        f.window().setAnalogRangeLowChanged_1(40.0);
        f.tick();
        // Makes sure that the reading belongs to this case; one reading too many or too few would
        // shift all colours.
        ASSERT_DOUBLE_EQ(f.window().channelState(CHANNEL_TEMPERATURE).displayValue, c.value);
        // ... and the window moved to 10 … 30 recolours the bar by it.
        f.window().setAnalogRangeLowChanged_1(10.0);
        f.window().setAnalogRangeHighChanged_1(30.0);
        EXPECT_EQ(gaugeColor(CHANNEL_TEMPERATURE), c.colour) << c.value;
    }
    EXPECT_DOUBLE_EQ(f.panel().getAnalogLow(CHANNEL_TEMPERATURE), 10.0);
    // The window 10 to 30 bounds its own boxes one unit apart: the lower box ends at 30 - 1, the
    // upper begins at 10 + 1.
    EXPECT_DOUBLE_EQ(panelWidget<QDoubleSpinBox>("analogLowBox_1")->maximum(), 29.0);
    EXPECT_DOUBLE_EQ(panelWidget<QDoubleSpinBox>("analogHighBox_1")->minimum(), 11.0);
}

TEST_F(ChannelSettingsWindowTest, BarRangeMovesTheGaugeAndTheBoxLimits)
{
    f.start();
    // No probe is needed, as the bar range is a setting of the display and not a reading.
    f.window().setAnalogRangeMaxChanged_3(60.0);
    f.window().setAnalogRangeMinChanged_3(-5.0);
    EXPECT_DOUBLE_EQ(f.gauge(CHANNEL_EXT_TEMPERATURE_1).lowerBound(), -5.0);
    EXPECT_DOUBLE_EQ(f.gauge(CHANNEL_EXT_TEMPERATURE_1).upperBound(), 60.0);
    QDoubleSpinBox *minBox = panelWidget<QDoubleSpinBox>("analogMinBox_3");
    QDoubleSpinBox *maxBox = panelWidget<QDoubleSpinBox>("analogMaxBox_3");
    EXPECT_DOUBLE_EQ(minBox->value(), -5.0);
    EXPECT_NEAR(minBox->minimum(), -273.15, 1e-9);
    // With the range -5 to 60 the lower box may go up to 60 - 1 = 59 and the upper box down to -5
    // + 1 = -4. The outer limits stay those of the measurement range.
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

    // Clicks the box as a user would, so the connection from the panel to the window is tested
    // along with its effect.
    f.clickInPanel(QStringLiteral("sensMeasuredCheckBox_3"));
    // isVisibleTo() asks whether the box itself is hidden within the window, so the result does
    // not depend on the window being on the screen.
    EXPECT_FALSE(f.ui().measChanBox_3->isVisibleTo(&f.window()));
    EXPECT_FALSE(f.ui().lcdNumber_3->isEnabled());
    EXPECT_FALSE(panelWidget<QDoubleSpinBox>("analogMinBox_3")->isEnabled());
    // A bar range of its own meanwhile, far from the value.
    f.window().setAnalogRangeMinChanged_3(0.0);
    // The range 0 to 19 leaves out the value 45, so a bar that was not centred again would be
    // found at these limits.
    f.window().setAnalogRangeMaxChanged_3(19.0);
    f.tick();

    f.clickInPanel(QStringLiteral("sensMeasuredCheckBox_3"));
    EXPECT_TRUE(f.ui().measChanBox_3->isVisibleTo(&f.window()));
    EXPECT_TRUE(f.ui().lcdNumber_3->isEnabled());
    EXPECT_TRUE(f.panel().isDisplayedChecked(th1));
    EXPECT_TRUE(panelWidget<QDoubleSpinBox>("analogMinBox_3")->isEnabled());
    EXPECT_TRUE(panelWidget<QLineEdit>("identifierExtTempName_1")->isEnabled());
    // Switching on does not bring the value by itself; the next tick reads it, and only then can
    // the text and the bar range be checked.
    f.tick();
    EXPECT_EQ(f.ui().lcdNumber_3->text(), QStringLiteral("45.00"));
    // The limits come from the rule for 45.0 and are not written out, so this test checks that the
    // rule is used and not its numbers.
    const GaugeRules::BarRange centred = GaugeRules::autoScaleRange(45.0);
    EXPECT_DOUBLE_EQ(f.gauge(th1).lowerBound(), centred.low);
    EXPECT_DOUBLE_EQ(f.gauge(th1).upperBound(), centred.high);
}

TEST_F(ChannelSettingsWindowTest, ActiveChannelsFollowTheMeasuredBoxes)
{
    // Every channel logged, so that the value table has a value of each.
    f.startOn(SimProbeBuilder::revisionB(QStringLiteral("ACT1"))
                  .constant(1, 21.0)
                  .constant(2, 45.0)
                  .constant(3, 25.0)
                  .constant(4, 18.0));
    f.tick(3);
    f.logSamples(2);
    // Row 0 holds a value of every channel, so each --.-- that appears later comes from the
    // settings and not from missing data.
    ASSERT_EQ(tableValues(0), QStringLiteral("21.00 45.00 25.00 18.00"));
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_TEMPERATURE, true);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_HUMIDITY, false);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_1, false);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_2, true);
    // Rows written anew (after an offset change, say) show the active channels only.
    f.window().setSensOffsetChanged_1(0.0);
    // The offset was 0 before, so the call above only makes the table write its rows again; the
    // values stay and the two channels switched off lose theirs.
    EXPECT_EQ(tableValues(0), QStringLiteral("21.00 --.-- --.-- 18.00"));

    // File data: the channels the data contain. Data logged without TH2 are saved, and
    // opened again while humidity is not measured.
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_HUMIDITY, true);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_1, true);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_2, false);
    f.logSamples(3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.txt"));
    // The file name must be ready before the slot runs, because the slot asks for it during the
    // call.
    f.prompt().answerFile(path);
    f.window().saveDataFileClicked();
    // Stops here if nothing was saved, as opening the file below would then fail for another
    // reason.
    ASSERT_TRUE(QFile::exists(path));
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_HUMIDITY, false);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_2, true);
    f.window().setSensOffsetChanged_1(0.0);
    // The state before opening: humidity was logged but is not measured now, and TH2 is measured
    // but was not logged. So both of them show no value.
    ASSERT_EQ(tableValues(0), QStringLiteral("21.00 --.-- 25.00 --.--"));
    f.prompt().answerFile(path);
    f.window().openDataFileClicked();
    ASSERT_EQ(f.window().session().data().count(), 3);
    // Humidity shows again although its box is off, and TH2 stays empty although its box is on:
    // for file data the channels in the file decide, not the measured boxes.
    EXPECT_EQ(tableValues(0), QStringLiteral("21.00 45.00 25.00 --.--"));
}

TEST_F(ChannelSettingsWindowTest, LockWhileLoggingAndReleaseByAvailability)
{
    // TH1 is found missing, TH2 found; the user then measures TH1 all the same.
    f.startOn(SimProbeBuilder::revisionB(QStringLiteral("LOCK1")).absent(3).constant(4, 20.0));
    f.tick(4);
    ASSERT_EQ(f.window().channelState(CHANNEL_EXT_TEMPERATURE_1).availability, int(CHANNEL_NOT_AVAILABLE));
    ASSERT_EQ(f.window().channelState(CHANNEL_EXT_TEMPERATURE_2).availability, int(CHANNEL_AVAILABLE));
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_TEMPERATURE, true);
    // Puts TH1 into the mixed state this test needs: measured by the user's choice, yet known to
    // be missing.
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_1, true);
    f.panel().setDisplayedChecked(CHANNEL_EXT_TEMPERATURE_1, true);

    f.window().setSensEnabled(false);
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        EXPECT_FALSE(f.panel().isMeasuredEnabled(ch)) << ch;
        // The box names end in the channel number, so one loop reaches the offset box of every
        // channel.
        EXPECT_FALSE(panelWidget<QDoubleSpinBox>(qPrintable(QStringLiteral("sensOffsetBox_%1").arg(ch)))->isEnabled());
    }
    EXPECT_FALSE(panelWidget<QCheckBox>("sensEqualizedCheckBox_1")->isEnabled());
    EXPECT_FALSE(panelWidget<QLineEdit>("identifierExtTempName_1")->isEnabled());

    f.window().setSensEnabled(true);
    EXPECT_TRUE(f.panel().isMeasuredEnabled(CHANNEL_TEMPERATURE));
    EXPECT_TRUE(f.panel().isMeasuredEnabled(CHANNEL_HUMIDITY));
    // Releasing the lock does not free everything: the measured box of a channel that is not
    // available remains locked.
    EXPECT_FALSE(f.panel().isMeasuredEnabled(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_TRUE(f.panel().isMeasuredEnabled(CHANNEL_EXT_TEMPERATURE_2));
    EXPECT_TRUE(panelWidget<QCheckBox>("sensEqualizedCheckBox_1")->isEnabled());
    EXPECT_TRUE(panelWidget<QCheckBox>("sensEqualizedCheckBox_3")->isEnabled());
    // Offset, reference and name go by whether the channel is measured. TH1 is measured, so these
    // are free again although its measured box is not.
    EXPECT_TRUE(panelWidget<QDoubleSpinBox>("sensOffsetBox_3")->isEnabled());
    EXPECT_TRUE(panelWidget<QLineEdit>("identifierExtTempName_1")->isEnabled());
}

TEST_F(ChannelSettingsWindowTest, AvailabilitySetsTheMeasuredBox)
{
    f.startOn(SimProbeBuilder::revisionB(QStringLiteral("AVAIL1")).constant(4, 20.0));
    f.configure(1, false);
    f.startLogging();
    // Reports the loss directly to the window, in the middle of logging, when the user could not
    // change the measured box.
    f.window().sensorNotAvailable(CHANNEL_EXT_TEMPERATURE_2);
    EXPECT_EQ(f.window().channelState(CHANNEL_EXT_TEMPERATURE_2).availability, int(CHANNEL_NOT_AVAILABLE));
    EXPECT_FALSE(f.panel().isMeasuredEnabled(CHANNEL_EXT_TEMPERATURE_2));
    EXPECT_FALSE(f.panel().isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_2));
    // The channel state, the panel and the session have to agree, otherwise the box would show
    // something else than what is logged.
    EXPECT_FALSE(f.window().session().isMeasured(CHANNEL_EXT_TEMPERATURE_2));

    f.window().sensorAvailable(CHANNEL_EXT_TEMPERATURE_2);
    EXPECT_EQ(f.window().channelState(CHANNEL_EXT_TEMPERATURE_2).availability, int(CHANNEL_AVAILABLE));
    // A channel that comes back is measured again without the user, even while its box is locked.
    EXPECT_TRUE(f.panel().isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_2));
    EXPECT_FALSE(f.panel().isMeasuredEnabled(CHANNEL_EXT_TEMPERATURE_2)); // still logging
    EXPECT_TRUE(f.window().session().isMeasured(CHANNEL_EXT_TEMPERATURE_2));
    // Active again: the next sample's row of the value table shows its value.
    f.tick();
    const int rows = logged(CHANNEL_EXT_TEMPERATURE_2).size();
    // Without a sample rows - 1 would be -1 and name no row of the table.
    ASSERT_GT(rows, 0);
    EXPECT_EQ(tableCell(rows - 1, 4), QStringLiteral("20.00"));
    f.stopLogging();
}

TEST_F(ChannelSettingsWindowTest, NamesRetitleTheChannel)
{
    f.start();
    f.panel().setExtName(CHANNEL_EXT_TEMPERATURE_1, QStringLiteral("Oven"));
    // setExtName() only fills in the field; this slot takes the name from there and writes it into
    // the table header, the box and the statistics row.
    f.window().identifierExtTempNameChanged_1();
    EXPECT_EQ(tableHeader(3), QString::fromUtf8("Oven [\u00B0C]"));
    EXPECT_EQ(f.ui().measChanBox_3->title(), QString::fromUtf8("Oven [\u00B0C]"));
    EXPECT_EQ(f.ui().propMeasTempExt1Label->text(), QString::fromUtf8("Oven [\u00B0C]"));

    // An empty name is allowed and not replaced by a default; the title then begins with the space
    // before the unit.
    f.panel().setExtName(CHANNEL_EXT_TEMPERATURE_2, QString());
    f.window().identifierExtTempNameChanged_2();
    EXPECT_EQ(f.ui().measChanBox_4->title(), QString::fromUtf8(" [\u00B0C]"));

    // Storing alone changes no title.
    f.window().setSensExtName1(QStringLiteral("Attic"));
    // setSensExtName1() keeps the name but leaves the titles alone until signalNameChanged() below
    // takes it over.
    EXPECT_EQ(f.ui().measChanBox_3->title(), QString::fromUtf8("Oven [\u00B0C]"));
    // The name stored is the one the titles take next.
    f.window().signalNameChanged();
    EXPECT_EQ(f.ui().measChanBox_3->title(), QString::fromUtf8("Attic [\u00B0C]"));
    EXPECT_EQ(tableHeader(3), QString::fromUtf8("Attic [\u00B0C]"));
}

TEST_F(ChannelSettingsWindowTest, StatisticsRowIsClearedAndEnabled)
{
    f.start();
    // The name label is filled as well, to show that clearing empties the four values but not the
    // name of the row.
    f.ui().propMeasHumLabel->setText(QStringLiteral("Hum"));
    f.ui().minMeasHumValue->setText(QStringLiteral("1.00"));
    f.ui().fluctMeasHumValue->setText(QStringLiteral("2.00"));
    f.window().clearMeasPropValues(CHANNEL_HUMIDITY);
    for (QLabel *label :
         {f.ui().minMeasHumValue, f.ui().averMeasHumValue, f.ui().maxMeasHumValue, f.ui().fluctMeasHumValue})
        EXPECT_EQ(label->text(), QStringLiteral("-.--"));
    EXPECT_EQ(f.ui().propMeasHumLabel->text(), QStringLiteral("Hum"));
    f.window().setMeasPropEnabled(CHANNEL_EXT_TEMPERATURE_2, false);
    // Asks only about the widgets between the value and its box, so a box that is itself disabled
    // does not affect the answer.
    EXPECT_FALSE(f.ui().maxMeasTempExt2Value->isEnabledTo(f.ui().measurementPropertiesBox));
    f.window().setMeasPropEnabled(CHANNEL_EXT_TEMPERATURE_2, true);
    EXPECT_TRUE(f.ui().maxMeasTempExt2Value->isEnabledTo(f.ui().measurementPropertiesBox));
}

TEST_F(ChannelSettingsWindowTest, SettingsToDefaultRestoresTheDefaults)
{
    f.start();
    // From here on the settings are moved away from their defaults, so that the checks after the
    // click prove a reset and not an untouched value.
    f.panel().setTemperatureUnitIndex(Fahrenheit);
    f.window().setSensMeasuredChecked_3(true);
    SetupPanelInput::setMeasured(f.panel(), CHANNEL_EXT_TEMPERATURE_1, true);
    f.window().setSensOffsetChanged_1(2.0);
    f.window().setSensOffsetChanged_2(1.0);
    f.panel().setExtName(CHANNEL_EXT_TEMPERATURE_1, QStringLiteral("Oven"));
    f.window().identifierExtTempNameChanged_1();
    f.ui().measIntervalBox->setValue(7);
    f.ui().loggingControlChoice->setCurrentIndex(2);
    // Without a probe the value is kept for the next connection.
    f.window().sensThermBetaChanged_1(3500.0);
    // Shows that 3500 has really been taken over; without that, finding 3988 at the end would
    // prove nothing.
    ASSERT_DOUBLE_EQ(f.panel().getThermBeta(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 3500.0);

    f.clickInPanel(QStringLiteral("settingsDefaultButton"));
    // The unit is held by the window and shown by the panel; the reset has to bring back both.
    EXPECT_EQ(f.window().temperatureUnit(), Celsius);
    EXPECT_EQ(f.panel().getTemperatureUnitIndex(), Celsius);
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        EXPECT_DOUBLE_EQ(f.panel().getOffset(ch), 0.0) << ch;
    EXPECT_TRUE(f.panel().isMeasuredChecked(CHANNEL_TEMPERATURE));
    EXPECT_TRUE(f.panel().isMeasuredChecked(CHANNEL_HUMIDITY));
    // By default only temperature and humidity are measured; the external channels are switched
    // off, including channel 3, which was on.
    EXPECT_FALSE(f.panel().isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_FALSE(f.panel().isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_2));
    EXPECT_TRUE(f.panel().isDisplayedChecked(CHANNEL_TEMPERATURE));
    EXPECT_FALSE(f.panel().isDisplayedChecked(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_EQ(f.ui().measChanBox_3->title(), QString::fromUtf8("TH1 [\u00B0C]"));
    EXPECT_EQ(f.panel().getExtName(CHANNEL_EXT_TEMPERATURE_1), QStringLiteral("TH1"));
    EXPECT_EQ(f.ui().measChanBox_1->title(), QString::fromUtf8("Temperature [\u00B0C]"));
    EXPECT_EQ(f.ui().measIntervalBox->value(), 1);
    EXPECT_EQ(f.ui().loggingControlChoice->currentIndex(), 0);
    EXPECT_TRUE(f.ui().enableAveragingCheckBox->isChecked());
    EXPECT_EQ(f.ui().numberOfSamplesValue->value(), 100);
    EXPECT_DOUBLE_EQ(f.ui().durationOfLoggingValue->value(), 10.0);
    EXPECT_DOUBLE_EQ(f.panel().getThermBeta(CHANNEL_EXT_TEMPERATURE_1, SetupBox::Value), 3988.0);
    // Channel 4 was not changed above, so this also shows that the reset leaves the right value
    // where it already was.
    EXPECT_DOUBLE_EQ(f.panel().getThermR0(CHANNEL_EXT_TEMPERATURE_2, SetupBox::Value), 10000.0);
    // Bar ranges back on the measurement ranges, in °C.
    EXPECT_NEAR(f.gauge(CHANNEL_TEMPERATURE).lowerBound(), -273.15, 1e-9);
    // The limits are compared in °C because the unit had been Fahrenheit: a gauge left in that
    // unit would begin at -459.67 and not at -273.15.
    EXPECT_NEAR(f.gauge(CHANNEL_TEMPERATURE).upperBound(), 999.0, 1e-9);
}

} // namespace
