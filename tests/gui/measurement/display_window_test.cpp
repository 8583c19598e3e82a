// Live values and the results box of the main window, with the logged series filled
// directly: statistic labels, rewriting only on change, the forced recompute, number of
// values and progress, clearing live values and the logged measurement.
#include "UserInput.h"
#include "SetupPanelInput.h"
#include "WindowFixture.h"

#include <QApplication>
#include <qwt_thermo.h>

#include <gtest/gtest.h>


namespace {

class DisplayWindow : public ::testing::Test
{
protected:
    DisplayWindow()
    {
        f.start();
        f.prompt().clear();
        // Logging runs with channels 1 to 3 measured; channel 4 has no thermistor.
        for (SENSOR_CHANNEL ch : ALL_CHANNELS)
            setMeasured(ch, ch != CHANNEL_EXT_TEMPERATURE_2);
        setLogging(true);
    }

    Ui::VelmoraGUIClass &ui() { return f.window().form(); }
    // Logging as the results box sees it, without a probe: the session logging and the
    // start button checked.
    void setLogging(bool on)
    {
        ui().StartStopButton->setChecked(on);
        f.access().session().state() = on ? AcquisitionSession::State::Logging : AcquisitionSession::State::Idle;
    }
    void setMeasured(SENSOR_CHANNEL ch, bool on) { SetupPanelInput::setMeasured(*f.window().setupPanel(), ch, on); }

    // Appends one sample (x = its index) to the four series, as a tick would.
    void log(double t, double h, double e1, double e2)
    {
        const double values[] = {t, h, e1, e2};
        const int x = f.access().session().loggedSeries(CHANNEL_TEMPERATURE).size();
        for (SENSOR_CHANNEL ch : ALL_CHANNELS)
            f.access().session().loggedSeries(ch).append(QPointF(x, values[ch - 1]));
        f.access().session().loggedRemarks().append(QString());
    }

    // The four statistic labels of a channel: minimum, average, maximum, fluctuation.
    QList<QLabel *> statisticLabels(SENSOR_CHANNEL ch)
    {
        switch (ch) {
        case CHANNEL_TEMPERATURE:
            return {ui().minMeasTempValue, ui().averMeasTempValue, ui().maxMeasTempValue, ui().fluctMeasTempValue};
        case CHANNEL_HUMIDITY:
            return {ui().minMeasHumValue, ui().averMeasHumValue, ui().maxMeasHumValue, ui().fluctMeasHumValue};
        case CHANNEL_EXT_TEMPERATURE_1:
            return {ui().minMeasTempExt1Value, ui().averMeasTempExt1Value, ui().maxMeasTempExt1Value,
                    ui().fluctMeasTempExt1Value};
        case CHANNEL_EXT_TEMPERATURE_2:
            return {ui().minMeasTempExt2Value, ui().averMeasTempExt2Value, ui().maxMeasTempExt2Value,
                    ui().fluctMeasTempExt2Value};
        }
        return {};
    }
    QStringList statisticTexts(SENSOR_CHANNEL ch)
    {
        QStringList texts;
        for (QLabel *label : statisticLabels(ch))
            texts << label->text();
        return texts;
    }
    // Writes text into the channel's statistic labels, to see later which were rewritten.
    void markStatisticLabels(SENSOR_CHANNEL ch, const QString &text)
    {
        for (QLabel *label : statisticLabels(ch))
            label->setText(text);
    }

