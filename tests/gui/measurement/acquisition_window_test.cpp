// The acquisition loop and the logging box of the main window against simulated probes:
// sampling and averaging into the logged series, the end of logging, the overwrite
// question, the start label after midnight, the logging box bounds and the enabling of
// the window's controls.
#include "SetupPanelInput.h"
#include "WindowFixture.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Takes the x of each point in order, so that a whole series can be compared with a plain list.
// Exact comparison works because x is a whole tick number.
std::vector<double> xs(const QVector<QPointF> &series)
{
    std::vector<double> out;
    for (const QPointF &p : series)
        out.push_back(p.x());
    return out;
}

// The counterpart of xs for the logged values. Tests compare these exactly too, which relies on
// the logged values being rounded to two decimals.
std::vector<double> ys(const QVector<QPointF> &series)
{
    std::vector<double> out;
    for (const QPointF &p : series)
        out.push_back(p.y());
    return out;
}

// Shared by all window tests here. A test calls open() first, since the window, access and probes
// pointers are null until then, sets up the logging box, and then moves time on by hand with
// tick(). Questions the window asks are answered from prompt, so an answer has to be queued before
// the step that asks.
class AcquisitionWindow : public ::testing::Test
{
protected:
    // A window reading probe through a session of its own (WindowFixture::open).
    void open(const SimProbeBuilder &probe, DeviceTypes deviceType = DEVICE_TYPE_HQX01B)
    {
        f.open(probe, deviceType);
        // A test may call open() a second time, so the pointers are taken again on each call and
        // never kept from an earlier window.
        window = &f.window();
        access = &f.access();
        probes = &f.probeBus();
    }

    // Only forwards to the fixture. Logging control defaults to manual, so a test that leaves it
    // out gets logging without a target.
    void configure(int interval, bool averaging, int loggingControl = LoggingManual)
    {
        f.configure(interval, averaging, loggingControl);
    }

    // Puts the button into its checked state and then calls the handler directly. The window may
    // refuse the start and uncheck the button again, so tests look at isLogging() or isChecked()
    // afterwards.
    void startLogging()
    {
        ui().StartStopButton->setChecked(true);
        window->startStopToggled(true);
    }

    // Runs the acquisition loop count times. Each tick also moves the manual clock one second on,
    // which the midnight test relies on.
    void tick(int count = 1) { f.tick(count); }

    // A logging path whose file exists with content, entered in the logging box.
    QString existingLoggingPath(const QByteArray &content)
    {
        // The local QFile below is also called f and hides the fixture member of that name until
        // the function ends.
        const QString path = logDir.filePath(QStringLiteral("log.txt"));
        QFile f(path);
        // ASSERT_TRUE cannot be used here, because it returns without a value and this function
        // returns a path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        ui().savePathEditControl->setText(path);
        // The file is closed when the QFile goes out of scope, so its content is on disk before
        // the window looks at the path.
        return path;
    }

    // Refers to the live data of the current window. The reference follows later ticks but must
    // not be kept across another open().
    const SampleSeries &series(SENSOR_CHANNEL channel) { return window->session().data().series[channel]; }
    const ChannelState &channel(SENSOR_CHANNEL ch) { return window->channelState(ch); }
    Ui::VelmoraGUIClass &ui() { return f.ui(); }
    SetupPanel *panel() { return &f.panel(); }

    // Declared before f and therefore destroyed after it, so the directory outlives the window
    // that may use paths in it.
    QTemporaryDir logDir;
    WindowFixture f;
    // clock and prompt are bound to parts of f, so f has to be declared above them.
    ManualClock &clock = f.clock();
    ScriptedPrompt &prompt = f.prompt();
    // These three stay null until open() has run; ui() and panel() go through f instead.
    VelmoraGUI *window = nullptr;
    VelmoraGUITestAccess *access = nullptr;
    SimProbeFixture *probes = nullptr;
};