    WindowFixture f;
};

QStringList texts(const char *min, const char *aver, const char *max, const char *fluct)
{
    return {QString::fromLatin1(min), QString::fromLatin1(aver), QString::fromLatin1(max), QString::fromLatin1(fluct)};
}

TEST_F(DisplayWindow, StatisticsAgainstHandComputedValuesSampleBySample)
{
    markStatisticLabels(CHANNEL_EXT_TEMPERATURE_2, QStringLiteral("untouched"));
    // Channel 1 has its maximum and channel 2 its minimum in the sample at x = 0.
    const double samples[][4] = {
        {23.25, 44.00, -5.25, -273.15}, {21.95, 47.50, -3.00, -273.15}, {20.75, 45.00, -7.50, -273.15},
        {21.50, 46.00, -4.25, -273.15}, {21.00, 48.50, -6.00, -273.15},
    };
    for (const auto &s : samples) {
        log(s[0], s[1], s[2], s[3]);
        f.window().displayDataLog();
    }

    // By hand: channel 1 sum 108.45, channel 2 231.00, channel 3 -26.00, over 5 samples.
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("20.75", "21.69", "23.25", "2.50"));
    EXPECT_EQ(statisticTexts(CHANNEL_HUMIDITY), texts("44.00", "46.20", "48.50", "4.50"));
    EXPECT_EQ(statisticTexts(CHANNEL_EXT_TEMPERATURE_1), texts("-7.50", "-5.20", "-3.00", "4.50"));
    // The channel that is not measured enters its own statistics, but its labels stay.
    EXPECT_EQ(statisticTexts(CHANNEL_EXT_TEMPERATURE_2), texts("untouched", "untouched", "untouched", "untouched"));
    EXPECT_DOUBLE_EQ(f.access().session().statistics().channel(CHANNEL_EXT_TEMPERATURE_2).average, -273.15);
    EXPECT_DOUBLE_EQ(f.access().session().statistics().channel(CHANNEL_EXT_TEMPERATURE_2).minimum, -273.15);

    EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("5"));
}

TEST_F(DisplayWindow, LabelsAreRewrittenOnlyWhenTheirValueChanges)
{
    log(20.0, 50.0, 0.0, 0.0);
    log(22.0, 50.0, 0.0, 0.0);
    f.window().displayDataLog();
    ASSERT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("20.00", "21.00", "22.00", "2.00"));

    // A sample at the average changes nothing: no label is written.
    markStatisticLabels(CHANNEL_TEMPERATURE, QStringLiteral("kept"));
    log(21.0, 50.0, 0.0, 0.0);
    f.window().displayDataLog();
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("kept", "kept", "kept", "kept"));
    EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("3"));

    // A new minimum moves minimum, average and fluctuation; the maximum stays as it is.
    log(17.0, 50.0, 0.0, 0.0);
    f.window().displayDataLog();
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("17.00", "20.00", "kept", "5.00"));
}

TEST_F(DisplayWindow, NothingNewIsNotComputedAgainDataRewrittenInPlaceAre)
{
    log(20.0, 40.0, 0.0, 0.0);
    log(24.0, 44.0, 0.0, 0.0);
    f.window().displayDataLog();

    // Without a new sample nor a rewrite, nothing is written again.
    markStatisticLabels(CHANNEL_TEMPERATURE, QStringLiteral("kept"));
    f.window().displayDataLog();
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("kept", "kept", "kept", "kept"));

    // Samples replaced in place (as a unit change does) are shown at once, every label
    // written anew, though no sample was added.
    f.access().session().loggedSeries(CHANNEL_TEMPERATURE)[1].setY(30.0);
    f.access().session().dataRewritten();
    f.window().displayDataLog();
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("20.00", "25.00", "30.00", "10.00"));
    EXPECT_EQ(statisticTexts(CHANNEL_HUMIDITY), texts("40.00", "42.00", "44.00", "4.00"));

    // The same while logging is off; without a rewrite the labels stay.
    setLogging(false);
    markStatisticLabels(CHANNEL_TEMPERATURE, QStringLiteral("kept"));
    f.window().displayDataLog();
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("kept", "kept", "kept", "kept"));
    f.access().session().loggedSeries(CHANNEL_TEMPERATURE)[0].setY(10.0);
    f.access().session().dataRewritten();
    f.window().displayDataLog();
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("10.00", "20.00", "30.00", "20.00"));
    EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("2"));

    // A sample appended while logging is off is no new sample to the results box.
    markStatisticLabels(CHANNEL_TEMPERATURE, QStringLiteral("kept"));
    log(50.0, 40.0, 0.0, 0.0);
    f.window().displayDataLog();
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("kept", "kept", "kept", "kept"));
}

TEST_F(DisplayWindow, ShowingWithoutSamplesLeavesTheStartOverToTheFirstSample)
{
    // A change of the time axis scale shows the logged data, here none.
    markStatisticLabels(CHANNEL_TEMPERATURE, QStringLiteral("before"));
    ui().numberOfValuesValue->setText(QStringLiteral("before"));
    ui().timeScaleChoice->setCurrentIndex(ui().timeScaleChoice->currentIndex() == 0 ? 1 : 0);
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("before", "before", "before", "before"));
    EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("0"));

    log(-2.5, 30.0, 1.0, -273.15);
    f.window().displayDataLog();
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("-2.50", "-2.50", "-2.50", "0.00"));
    EXPECT_EQ(statisticTexts(CHANNEL_HUMIDITY), texts("30.00", "30.00", "30.00", "0.00"));
}

TEST_F(DisplayWindow, ProgressFollowsTheTargetInTimeAndSamplesModes)
{
    struct Case {
        int loggingControl;
        bool samplesChanged;
        int expected;
    };
    const Case cases[] = {{LoggingBySamples, false, 75}, {LoggingByTime, false, 75}, {LoggingManual, false, 0},
                          {LoggingBySamples, true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.loggingControl);
        f.access().clearAllMeasurements(false);
        setLogging(true);
        {
            const QSignalBlocker block(ui().loggingControlChoice);
            ui().loggingControlChoice->setCurrentIndex(c.loggingControl);
        }
        // The user changes the number of samples while logging runs.
        if (c.samplesChanged)
            ui().numberOfSamplesValue->setValue(ui().numberOfSamplesValue->value() + 1);
        f.access().session().targetSampleCount() = 4;
        for (int i = 0; i < 3; ++i)
            log(20.0 + i, 50.0, 0.0, 0.0);
        f.window().displayDataLog();
        EXPECT_EQ(ui().arrayMeasurementProgressBar->value(), c.expected);
        EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("3"));
    }
}