// Covers the simplest path: at an interval of 1 without averaging, the start itself takes a sample
// at x = 0 and each tick adds one more.
TEST_F(AcquisitionWindow, IntervalOneWithoutAveragingLogsEveryTickFromXZero)
{
    // The four scripted readings cover one for the start and one for each of the three ticks. Two
    // of them show the rounding: 21.234 is logged as 21.23 and -1.236 as -1.24.
    open(SimProbeBuilder::revisionB("A0001").values(1, {21.234, 21.5, -1.236, 22.0}).constant(2, 45.0).constant(3, 17.0).absent(4));
    startLogging();
    EXPECT_TRUE(window->session().isLogging());
    // The size is checked before any tick, which proves that this sample came from the start.
    ASSERT_EQ(series(CHANNEL_TEMPERATURE).size(), 1);
    tick(3);

    EXPECT_EQ(xs(series(CHANNEL_TEMPERATURE)), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(ys(series(CHANNEL_TEMPERATURE)), (std::vector<double>{21.23, 21.5, -1.24, 22.0}));
    EXPECT_EQ(ys(series(CHANNEL_HUMIDITY)), (std::vector<double>{45.0, 45.0, 45.0, 45.0}));
    EXPECT_EQ(ys(series(CHANNEL_EXT_TEMPERATURE_1)), (std::vector<double>{17.0, 17.0, 17.0, 17.0}));
    // TH2 has no thermistor: the channel is found missing and logged as not measured.
    EXPECT_EQ(ys(series(CHANNEL_EXT_TEMPERATURE_2)), (std::vector<double>{-273.15, -273.15, -273.15, -273.15}));
    // One remark per sample: the messages of its tick.
    ASSERT_EQ(window->session().data().remarks.size(), 4);
    EXPECT_EQ(window->session().data().remarks.last(), window->tickMessage());
    EXPECT_TRUE(window->session().data().remarks.last().contains(QStringLiteral("no value")));
    // The shown value is that of the newest reading, not of the first sample.
    EXPECT_DOUBLE_EQ(channel(CHANNEL_TEMPERATURE).displayValue, 22.0);
}

TEST_F(AcquisitionWindow, IntervalTenWithAveragingLogsTheMeansFromXTen)
{
    // Channel 1: the third reading is out of range (invalid) and contributes the value
    // before it. Channel 2: the fifth read answers "no value" and repeats the fourth.
    open(SimProbeBuilder::revisionB("A0002")
             .values(1, {20, 21, 300, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39})
             .values(2, {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59})
             .status(2, 5, KVHQX_WARN_NO_VALUE)
             .constant(3, 12.5)
             .absent(4));
    // The interval has to be set before the start, because changing it later would restart the
    // sums.
    configure(10, true);
    startLogging();
    // With averaging there is nothing to average yet at x = 0, so the start takes no sample.
    EXPECT_TRUE(series(CHANNEL_TEMPERATURE).isEmpty());
    // Nine ticks are one short of the interval. The next eleven complete it and the one after,
    // ending exactly on tick 20.
    tick(9);
    EXPECT_TRUE(series(CHANNEL_TEMPERATURE).isEmpty());
    tick(11);

    EXPECT_EQ(xs(series(CHANNEL_TEMPERATURE)), (std::vector<double>{10, 20}));
    // With 21 repeated in place of 300, the first ten readings add up to 244, giving 24.4. The
    // next ten, 30 to 39, add up to 345, giving 34.5.
    EXPECT_EQ(ys(series(CHANNEL_TEMPERATURE)), (std::vector<double>{24.4, 34.5}));
    // The fifth reading counts as 43 instead of 44, so the sum is 444 and the mean 44.4.
    EXPECT_EQ(ys(series(CHANNEL_HUMIDITY)), (std::vector<double>{44.4, 54.5}));
    EXPECT_EQ(ys(series(CHANNEL_EXT_TEMPERATURE_1)), (std::vector<double>{12.5, 12.5}));
    // Remarks are kept per sample and not per tick: 20 ticks leave two.
    EXPECT_EQ(window->session().data().remarks.size(), 2);
    // The sums start again after every sample.
    EXPECT_DOUBLE_EQ(channel(CHANNEL_TEMPERATURE).averageSum, 0.0);
}

// One row of the parameterized test below. In a row by time, samples is set but does not decide
// the end; in a row by samples, the same holds for the duration.
struct EndOfLoggingCase {
    const char *name;
    int loggingControl;
    int interval;
    bool averaging;
    int durationUnit;
    double duration;
    int samples;
    // The number of samples the window should work out. Without averaging expectedX holds one
    // entry more, because the sample at x = 0 does not count towards the target.
    int target;
    // Must not be empty: the test takes the number of ticks to run from its last entry.
    std::vector<double> expectedX;
};

// Adds the parameter to the window fixture, so the cases can use the same helpers as the other
// tests.
class AcquisitionEndOfLogging : public AcquisitionWindow, public ::testing::WithParamInterface<EndOfLoggingCase>
{
};

// Runs to one tick before the expected end, checks that logging is still on, and then lets a
// single tick end it. A stop that comes too early or too late fails either way.
TEST_P(AcquisitionEndOfLogging, StopsAtTheTarget)
{
    const EndOfLoggingCase &c = GetParam();
    open(SimProbeBuilder::revisionB("A0003").constant(1, 20.0).constant(2, 50.0).constant(3, 10.0).absent(4));
    configure(c.interval, c.averaging, c.loggingControl);
    // The unit goes first, because it decides the decimals and the minimum the duration box
    // accepts.
    ui().durationUnitChoice->setCurrentIndex(c.durationUnit);
    ui().durationOfLoggingValue->setValue(c.duration);
    ui().numberOfSamplesValue->setValue(c.samples);
    EXPECT_EQ(window->session().targetSampleCount(), c.target);

    startLogging();
    // Ticks and x are the same count, so the last expected x is also the tick on which logging has
    // to end.
    const int lastX = static_cast<int>(c.expectedX.back());
    tick(lastX - 1);
    EXPECT_TRUE(window->session().isLogging());
    EXPECT_TRUE(ui().StartStopButton->isChecked());
    tick();

    EXPECT_EQ(xs(series(CHANNEL_TEMPERATURE)), c.expectedX);
    EXPECT_EQ(series(CHANNEL_HUMIDITY).size(), static_cast<int>(c.expectedX.size()));
    EXPECT_FALSE(window->session().isLogging());
    // Logging ended by itself here, so the window has to release the button and restore its text
    // without a click.
    EXPECT_FALSE(ui().StartStopButton->isChecked());
    EXPECT_EQ(ui().StartStopButton->text(), QStringLiteral("Start Logging"));
    EXPECT_TRUE(ui().measIntervalBox->isEnabled());

    // Measuring goes on, logging does not.
    tick(2 * c.interval);
    // Two more whole intervals have passed, enough for two further samples if logging were still
    // on.
    EXPECT_EQ(series(CHANNEL_TEMPERATURE).size(), static_cast<int>(c.expectedX.size()));
}

// The rows pair each way of ending with averaging off and on; only the rows without averaging
// begin at x = 0. The name of a row becomes part of the test name, so it must be unique and
// consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Modes, AcquisitionEndOfLogging,
    ::testing::Values(
        EndOfLoggingCase{"TimeOneMinuteEvery10sWithoutAveraging", LoggingByTime, 10, false, DurationMinutes, 1.0, 100,
                         6, {0, 10, 20, 30, 40, 50, 60}},
        EndOfLoggingCase{"TimeOneMinuteEvery10sWithAveraging", LoggingByTime, 10, true, DurationMinutes, 1.0, 100, 6,
                         {10, 20, 30, 40, 50, 60}},
        EndOfLoggingCase{"FiveSamplesEvery2sWithoutAveraging", LoggingBySamples, 2, false, DurationSeconds, 10.0, 5, 5,
                         {0, 2, 4, 6, 8, 10}},
        EndOfLoggingCase{"FiveSamplesEvery2sWithAveraging", LoggingBySamples, 2, true, DurationSeconds, 10.0, 5, 5,
                         {2, 4, 6, 8, 10}}),
    [](const ::testing::TestParamInfo<EndOfLoggingCase> &info) { return std::string(info.param.name); });