TEST_F(DisplayWindow, LiveValuesWithTheirTextsColoursAndGaugeValues)
{
    f.access().currentDevice().handle = 7; // any session: the live display reads no driver
    f.access().measRangeMin(CHANNEL_EXT_TEMPERATURE_2) = -55.0;
    struct Case {
        SENSOR_CHANNEL channel;
        bool measured;
        double last;
        const char *text;
        QColor colour; // invalid: the colour is not changed
        double gaugeValue;
    };
    // Windows: 10 … 30 for the temperatures, 30 … 60 for humidity.
    const Case cases[] = {
        {CHANNEL_TEMPERATURE, true, 21.456, "21.46", Qt::green, 21.456},
        {CHANNEL_TEMPERATURE, true, 10.0, "10.00", Qt::green, 10.0},
        {CHANNEL_TEMPERATURE, true, 30.0, "30.00", Qt::red, 30.0},
        {CHANNEL_TEMPERATURE, true, -0.5, "-0.50", Qt::blue, -0.5},
        {CHANNEL_HUMIDITY, true, 75.0, "75.00", Qt::red, 75.0},
        {CHANNEL_HUMIDITY, true, NO_VALUE_YET, "--.--", QColor(), NO_VALUE_YET},
        {CHANNEL_EXT_TEMPERATURE_1, true, 20.0, "20.00", Qt::green, 20.0},
        {CHANNEL_EXT_TEMPERATURE_1, true, -273.15, "--.--", QColor(), -273.15},
        {CHANNEL_EXT_TEMPERATURE_1, true, -12.345, "-12.35", Qt::blue, -12.345},
        {CHANNEL_EXT_TEMPERATURE_2, false, 22.0, "--.--", Qt::blue, -55.0},
    };
    QLabel *const labels[] = {nullptr, ui().lcdNumber_1, ui().lcdNumber_2, ui().lcdNumber_3, ui().lcdNumber_4};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        setMeasured(c.channel, c.measured);
        f.access().session().channel(c.channel).lastValue = c.last;
        const QColor before = f.barColour(c.channel);
        f.window().displayDataMeas();
        EXPECT_EQ(labels[c.channel]->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(f.barColour(c.channel), c.colour.isValid() ? c.colour : before);
        EXPECT_DOUBLE_EQ(f.gauge(c.channel).value(), c.gaugeValue);
    }

    // A value on display ends a wait cursor that was left behind.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    f.window().displayDataMeas();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(DisplayWindow, ClearingLiveValuesAndTheLiveDisplayWithoutProbe)
{
    for (int withProbe = 1; withProbe >= 0; --withProbe) {
        SCOPED_TRACE(withProbe);
        f.access().currentDevice().handle = 7;
        for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
            f.access().session().channel(ch).lastValue = 20.0;
            f.access().session().channel(ch).displayValue = 20.0;
        }
        f.window().displayDataMeas();
        ASSERT_EQ(ui().lcdNumber_1->text(), QStringLiteral("20.00"));
        ASSERT_EQ(f.barColour(CHANNEL_TEMPERATURE), QColor(Qt::green));

        // Without a probe the tick's live display clears; with one the slot is called directly.
        if (withProbe) {
            f.access().clearAktualMeasurements();
        } else {
            f.access().currentDevice().handle = HANDLE_NONE;
            f.window().displayDataMeas();
        }
        QLabel *const labels[] = {ui().lcdNumber_1, ui().lcdNumber_2, ui().lcdNumber_3, ui().lcdNumber_4};
        for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
            EXPECT_EQ(labels[ch - 1]->text(), QStringLiteral("--.--"));
            EXPECT_EQ(f.access().session().channel(ch).displayValue, NO_VALUE_YET);
            EXPECT_EQ(f.gauge(ch).value(), NO_VALUE_YET);
            EXPECT_EQ(f.barColour(ch), QColor(Qt::blue));
            // The last readings are the readout's; clearing the display leaves them.
            EXPECT_EQ(f.access().session().channel(ch).lastValue, 20.0);
        }
    }
}

TEST_F(DisplayWindow, ClearingUnsavedDataAsksOnceAndCancelKeepsTheData)
{
    for (int i = 0; i < 3; ++i)
        log(20.0 + i, 50.0, 0.0, 0.0);
    f.window().displayDataLog();
    ui().actionSave_Data->setEnabled(true);
    f.access().unsavedData() = true;

    f.prompt().answerMessage(QMessageBox::Cancel);
    ui().actionClear_Measuremnt_Data->trigger();
    ASSERT_EQ(f.prompt().messages().size(), 1);
    const ScriptedPrompt::Message &asked = f.prompt().messages().first();
    EXPECT_EQ(asked.kind, Prompt::Kind::Warning);
    EXPECT_EQ(asked.title, QStringLiteral("Temperature Sensor Probe GUI - Clear Data Warning"));
    EXPECT_EQ(asked.text, QStringLiteral("You may want to save measured data before clearing them.\n\n"
                                         "Are you sure you want to clear all measurement data?"));
    EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    EXPECT_EQ(asked.defaultButton, QMessageBox::Yes);
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        EXPECT_EQ(f.access().session().loggedSeries(ch).size(), 3);
    EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("3"));
    EXPECT_TRUE(ui().actionSave_Data->isEnabled());

    // Asked once: the second clear goes ahead.
    ui().actionClear_Measuremnt_Data->trigger();
    EXPECT_EQ(f.prompt().messages().size(), 1);
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        EXPECT_TRUE(f.access().session().loggedSeries(ch).isEmpty());
    EXPECT_TRUE(f.access().session().loggedRemarks().isEmpty());
    EXPECT_FALSE(ui().actionSave_Data->isEnabled());
}