TEST_F(AcquisitionWindow, UnmeasuredChannelLogsAbsoluteZero)
{
    open(SimProbeBuilder::revisionB("A0004").constant(1, 20.0).constant(2, 50.0).constant(3, 15.0).constant(4, 16.0));
    // Once its sensor is found the channel is measured; the user then switches it off.
    tick(3);
    // Without this check, the channel might be logged as -273.15 merely because its sensor had not
    // been found yet.
    ASSERT_EQ(channel(CHANNEL_EXT_TEMPERATURE_1).availability, CHANNEL_AVAILABLE);
    // The probe goes on delivering 15.0 for this channel, so the logged -273.15 can only come from
    // the switch.
    SetupPanelInput::setMeasured(*panel(), CHANNEL_EXT_TEMPERATURE_1, false);
    startLogging();
    tick(2);
    EXPECT_EQ(ys(series(CHANNEL_EXT_TEMPERATURE_1)), (std::vector<double>{-273.15, -273.15, -273.15}));
    // The other external channel stays measured and shows that only the one switched off is
    // affected. Three values are the start sample and two ticks.
    EXPECT_EQ(ys(series(CHANNEL_EXT_TEMPERATURE_2)), (std::vector<double>{16.0, 16.0, 16.0}));
    EXPECT_DOUBLE_EQ(channel(CHANNEL_EXT_TEMPERATURE_1).displayValue, -273.15);
}