TEST_F(DisplayWindow, ClearQuestionIsAskedOnlyForUnsavedDataWithSaveEnabled)
{
    struct Case {
        bool saveEnabled;
        bool unsaved;
        QMessageBox::StandardButton answer;
        int questions;
    };
    const Case cases[] = {{true, true, QMessageBox::Yes, 1},
                          {true, false, QMessageBox::Cancel, 0},
                          {false, true, QMessageBox::Cancel, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.saveEnabled << c.unsaved);
        f.prompt().clear();
        log(20.0, 50.0, 0.0, 0.0);
        ui().actionSave_Data->setEnabled(c.saveEnabled);
        f.access().unsavedData() = c.unsaved;
        f.prompt().answerMessage(c.answer);
        f.window().clearAllMeasurementsTrue();
        EXPECT_EQ(f.prompt().messages().size(), c.questions);
        EXPECT_TRUE(f.access().session().loggedSeries(CHANNEL_TEMPERATURE).isEmpty());
        EXPECT_FALSE(f.access().unsavedData());
    }
}

TEST_F(DisplayWindow, ClearingTheMeasurementResetsTheResultsBox)
{
    for (int i = 0; i < 4; ++i)
        log(20.0 + i, 50.0, 0.0, 0.0);
    f.access().session().targetSampleCount() = 8;
    {
        const QSignalBlocker block(ui().loggingControlChoice);
        ui().loggingControlChoice->setCurrentIndex(LoggingBySamples);
    }
    f.window().displayDataLog();
    ASSERT_EQ(ui().arrayMeasurementProgressBar->value(), 50);
    ui().timeStartLabel->setText(QStringLiteral("Start of Measurement  2026-01-01"));
    ui().timeStartValue->setText(QStringLiteral("12:00:00"));
    f.access().fileStatusLabel().setText(QStringLiteral("file.dat"));
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        f.access().statusField(ch).setText(QStringLiteral("   message"));
    // The user changed the number of samples, which holds the progress bar.
    ui().numberOfSamplesValue->setValue(ui().numberOfSamplesValue->value() + 1);
    f.access().fileDataShown() = true;
    f.access().session().tickCount() = 4;
    f.access().session().lastSampleTick() = 4;
    f.access().session().channel(CHANNEL_HUMIDITY).averageSum = 120.0;
    ui().lcdNumber_2->setText(QStringLiteral("50.00"));

    f.access().clearAllMeasurements(false);

    EXPECT_EQ(ui().timeStartLabel->text(), QStringLiteral("Start of Measurement"));
    EXPECT_EQ(ui().timeStartValue->text(), QStringLiteral(" "));
    EXPECT_EQ(ui().arrayMeasurementProgressBar->value(), 0);
    EXPECT_EQ(ui().arrayMeasurementProgressBar->maximum(), 100);
    EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("0"));
    EXPECT_TRUE(f.access().fileStatusLabel().text().isEmpty());
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        EXPECT_TRUE(f.access().statusField(ch).text().isEmpty());
        EXPECT_TRUE(f.access().session().loggedSeries(ch).isEmpty());
        EXPECT_EQ(f.access().session().channel(ch).averageSum, 0.0);
    }
    EXPECT_FALSE(f.access().fileDataShown());
    EXPECT_EQ(f.access().session().tickCount(), 0);
    EXPECT_EQ(f.access().session().lastSampleTick(), 0);
    // The progress bar moves with new samples again.
    f.access().session().targetSampleCount() = 8;
    log(20.0, 50.0, 0.0, 0.0);
    log(21.0, 50.0, 0.0, 0.0);
    f.window().displayDataLog();
    EXPECT_EQ(ui().arrayMeasurementProgressBar->value(), 25);
    EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("2"));
    // Not full: the live values are not cleared, but the names' redraw shows them as
    // the window has them, and without a probe it has none.
    EXPECT_EQ(ui().lcdNumber_2->text(), QStringLiteral("--.--"));
    f.access().clearAllMeasurements(true);
    EXPECT_EQ(ui().lcdNumber_2->text(), QStringLiteral("--.--"));
}

} // namespace

namespace {

// The results box fed by the acquisition tick from a simulated probe.
class DisplayTicks : public ::testing::Test
{
protected:
    DisplayTicks()
    {
        f.open(SimProbeBuilder::revisionB("D0001")
                   .values(1, {21.0, 23.5, 19.25, 22.75, 20.5})
                   .values(2, {40.0, 42.0, 44.0, 41.0, 43.0})
                   .values(3, {-5.5, -4.0, -6.25, -3.75, -5.0})
                   .absent(4));
    }

    WindowFixture f;
};

TEST_F(DisplayTicks, SamplesModeShowsStatisticsProgressAndCountOfEveryTick)
{
    Ui::VelmoraGUIClass &ui = f.window().form();
    ui.measIntervalBox->setValue(1);
    UserInput::clickTo(ui.enableAveragingCheckBox, false);
    ui.loggingControlChoice->setCurrentIndex(LoggingBySamples);
    ui.numberOfSamplesValue->setValue(4);
    for (QLabel *label : {ui.minMeasTempExt2Value, ui.averMeasTempExt2Value, ui.maxMeasTempExt2Value,
                          ui.fluctMeasTempExt2Value})
        label->setText(QStringLiteral("untouched"));

    // Without averaging the first sample comes at once (x = 0); 4 samples to go then.
    ui.StartStopButton->setChecked(true);
    f.window().startStopToggled(true);
    EXPECT_EQ(ui.numberOfValuesValue->text(), QStringLiteral("1"));
    EXPECT_EQ(ui.arrayMeasurementProgressBar->value(), 25);
    EXPECT_EQ(ui.minMeasTempValue->text(), QStringLiteral("21.00"));
    const int progress[] = {50, 75, 100, 100};
    for (int i = 0; i < 4; ++i) {
        f.clock().advanceMs(1000);
        f.window().readDataFromDevice();
        EXPECT_EQ(ui.numberOfValuesValue->text(), QString::number(i + 2));
        EXPECT_EQ(ui.arrayMeasurementProgressBar->value(), progress[i]);
    }
    EXPECT_FALSE(ui.StartStopButton->isChecked());

    // By hand over all five samples including x = 0: sums 107.00, 210.00, -24.50.
    const QLabel *const results[][4] = {
        {ui.minMeasTempValue, ui.averMeasTempValue, ui.maxMeasTempValue, ui.fluctMeasTempValue},
        {ui.minMeasHumValue, ui.averMeasHumValue, ui.maxMeasHumValue, ui.fluctMeasHumValue},
        {ui.minMeasTempExt1Value, ui.averMeasTempExt1Value, ui.maxMeasTempExt1Value, ui.fluctMeasTempExt1Value},
        {ui.minMeasTempExt2Value, ui.averMeasTempExt2Value, ui.maxMeasTempExt2Value, ui.fluctMeasTempExt2Value},
    };
    const char *const expected[][4] = {
        {"19.25", "21.40", "23.50", "4.25"},
        {"40.00", "42.00", "44.00", "4.00"},
        {"-6.25", "-4.90", "-3.75", "2.50"},
        {"-.--", "-.--", "-.--", "-.--"}, // no thermistor: not measured, cleared at the start
    };
    for (int ch = 0; ch < 4; ++ch)
        for (int field = 0; field < 4; ++field)
            EXPECT_EQ(results[ch][field]->text(), QString::fromLatin1(expected[ch][field])) << ch + 1 << field;

    // The live values show the last readings.
    EXPECT_EQ(ui.lcdNumber_1->text(), QStringLiteral("20.50"));
    EXPECT_EQ(ui.lcdNumber_2->text(), QStringLiteral("43.00"));
    EXPECT_EQ(ui.lcdNumber_3->text(), QStringLiteral("-5.00"));
    EXPECT_EQ(ui.lcdNumber_4->text(), QStringLiteral("--.--"));
}

} // namespace