// Answers No to the overwrite question and checks that nothing is left of the attempt: no logging,
// no samples, an unchanged file and a measurement that still runs.
TEST_F(AcquisitionWindow, OverwriteQuestionNoLeavesLoggingOff)
{
    open(SimProbeBuilder::revisionB("A0005").constant(1, 20.0));
    const QString path = existingLoggingPath("earlier log\r\n");
    // The question is asked inside startLogging(), so the answer has to be waiting before the
    // call.
    prompt.answerMessage(QMessageBox::No);

    startLogging();

    // The first message is read next, so an empty list must end the test here.
    ASSERT_EQ(prompt.messages().size(), 1);
    const ScriptedPrompt::Message &m = prompt.messages().first();
    EXPECT_EQ(m.kind, Prompt::Kind::Warning);
    EXPECT_EQ(m.title, QStringLiteral("Confirm to save"));
    EXPECT_EQ(m.text, QStringLiteral("The file already exist.\nDo you want to overwrite the file?"));
    EXPECT_EQ(m.buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default, so confirming the box without choosing keeps the file.
    EXPECT_EQ(m.defaultButton, QMessageBox::No);

    EXPECT_FALSE(window->session().isLogging());
    EXPECT_FALSE(ui().StartStopButton->isChecked());
    EXPECT_EQ(ui().StartStopButton->text(), QStringLiteral("Start Logging"));
    // Only logging was refused. The timer goes on at one second for the live values.
    EXPECT_TRUE(window->acquisitionTimer()->isActive());
    EXPECT_EQ(window->acquisitionTimer()->interval(), 1000);
    EXPECT_TRUE(series(CHANNEL_TEMPERATURE).isEmpty());
    tick(2);
    EXPECT_TRUE(series(CHANNEL_TEMPERATURE).isEmpty());
    // This local f hides the fixture member of the same name for the rest of the test.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier log\r\n"));
}

TEST_F(AcquisitionWindow, OverwriteQuestionYesStartsLogging)
{
    open(SimProbeBuilder::revisionB("A0006").constant(1, 20.0));
    // The file is empty, which shows that its existence alone raises the question, whatever it
    // contains.
    const QString path = existingLoggingPath("");
    prompt.answerMessage(QMessageBox::Yes);

    startLogging();

    EXPECT_EQ(prompt.messages().size(), 1);
    EXPECT_TRUE(window->session().isLogging());
    EXPECT_EQ(ui().StartStopButton->text(), QStringLiteral("Stop Logging"));
    EXPECT_EQ(series(CHANNEL_TEMPERATURE).size(), 1);
    EXPECT_TRUE(window->acquisitionTimer()->isActive());
    // The path logged to is the one kept for the next start.
    f.quit();
    // The stored settings are read only after quit().
    EXPECT_EQ(f.stored().saveDataPath, path);
}

TEST_F(AcquisitionWindow, NoQuestionWithoutAnExistingFile)
{
    open(SimProbeBuilder::revisionB("A0007").constant(1, 20.0));
    // The path lies in an existing directory, but no file has been created there, so there is
    // nothing to overwrite.
    ui().savePathEditControl->setText(logDir.filePath(QStringLiteral("new.txt")));
    startLogging();
    EXPECT_TRUE(prompt.messages().isEmpty());
    EXPECT_TRUE(window->session().isLogging());
}

// Has two halves. The first starts logging with distinctive settings and checks what the window
// shows; the second changes those settings after the stop and lets Save Data bring them back from
// the record made at the start.
TEST_F(AcquisitionWindow, LoggingStartRecordsItsSettingsAndStartTime)
{
    // The first read of both external channels answers "no value", which makes the window write
    // their names into the status fields.
    open(SimProbeBuilder::revisionB("A0008")
             .constant(1, 20.0)
             .constant(3, 15.0)
             .status(3, 1, KVHQX_WARN_NO_VALUE)
             .constant(4, 16.0)
             .status(4, 1, KVHQX_WARN_NO_VALUE));
    // The clock has to be set before the start, because the start time is taken from it.
    clock.setDateTime(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
    // With averaging the start takes no sample, and the first one falls on tick 5.
    configure(5, true, LoggingBySamples);
    ui().numberOfSamplesValue->setValue(40);
    // These settings are given values that the second half can change and then recognise when they
    // return.
    SetupPanelInput::setMeasured(*panel(), CHANNEL_EXT_TEMPERATURE_2, false);
    panel()->setDisplayedChecked(CHANNEL_HUMIDITY, false);
    SetupPanelInput::setOffset(*panel(), CHANNEL_HUMIDITY, 1.5);
    panel()->setExtName(CHANNEL_EXT_TEMPERATURE_1, QStringLiteral("Outdoor"));
    panel()->setExtName(CHANNEL_EXT_TEMPERATURE_2, QStringLiteral("Cellar"));

    startLogging();

    // The external channels' status texts use the names of this start.
    tick(); // both external sensors answer "no value"
    EXPECT_EQ(f.statusField(CHANNEL_EXT_TEMPERATURE_1)->text(), QStringLiteral("   Outdoor no value "));
    EXPECT_EQ(f.statusField(CHANNEL_EXT_TEMPERATURE_2)->text(), QStringLiteral("   Cellar no value "));

    EXPECT_EQ(window->session().startTime().date(), QDate(2026, 3, 4));
    EXPECT_EQ(ui().timeStartLabel->text(), QStringLiteral("Start of Measurement"));
    EXPECT_EQ(ui().timeStartValue->text(), QStringLiteral("10:20:30"));
    EXPECT_EQ(ui().DisplayArea->currentWidget(), ui().tab_graph);
    // 40 samples at an interval of 5 are 200 s, shown as 00:03:20.
    EXPECT_EQ(ui().timeDurationValue->text(), QStringLiteral("00:03:20"));
    EXPECT_EQ(ui().samplesDurationValue->text(), QStringLiteral("40"));
    // What is logged from here on is unsaved: once stopped, Clear asks first.
    tick(4);
    // Five ticks have passed since the start, one full interval, so there is one sample that
    // clearing would lose.
    f.stopLogging();
    EXPECT_TRUE(f.asksBeforeClearing());

    // The settings recorded at the start are what Save Data puts back after a change.
    ui().numberOfSamplesValue->setValue(33);
    // Each setting now differs from the recorded one, so a value that was not put back shows up
    // below.
    configure(7, false, LoggingManual);
    SetupPanelInput::setMeasured(*panel(), CHANNEL_EXT_TEMPERATURE_2, true);
    panel()->setDisplayedChecked(CHANNEL_HUMIDITY, true);
    SetupPanelInput::setOffset(*panel(), CHANNEL_HUMIDITY, 0.5);
    panel()->setExtName(CHANNEL_EXT_TEMPERATURE_1, QStringLiteral("Garden"));
    // Called directly so that the window takes up the new name already entered in the panel.
    window->identifierExtTempNameChanged_1();
    // Earlier messages are dropped, so the list of titles below holds only what Save Data brings
    // up.
    prompt.clear();
    prompt.answerFile(logDir.filePath(QStringLiteral("data.txt")));
    ui().actionSave_Data->trigger();
    // A single warning covers all the changed settings together.
    EXPECT_EQ(prompt.titles(), QStringList{QStringLiteral("Temperature Sensor Probe GUI - Setup Warning")});
    EXPECT_TRUE(panel()->isMeasuredChecked(CHANNEL_TEMPERATURE));
    EXPECT_FALSE(panel()->isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_2));
    // The panel and the session each hold this state, and both have to return to the recorded
    // value.
    EXPECT_FALSE(window->session().isMeasured(CHANNEL_EXT_TEMPERATURE_2));
    EXPECT_FALSE(panel()->isDisplayedChecked(CHANNEL_HUMIDITY));
    EXPECT_DOUBLE_EQ(panel()->getOffset(CHANNEL_HUMIDITY), 1.5);
    EXPECT_EQ(panel()->getExtName(CHANNEL_EXT_TEMPERATURE_1), QStringLiteral("Outdoor"));
    EXPECT_EQ(ui().measIntervalBox->value(), 5);
    EXPECT_TRUE(ui().enableAveragingCheckBox->isChecked());
    EXPECT_EQ(ui().loggingControlChoice->currentIndex(), LoggingBySamples);
    EXPECT_EQ(ui().numberOfSamplesValue->value(), 40);
}

TEST_F(AcquisitionWindow, CrossingMidnightChangesTheStartLabelOnce)
{
    open(SimProbeBuilder::revisionB("A0009").constant(1, 20.0));
    // Two seconds before midnight. The start does not move the clock, so the first tick still
    // falls on the old day.
    clock.setDateTime(QDateTime(QDate(2026, 5, 31), QTime(23, 59, 58)));
    startLogging();
    tick(); // 23:59:59
    EXPECT_EQ(ui().timeStartLabel->text(), QStringLiteral("Start of Measurement"));

    tick(); // 00:00:00 of the next day
    // The date added is that of the start, not of the new day.
    EXPECT_EQ(ui().timeStartLabel->text(), QStringLiteral("Start of Measurement  2026-05-31"));

    // A marker text: if a later tick wrote the label again, the marker would be gone.
    ui().timeStartLabel->setText(QStringLiteral("changed elsewhere"));
    tick(3);
    EXPECT_EQ(ui().timeStartLabel->text(), QStringLiteral("changed elsewhere"));
}

TEST_F(AcquisitionWindow, LoggingBoxKeepsItsBounds)
{
    open(SimProbeBuilder::revisionB("A0010").constant(1, 20.0).constant(2, 50.0));
    // The handlers are called directly with values out of bounds. The bounded value has to appear
    // in the box itself, 0 becoming 1 and 20000 becoming 10000.
    window->measIntervalChanged(0);
    EXPECT_EQ(ui().measIntervalBox->value(), 1);
    window->measIntervalChanged(20000);
    EXPECT_EQ(ui().measIntervalBox->value(), 10000);

    window->numberOfSamplesChanged(1);
    EXPECT_EQ(ui().numberOfSamplesValue->value(), 2);
    window->numberOfSamplesChanged(2000000);
    EXPECT_EQ(ui().numberOfSamplesValue->value(), 1000000);

    window->durationOfLoggingChanged(200000.0);
    EXPECT_DOUBLE_EQ(ui().durationOfLoggingValue->value(), 100000.0);

    // An interval change restarts the interval and the sums.
    ui().measIntervalBox->setValue(5);
    // Three of five ticks leave the interval unfinished, so the sum and the counter both hold
    // something that a restart can clear.
    tick(3);
    // Without a sum above zero here, the zero expected after the change would prove nothing.
    ASSERT_GT(channel(CHANNEL_TEMPERATURE).averageSum, 0.0);
    ASSERT_EQ(access->session().ticksSinceSample(), 3);
    ui().measIntervalBox->setValue(10);
    EXPECT_DOUBLE_EQ(channel(CHANNEL_TEMPERATURE).averageSum, 0.0);
    EXPECT_EQ(access->session().ticksSinceSample(), 0);

    // Again stops partway, now at three of ten, to show that switching averaging restarts the
    // interval in the same way.
    tick(3);
    ASSERT_GT(channel(CHANNEL_HUMIDITY).averageSum, 0.0);
    ASSERT_EQ(access->session().ticksSinceSample(), 3);
    window->averagingActivated(true);
    EXPECT_DOUBLE_EQ(channel(CHANNEL_HUMIDITY).averageSum, 0.0);
    EXPECT_EQ(access->session().ticksSinceSample(), 0);
}

// Walks through the three logging controls on one window, so the later steps also show what is
// carried over from the earlier ones.
TEST_F(AcquisitionWindow, DurationInputAndPlannedTextsFollowTheLoggingControl)
{
    open(SimProbeBuilder::revisionB("A0011").constant(1, 20.0));
    configure(10, false, LoggingByTime);
    ui().durationUnitChoice->setCurrentIndex(DurationSeconds);
    EXPECT_EQ(ui().durationOfLoggingValue->decimals(), 0);
    // The minimum is two intervals of 10 s, the shortest duration that gives the least number of
    // samples.
    EXPECT_DOUBLE_EQ(ui().durationOfLoggingValue->minimum(), 20.0);
    ui().durationOfLoggingValue->setValue(90.0);
    // 90 s at an interval of 10 gives 9 samples.
    EXPECT_EQ(window->session().targetSampleCount(), 9);
    EXPECT_EQ(ui().timeDurationValue->text(), QStringLiteral("00:01:30"));
    EXPECT_EQ(ui().samplesDurationValue->text(), QStringLiteral("9"));

    ui().durationUnitChoice->setCurrentIndex(DurationHours);
    EXPECT_EQ(ui().durationOfLoggingValue->decimals(), 3);
    // The number in the box stays 90 and is now read as hours: 324000 s, which at an interval of
    // 10 gives 32400 samples.
    EXPECT_DOUBLE_EQ(window->getDurationTimeInS(), 90.0 * 3600.0);
    EXPECT_EQ(window->session().targetSampleCount(), 32400);

    configure(10, false, LoggingBySamples);
    ui().numberOfSamplesValue->setValue(30);
    EXPECT_EQ(window->session().targetSampleCount(), 30);
    // By samples the duration is the derived value: 30 * 10 = 300 s.
    EXPECT_EQ(ui().timeDurationValue->text(), QStringLiteral("00:05:00"));
    EXPECT_EQ(ui().samplesDurationValue->text(), QStringLiteral("30"));

    configure(10, false, LoggingManual);
    EXPECT_EQ(window->session().loggingControl(), LoggingManual);
    // Manual logging has no plan, so both texts are empty, even though the session still holds a
    // target.
    EXPECT_EQ(ui().timeDurationValue->text(), QString());
    EXPECT_EQ(ui().samplesDurationValue->text(), QString());
    EXPECT_EQ(window->session().targetSampleCount(), 30); // manual keeps the last target
}

// Compares three states of the same controls: idle with a probe, logging, and stopped again. The
// idle checks come first, so that a control found disabled while logging was locked by the start.
TEST_F(AcquisitionWindow, SettingsAreLockedWhileLogging)
{
    open(SimProbeBuilder::revisionB("A0012").constant(1, 20.0));
    // This button belongs to the setup panel and is looked up by its object name; renaming it
    // there makes the lookup return null.
    auto *defaultButton = panel()->findChild<QPushButton *>(QStringLiteral("settingsDefaultButton"));
    ASSERT_NE(defaultButton, nullptr);
    QWidget *const loggingBox[] = {ui().enableAveragingCheckBox, ui().loggingControlChoice, ui().measIntervalBox};
    QAction *const fileActions[] = {ui().actionLoad_Data, ui().actionImport_Configurations,
                                    ui().actionExport_Configurations, ui().actionClear_Measuremnt_Data};

    // The stop button while idle shows the idle state again.
    window->startStopToggled(false);
    for (QWidget *w : loggingBox)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    for (QAction *a : fileActions)
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(ui().actionSave_Data->isEnabled()); // nothing logged yet
    EXPECT_TRUE(ui().StartStopButton->isEnabled());
    // A probe is connected, so only disconnecting is on offer.
    EXPECT_FALSE(ui().actionConnect_Device->isEnabled());
    EXPECT_TRUE(ui().actionDisconnect_Device->isEnabled());
    EXPECT_TRUE(defaultButton->isEnabled());

    startLogging();
    for (QWidget *w : loggingBox)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The three widgets are of different classes, and the braced list needs one common type, hence
    // the casts.
    for (QWidget *w : {static_cast<QWidget *>(ui().numberOfSamplesValue),
                       static_cast<QWidget *>(ui().durationOfLoggingValue),
                       static_cast<QWidget *>(ui().durationUnitChoice)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QAction *a : fileActions)
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // A sample already exists from the start, but saving has to wait until logging has stopped.
    EXPECT_FALSE(ui().actionSave_Data->isEnabled());
    // The menu action stays enabled while the panel's own default button is locked.
    EXPECT_TRUE(ui().actionSettings_to_Default->isEnabled());
    EXPECT_TRUE(ui().StartStopButton->isEnabled());
    EXPECT_FALSE(defaultButton->isEnabled());

    // Adds the second sample to the one taken at the start.
    tick();
    ui().StartStopButton->setChecked(false);
    window->startStopToggled(false);
    for (QWidget *w : loggingBox)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(ui().actionSave_Data->isEnabled()); // two samples logged
    EXPECT_TRUE(defaultButton->isEnabled());
}

TEST_F(AcquisitionWindow, LoggingControlShowsItsOwnWidgets)
{
    open(SimProbeBuilder::revisionB("A0013").constant(1, 20.0));
    // Each row gives the control and which of the two input groups belongs to it; manual logging
    // shows neither.
    const struct {
        int control;
        bool samplesShown;
        bool durationShown;
    } cases[] = {{LoggingManual, false, false}, {LoggingByTime, false, true}, {LoggingBySamples, true, false}};
    for (const auto &c : cases) {
        configure(1, false, c.control);
        // isHidden() reports whether the widget itself was hidden. isVisible() would also be false
        // when a parent window is not shown.
        EXPECT_EQ(!ui().numberOfSamplesValue->isHidden(), c.samplesShown) << c.control;
        EXPECT_EQ(!ui().numberOfSamplesLabel->isHidden(), c.samplesShown) << c.control;
        EXPECT_EQ(!ui().durationOfLoggingValue->isHidden(), c.durationShown) << c.control;
        EXPECT_EQ(!ui().durationUnitChoice->isHidden(), c.durationShown) << c.control;
        EXPECT_EQ(ui().numberOfSamplesValue->isEnabled(), c.samplesShown) << c.control;
        EXPECT_EQ(ui().durationOfLoggingValue->isEnabled(), c.durationShown) << c.control;
        // Progress needs a target, so the bar is enabled in both modes that have one.
        EXPECT_EQ(ui().arrayMeasurementProgressBar->isEnabled(), c.control != LoggingManual) << c.control;
    }
}

// Goes through four states without a probe: nothing logged, a sample left over from logging,
// settings enabled for data from a file, and an attempt to start logging.
TEST_F(AcquisitionWindow, WithoutDeviceOnlyFileWorkIsOffered)
{
    open(SimProbeBuilder::revisionB("A0014").constant(1, 20.0));
    ui().actionDisconnect_Device->trigger(); // the question is answered Yes
    // The checks below are about a window without a probe, so they mean nothing unless the
    // disconnect went through.
    ASSERT_EQ(window->currentDevice().handle, HANDLE_NONE);

    EXPECT_TRUE(ui().actionConnect_Device->isEnabled());
    EXPECT_FALSE(ui().actionDisconnect_Device->isEnabled());
    EXPECT_FALSE(ui().settingsBox->isEnabled());
    EXPECT_FALSE(ui().StartStopButton->isEnabled());
    EXPECT_FALSE(ui().actionSave_Data->isEnabled());
    // Inside the (disabled) logging box, as the box leaves them:
    EXPECT_FALSE(ui().timeScaleChoice->isEnabledTo(ui().settingsBox));
    // isEnabledTo() leaves out the state of settingsBox itself. Plain isEnabled() would be false
    // for anything inside a disabled box and say nothing about the widget's own state.
    EXPECT_FALSE(ui().measIntervalBox->isEnabledTo(ui().settingsBox));
    EXPECT_FALSE(ui().loggingControlChoice->isEnabledTo(ui().settingsBox));
    EXPECT_TRUE(ui().actionClear_Measuremnt_Data->isEnabled());

    // A sample logged before the probe was disconnected.
    open(SimProbeBuilder::revisionB("A0014").constant(1, 20.0));
    // open() has set up a new window, so this start begins with an empty series.
    startLogging();
    f.stopLogging();
    // The sample taken at the start is enough; no tick is needed to have data.
    ASSERT_EQ(series(CHANNEL_TEMPERATURE).size(), 1);
    ui().actionDisconnect_Device->trigger();
    ASSERT_EQ(window->currentDevice().handle, HANDLE_NONE);
    // The logged data outlives the connection and can still be saved, in contrast to the first
    // window, which had none.
    EXPECT_TRUE(ui().actionSave_Data->isEnabled());
    EXPECT_TRUE(ui().actionExport_Configurations->isEnabled());
    // There is a series to look at now, so the time scale is enabled within its box, although the
    // box as a whole stays disabled.
    EXPECT_TRUE(ui().timeScaleChoice->isEnabledTo(ui().settingsBox));
    EXPECT_FALSE(ui().settingsBox->isEnabled());

    access->enableDisableSettings(1); // data read from a file
    EXPECT_TRUE(ui().settingsBox->isEnabled());
    EXPECT_TRUE(ui().measurementPropertiesBox->isEnabled());
    EXPECT_TRUE(ui().actionSettings_to_Default->isEnabled());

    // Starting needs a probe.
    startLogging();
    // The settings are enabled again but there is still no device, so the start has to be refused.
    EXPECT_FALSE(window->session().isLogging());
}

// Stops logging by hand during the time in which a lost probe is only suspended. The stop must
// work without a probe to talk to.
TEST_F(AcquisitionWindow, LoggingThatLosesItsProbeStillEnds)
{
    open(SimProbeBuilder::revisionB("A0015").constant(1, 20.0));
    startLogging();
    ASSERT_TRUE(window->session().isLogging());
    ASSERT_TRUE(probes->unplug(QStringLiteral("A0015")));
    // The loss is noticed by the tick, not by unplugging: only after it is the handle suspended.
    tick();
    ASSERT_EQ(window->currentDevice().handle, HANDLE_SUSPENDED);
    // Counted after that tick, because samples go on being logged while the probe is suspended.
    const int logged = series(CHANNEL_TEMPERATURE).size();

    ui().StartStopButton->setChecked(false);
    window->startStopToggled(false);
    EXPECT_FALSE(window->session().isLogging());
    EXPECT_EQ(ui().StartStopButton->text(), QStringLiteral("Start Logging"));
    // Logging has ended, so the values held for the suspended probe must no longer be added.
    tick(2); // no probe: nothing is read or logged
    EXPECT_EQ(series(CHANNEL_TEMPERATURE).size(), logged);
}

TEST_F(AcquisitionWindow, FirstRevisionProbeIsInitiatedAtLoggingStart)
{
    // The device type has to match the simulated probe, so the default of open() is replaced here.
    open(SimProbeBuilder::firstRevision("A0016").constant(1, 20.0), DEVICE_TYPE_HQX01);
    startLogging();
    EXPECT_TRUE(window->session().isLogging());
    tick(2);
    // Three values are the sample at the start and two ticks, the same count as with the other
    // revision.
    EXPECT_EQ(ys(series(CHANNEL_TEMPERATURE)), (std::vector<double>{20.0, 20.0, 20.0}));
}

TEST_F(AcquisitionWindow, InitiateErrorOfFirstRevisionProbeLeavesLoggingOff)
{
    open(SimProbeBuilder::firstRevision("A0019").constant(1, 20.0), DEVICE_TYPE_HQX01);
    // No tick runs between unplugging and starting, so the start itself is the first to meet the
    // missing probe.
    ASSERT_TRUE(probes->unplug(QStringLiteral("A0019")));
    startLogging();

    EXPECT_FALSE(window->session().isLogging());
    EXPECT_FALSE(ui().StartStopButton->isChecked());
    EXPECT_EQ(ui().StartStopButton->text(), QStringLiteral("Start Logging"));
    // The handle goes straight to none. The suspended state that a tick leads to is not used when
    // the start fails.
    EXPECT_EQ(window->currentDevice().handle, HANDLE_NONE);
    // The whole list is compared, so a second warning would fail the test as well.
    EXPECT_EQ(prompt.titles(), QStringList{QStringLiteral("Temperature Sensor Probe GUI - Disconnect Warning")});
    EXPECT_TRUE(series(CHANNEL_TEMPERATURE).isEmpty());
}

// Follows a lost probe through both stages: first suspended, with logging going on, then given up,
// with logging ended by the window itself.
TEST_F(AcquisitionWindow, LostProbeHoldsLastValuesUntilLoggingEnds)
{
    open(SimProbeBuilder::revisionB("A0020").constant(1, 20.0).constant(2, 50.0).constant(3, 10.0).absent(4));
    startLogging();
    // Together with the start this gives three real samples, at x = 0, 1 and 2.
    tick(2);
    ASSERT_TRUE(probes->unplug(QStringLiteral("A0020")));

    // Suspended for the grace period: the samples hold the last values.
    tick(5);
    EXPECT_EQ(window->currentDevice().handle, HANDLE_SUSPENDED);
    EXPECT_TRUE(window->session().isLogging());
    // The five ticks without a probe add x = 3 to 7, so the time axis has no gap.
    EXPECT_EQ(xs(series(CHANNEL_TEMPERATURE)), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (const QPointF &p : series(CHANNEL_TEMPERATURE))
        EXPECT_DOUBLE_EQ(p.y(), 20.0);
    for (const QPointF &p : series(CHANNEL_HUMIDITY))
        EXPECT_DOUBLE_EQ(p.y(), 50.0);

    // No probe comes back: the connection is lost once, and logging ends.
    tick(8);
    // Thirteen ticks after unplugging, the grace period is over. It ends somewhere in the last
    // eight, as the probe was still suspended after five.
    EXPECT_EQ(window->currentDevice().handle, HANDLE_NONE);
    EXPECT_FALSE(window->session().isLogging());
    EXPECT_FALSE(ui().StartStopButton->isChecked());
    EXPECT_EQ(prompt.titles(), QStringList{QStringLiteral("Temperature Sensor Probe GUI - Disconnect Warning")});
    // The count is taken after the loss and not given as a number, so the test does not depend on
    // the exact tick on which logging ended.
    const int logged = series(CHANNEL_TEMPERATURE).size();
    tick(3);
    EXPECT_EQ(series(CHANNEL_TEMPERATURE).size(), logged);
    // Further ticks without a probe must not repeat the warning.
    EXPECT_EQ(prompt.messages().size(), 1);
}

TEST_F(AcquisitionWindow, DisplayRefreshSetsDisplayValuesOfMeasuredChannels)
{
    // The first and second readings of channels 1 and 4 differ, so a refresh on the second tick
    // would be visible.
    open(SimProbeBuilder::revisionB("A0017")
             .values(1, {20.0, 25.0}, true)
             .constant(2, 40.0)
             .constant(3, 5.0)
             .values(4, {6.0, 7.0}, true));
    // With an averaging interval of 10 no mean is due during this test, so a changed display value
    // can only come from a request.
    configure(10, true);
    SetupPanelInput::setOffset(*panel(), CHANNEL_HUMIDITY, 2.0);
    // A channel switched on asks for its live value; TH2 is switched off again before
    // the tick that answers.
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        // The request is made when a channel goes from off to on. Switching it off first makes
        // sure that there is such a change.
        SetupPanelInput::setMeasured(*panel(), ch, false);
        SetupPanelInput::setMeasured(*panel(), ch, true);
    }
    SetupPanelInput::setMeasured(*panel(), CHANNEL_EXT_TEMPERATURE_2, false);

    tick();
    EXPECT_DOUBLE_EQ(channel(CHANNEL_TEMPERATURE).displayValue, 20.0);
    // The reading of 40.0 is shown with the offset of 2.0 added.
    EXPECT_DOUBLE_EQ(channel(CHANNEL_HUMIDITY).displayValue, 42.0);
    // Not measured, but asked for its first value.
    EXPECT_DOUBLE_EQ(channel(CHANNEL_EXT_TEMPERATURE_2).displayValue, 6.0);

    // The requests are answered: the next reading, inside the averaging interval,
    // refreshes nothing.
    tick();
    // The second readings, 25.0 and 7.0, must not appear yet.
    EXPECT_DOUBLE_EQ(channel(CHANNEL_TEMPERATURE).displayValue, 20.0);
    EXPECT_DOUBLE_EQ(channel(CHANNEL_EXT_TEMPERATURE_2).displayValue, 6.0);
}

// Moves the window away from its start values, calls initializeVariables() and checks that they
// are back.
TEST_F(AcquisitionWindow, StartValues)
{
    open(SimProbeBuilder::revisionB("A0018").constant(1, 20.0).constant(2, 3.0));
    configure(1, false, LoggingBySamples);
    ui().numberOfSamplesValue->setValue(7);
    // The target and the last value are confirmed to differ first; otherwise the checks after the
    // reset could pass without it doing anything.
    ASSERT_EQ(window->session().targetSampleCount(), 7);
    tick();
    ASSERT_DOUBLE_EQ(channel(CHANNEL_HUMIDITY).lastValue, 3.0);
    access->initializeVariables();

    EXPECT_EQ(window->session().targetSampleCount(), 100);
    // -1 is the unit before one has been chosen, so it must not be used as an index.
    EXPECT_EQ(window->temperatureUnit(), -1);
    // The loop counts in int, because an enum has no ++ of its own, and casts back for the lookup.
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        const ChannelState &state = channel(static_cast<SENSOR_CHANNEL>(ch));
        EXPECT_EQ(state.availability, CHANNEL_UNKNOWN);
        EXPECT_DOUBLE_EQ(state.lastValue, NO_VALUE_YET);
        EXPECT_DOUBLE_EQ(state.displayValue, NO_VALUE_YET);
        EXPECT_TRUE(access->measurementSettings().channelInData[ch]);
    }
    // The limits are part of the reset too: the valid range of the channel here, and the marks of
    // the analog displays below.
    EXPECT_DOUBLE_EQ(channel(CHANNEL_TEMPERATURE).validMin, -99.0);
    EXPECT_DOUBLE_EQ(channel(CHANNEL_TEMPERATURE).validMax, 250.0);
    EXPECT_DOUBLE_EQ(panel()->getAnalogMin(CHANNEL_HUMIDITY), 20.0);
    EXPECT_DOUBLE_EQ(panel()->getAnalogHigh(CHANNEL_HUMIDITY), 60.0);
    EXPECT_DOUBLE_EQ(panel()->getAnalogMax(CHANNEL_EXT_TEMPERATURE_2), 50.0);
    EXPECT_DOUBLE_EQ(panel()->getAnalogLow(CHANNEL_EXT_TEMPERATURE_2), 10.0);
}

} // namespace
