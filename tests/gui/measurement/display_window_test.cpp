// Live values and the results box of the main window, fed by a simulated probe: statistic
// labels, rewriting only on change, the rewrite after data changed in place, number of
// values and progress, clearing live values and the logged measurement.
#include "UserInput.h"
#include "SetupPanelInput.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <qwt_thermo.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace display_window_test {

// Readings of a freshly connected channel that the debounce takes to find its sensor.
constexpr int kDebounceReadings = 3;

// A channel's readings: its first value while the sensor is being found, then one
// reading a tick, the last one held.
QVector<double> afterDebounce(const QVector<double> &readings)
{
    return QVector<double>(kDebounceReadings, readings.first()) + readings;
}

// A probe whose temperature, humidity and TH1 channels read these samples (rows of
// three), one a tick once the sensors are found; TH2 has no thermistor.
SimProbeBuilder probeReading(const QVector<QVector<double>> &samples)
{
    SimProbeBuilder probe = SimProbeBuilder::revisionB(QStringLiteral("D0100"));
    for (int ch = 1; ch <= 3; ++ch) {
        QVector<double> column;
        for (const QVector<double> &sample : samples)
            column << sample[ch - 1];
        probe.values(ch, afterDebounce(column), true);
    }
    return probe.absent(4);
}

// Label texts as plain strings, which a failing comparison prints readably.
using Texts = std::vector<std::string>;
Texts texts(const char *min, const char *aver, const char *max, const char *fluct)
{
    return {min, aver, max, fluct};
}

class DisplayWindow : public ::testing::Test
{
protected:
    // Connects the window to probe and lets the debounce find its sensors: channels 1 to
    // 3 measured, TH2 (no thermistor) found missing and not measured.
    void connect(const SimProbeBuilder &probe)
    {
        f.open(probe);
        f.prompt().clear();
        f.tick(kDebounceReadings);
    }

    Ui::VelmoraGUIClass &ui() { return f.window().form(); }
    const LoggedData &logged() { return f.window().session().data(); }
    void setMeasured(SENSOR_CHANNEL ch, bool on) { SetupPanelInput::setMeasured(f.panel(), ch, on); }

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
    Texts statisticTexts(SENSOR_CHANNEL ch)
    {
        Texts texts;
        for (QLabel *label : statisticLabels(ch))
            texts.push_back(label->text().toStdString());
        return texts;
    }
    // Writes text into the channel's statistic labels, to see later which were rewritten.
    void markStatisticLabels(SENSOR_CHANNEL ch, const QString &text)
    {
        for (QLabel *label : statisticLabels(ch))
            label->setText(text);
    }
    // The number of samples and the duration that end logging in the samples and time modes.
    void setTarget(int samples)
    {
        ui().numberOfSamplesValue->setValue(samples);
        ui().durationUnitChoice->setCurrentIndex(DurationSeconds);
        ui().durationOfLoggingValue->setValue(samples * ui().measIntervalBox->value());
    }

    WindowFixture f;
};

TEST_F(DisplayWindow, StatisticsAgainstHandComputedValuesSampleBySample)
{
    // Channel 1 has its maximum and channel 2 its minimum in the sample at x = 0.
    connect(probeReading({{23.25, 44.00, -5.25},
                          {21.95, 47.50, -3.00},
                          {20.75, 45.00, -7.50},
                          {21.50, 46.00, -4.25},
                          {21.00, 48.50, -6.00}}));
    f.startLogging();
    // TH2 is not measured: cleared at the start and not written by the first sample.
    EXPECT_EQ(statisticTexts(CHANNEL_EXT_TEMPERATURE_2), texts("-.--", "-.--", "-.--", "-.--"));
    markStatisticLabels(CHANNEL_EXT_TEMPERATURE_2, QStringLiteral("untouched"));
    f.tick(4);

    // By hand: channel 1 sum 108.45, channel 2 231.00, channel 3 -26.00, over 5 samples.
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("20.75", "21.69", "23.25", "2.50"));
    EXPECT_EQ(statisticTexts(CHANNEL_HUMIDITY), texts("44.00", "46.20", "48.50", "4.50"));
    EXPECT_EQ(statisticTexts(CHANNEL_EXT_TEMPERATURE_1), texts("-7.50", "-5.20", "-3.00", "4.50"));
    // The channel that is not measured enters its own statistics, but its labels stay.
    EXPECT_EQ(statisticTexts(CHANNEL_EXT_TEMPERATURE_2), texts("untouched", "untouched", "untouched", "untouched"));
    EXPECT_DOUBLE_EQ(f.window().session().statistics().channel(CHANNEL_EXT_TEMPERATURE_2).average, -273.15);
    EXPECT_DOUBLE_EQ(f.window().session().statistics().channel(CHANNEL_EXT_TEMPERATURE_2).minimum, -273.15);

    EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("5"));
}

TEST_F(DisplayWindow, LabelsAreRewrittenOnlyWhenTheirValueChanges)
{
    connect(probeReading({{20.0, 50.0, 5.0}, {22.0, 50.0, 5.0}, {21.0, 50.0, 5.0}, {17.0, 50.0, 5.0}}));
    f.startLogging();
    f.tick();
    ASSERT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("20.00", "21.00", "22.00", "2.00"));

    // A sample at the average changes nothing: no label is written.
    markStatisticLabels(CHANNEL_TEMPERATURE, QStringLiteral("kept"));
    f.tick();
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("kept", "kept", "kept", "kept"));
    EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("3"));

    // A new minimum moves minimum, average and fluctuation; the maximum stays as it is.
    f.tick();
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("17.00", "20.00", "kept", "5.00"));
}

TEST_F(DisplayWindow, NothingNewIsNotComputedAgainDataRewrittenInPlaceAre)
{
    connect(probeReading({{20.0, 40.0, 5.0}, {24.0, 44.0, 5.0}}));
    f.startLogging();
    f.tick();
    ASSERT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("20.00", "22.00", "24.00", "4.00"));

    // Without a new sample nor a rewrite, nothing is written again.
    markStatisticLabels(CHANNEL_TEMPERATURE, QStringLiteral("kept"));
    f.window().displayDataLog();
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("kept", "kept", "kept", "kept"));

    // Samples replaced in place (as a unit change does) are shown at once, every label
    // written anew, though no sample was added. While logging the unit and the offsets
    // are locked, so the session's samples are changed here directly.
    f.access().session().loggedSeries(CHANNEL_TEMPERATURE)[1].setY(30.0);
    f.access().session().dataRewritten();
    f.window().displayDataLog();
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("20.00", "25.00", "30.00", "10.00"));
    EXPECT_EQ(statisticTexts(CHANNEL_HUMIDITY), texts("40.00", "42.00", "44.00", "4.00"));

    // The same while logging is off; without a rewrite the labels stay.
    f.stopLogging();
    markStatisticLabels(CHANNEL_TEMPERATURE, QStringLiteral("kept"));
    markStatisticLabels(CHANNEL_HUMIDITY, QStringLiteral("kept"));
    f.window().displayDataLog();
    f.tick();
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("kept", "kept", "kept", "kept"));
    // An offset rewrites the temperatures in place (20, 30 become 25, 35): every label
    // is written anew, the humidity's unchanged ones too.
    SetupPanelInput::setOffset(f.panel(), CHANNEL_TEMPERATURE, 5.0);
    f.window().displayDataLog();
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("25.00", "30.00", "35.00", "10.00"));
    EXPECT_EQ(statisticTexts(CHANNEL_HUMIDITY), texts("40.00", "42.00", "44.00", "4.00"));
    EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("2"));

    // A sample appended while logging is off is no new sample to the results box. (The
    // session appends samples only while logging: such a sample is put there by hand.)
    markStatisticLabels(CHANNEL_TEMPERATURE, QStringLiteral("kept"));
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        f.access().session().loggedSeries(ch).append(QPointF(2, ch == CHANNEL_TEMPERATURE ? 50.0 : 40.0));
    f.access().session().loggedRemarks().append(QString());
    f.window().displayDataLog();
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("kept", "kept", "kept", "kept"));
}

TEST_F(DisplayWindow, ShowingWithoutSamplesLeavesTheStartOverToTheFirstSample)
{
    connect(probeReading({{-2.5, 30.0, 1.0}}));
    // With averaging the first sample comes after the first interval.
    f.configure(1, true);
    f.startLogging();
    ASSERT_TRUE(logged().isEmpty());

    // A change of the time axis scale shows the logged data, here none.
    markStatisticLabels(CHANNEL_TEMPERATURE, QStringLiteral("before"));
    ui().numberOfValuesValue->setText(QStringLiteral("before"));
    ui().timeScaleChoice->setCurrentIndex(ui().timeScaleChoice->currentIndex() == 0 ? 1 : 0);
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("before", "before", "before", "before"));
    EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("0"));

    f.tick();
    EXPECT_EQ(statisticTexts(CHANNEL_TEMPERATURE), texts("-2.50", "-2.50", "-2.50", "0.00"));
    EXPECT_EQ(statisticTexts(CHANNEL_HUMIDITY), texts("30.00", "30.00", "30.00", "0.00"));
}

TEST_F(DisplayWindow, ProgressFollowsTheTargetInTimeAndSamplesModes)
{
    connect(probeReading({{20.0, 50.0, 5.0}, {21.0, 50.0, 5.0}, {22.0, 50.0, 5.0}}));
    struct Case {
        int loggingControl;
        bool samplesChanged;
        int expected;
    };
    const Case cases[] = {{LoggingBySamples, false, 75}, {LoggingByTime, false, 75}, {LoggingManual, false, 0},
                          {LoggingBySamples, true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.loggingControl);
        // With averaging no sample is taken at the start: three ticks, three samples of 4.
        f.configure(1, true, c.loggingControl);
        setTarget(4);
        f.startLogging();
        // The user changes the number of samples while logging runs.
        if (c.samplesChanged)
            ui().numberOfSamplesValue->setValue(ui().numberOfSamplesValue->value() + 1);
        f.tick(3);
        EXPECT_EQ(ui().arrayMeasurementProgressBar->value(), c.expected);
        EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("3"));
        f.stopLogging();
    }
}

TEST_F(DisplayWindow, LiveValuesWithTheirTextsColoursAndGaugeValues)
{
    struct Case {
        SENSOR_CHANNEL channel;
        bool measured;
        double reading;
        const char *text;
        QColor colour; // invalid: the colour is not changed
        double gaugeValue;
    };
    // Windows: 10 … 30 for the temperatures, 30 … 60 for humidity. TH1 reads down to
    // absolute zero; a value there is no value.
    const Case cases[] = {
        {CHANNEL_TEMPERATURE, true, 21.456, "21.46", Qt::green, 21.456},
        {CHANNEL_TEMPERATURE, true, 10.0, "10.00", Qt::green, 10.0},
        {CHANNEL_TEMPERATURE, true, 30.0, "30.00", Qt::red, 30.0},
        {CHANNEL_TEMPERATURE, true, -0.5, "-0.50", Qt::blue, -0.5},
        {CHANNEL_HUMIDITY, true, 75.0, "75.00", Qt::red, 75.0},
        {CHANNEL_EXT_TEMPERATURE_1, true, 20.0, "20.00", Qt::green, 20.0},
        {CHANNEL_EXT_TEMPERATURE_1, true, -273.145, "--.--", QColor(), -273.145},
        {CHANNEL_EXT_TEMPERATURE_1, true, -12.345, "-12.35", Qt::blue, -12.345},
        {CHANNEL_EXT_TEMPERATURE_2, false, 22.0, "--.--", Qt::blue, -55.0},
    };
    // One reading a tick for each case's channel; the other channels hold theirs.
    QVector<double> readings[CHANNEL_TABLE_SIZE];
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        double held = 0.0;
        for (const Case &c : cases) {
            if (c.channel == ch) {
                held = c.reading;
                break;
            }
        }
        for (const Case &c : cases) {
            held = c.channel == ch ? c.reading : held;
            readings[ch] << held;
        }
    }
    SimProbeBuilder probe = SimProbeBuilder::revisionB(QStringLiteral("D0101"))
                                .range(CHANNEL_EXT_TEMPERATURE_1, -273.15, 125.0)
                                .range(CHANNEL_EXT_TEMPERATURE_2, -55.0, 125.0);
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        probe.values(ch, afterDebounce(readings[ch]), true);

    // Connected, nothing read yet: a measured channel without a value shows none and
    // keeps its colour.
    f.open(probe);
    const QColor humidityColour = f.barColour(CHANNEL_HUMIDITY);
    f.window().displayDataMeas();
    EXPECT_EQ(ui().lcdNumber_2->text(), QStringLiteral("--.--"));
    EXPECT_EQ(f.barColour(CHANNEL_HUMIDITY), humidityColour);
    EXPECT_DOUBLE_EQ(f.gauge(CHANNEL_HUMIDITY).value(), NO_VALUE_YET);

    f.tick(kDebounceReadings);
    QLabel *const labels[] = {nullptr, ui().lcdNumber_1, ui().lcdNumber_2, ui().lcdNumber_3, ui().lcdNumber_4};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        setMeasured(c.channel, c.measured);
        const QColor before = f.barColour(c.channel);
        f.tick();
        EXPECT_EQ(labels[c.channel]->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(f.barColour(c.channel), c.colour.isValid() ? c.colour : before);
        EXPECT_DOUBLE_EQ(f.gauge(c.channel).value(), c.gaugeValue);
    }

    // A value on display ends a wait cursor that was left behind.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    f.tick();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(DisplayWindow, ClearingLiveValuesAndTheLiveDisplayWithoutProbe)
{
    SimProbeBuilder probe = SimProbeBuilder::revisionB(QStringLiteral("D0102"));
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        probe.constant(ch, 20.0);
    connect(probe);
    ASSERT_EQ(ui().lcdNumber_1->text(), QStringLiteral("20.00"));
    ASSERT_EQ(f.barColour(CHANNEL_TEMPERATURE), QColor(Qt::green));

    QLabel *const labels[] = {ui().lcdNumber_1, ui().lcdNumber_2, ui().lcdNumber_3, ui().lcdNumber_4};
    auto expectCleared = [&] {
        for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
            EXPECT_EQ(labels[ch - 1]->text(), QStringLiteral("--.--"));
            EXPECT_EQ(f.window().channelState(ch).displayValue, NO_VALUE_YET);
            EXPECT_EQ(f.gauge(ch).value(), NO_VALUE_YET);
            EXPECT_EQ(f.barColour(ch), QColor(Qt::blue));
            // The last readings are the readout's; clearing the display leaves them.
            EXPECT_EQ(f.window().channelState(ch).lastValue, 20.0);
        }
    };
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        ASSERT_EQ(f.window().channelState(ch).displayValue, 20.0);

    // The user disconnects the probe: the live values are cleared.
    f.prompt().answerMessage(QMessageBox::Yes);
    ui().actionDisconnect_Device->trigger();
    ASSERT_EQ(f.window().currentDevice().handle, HANDLE_NONE);
    {
        SCOPED_TRACE("disconnected");
        expectCleared();
    }

    // Without a probe the live display clears whatever stands in it.
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        labels[ch - 1]->setText(QStringLiteral("20.00"));
        f.gauge(ch).setValue(20.0);
    }
    f.window().displayDataMeas();
    {
        SCOPED_TRACE("without probe");
        expectCleared();
    }
}

TEST_F(DisplayWindow, ClearingUnsavedDataAsksOnceAndCancelKeepsTheData)
{
    connect(probeReading({{20.0, 50.0, 5.0}, {21.0, 50.0, 5.0}, {22.0, 50.0, 5.0}}));
    f.startLogging();
    f.tick(2);
    f.stopLogging();
    ASSERT_TRUE(ui().actionSave_Data->isEnabled());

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
        EXPECT_EQ(logged().series[ch].size(), 3);
    EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("3"));
    EXPECT_TRUE(ui().actionSave_Data->isEnabled());

    // Asked once: the second clear goes ahead.
    ui().actionClear_Measuremnt_Data->trigger();
    EXPECT_EQ(f.prompt().messages().size(), 1);
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        EXPECT_TRUE(logged().series[ch].isEmpty());
    EXPECT_TRUE(logged().remarks.isEmpty());
    EXPECT_FALSE(ui().actionSave_Data->isEnabled());
}

TEST_F(DisplayWindow, ClearQuestionIsAskedOnlyForUnsavedDataWithSaveEnabled)
{
    connect(probeReading({{20.0, 50.0, 5.0}}));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    enum Data { Unsaved, Saved, StillLogging };
    struct Case {
        Data data;
        bool saveEnabled;
        QMessageBox::StandardButton answer;
        int questions;
    };
    // Saved data are not lost by clearing; while logging Save Data is off, and so is the
    // question (the slot is called directly: the menu entry is off too).
    const Case cases[] = {{Unsaved, true, QMessageBox::Yes, 1},
                          {Saved, true, QMessageBox::Cancel, 0},
                          {StillLogging, false, QMessageBox::Cancel, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        f.prompt().clear();
        f.startLogging();
        f.tick();
        if (c.data != StillLogging)
            f.stopLogging();
        if (c.data == Saved) {
            const QString path = dir.filePath(QStringLiteral("saved.txt"));
            f.prompt().answerFile(path);
            ui().actionSave_Data->trigger();
            ASSERT_TRUE(QFile::exists(path));
            f.prompt().clear();
        }
        ASSERT_EQ(ui().actionSave_Data->isEnabled(), c.saveEnabled);
        f.prompt().answerMessage(c.answer);
        f.window().clearAllMeasurementsTrue();
        EXPECT_EQ(f.prompt().messages().size(), c.questions);
        EXPECT_TRUE(logged().series[CHANNEL_TEMPERATURE].isEmpty());
        // Nothing is left that could be lost. (Read here: whatever brings data again,
        // logging or a data file, sets the flag anew, so no user sees it as it is now.)
        EXPECT_FALSE(f.access().unsavedData());
        f.stopLogging();
    }
}

TEST_F(DisplayWindow, ClearingTheMeasurementResetsTheResultsBox)
{
    connect(probeReading({{20.0, 50.0, 5.0}, {21.0, 50.0, 5.0}, {22.0, 50.0, 5.0}, {23.0, 50.0, 5.0}}));
    // Four samples of 8, one every two seconds with averaging, and a reading summed
    // towards the fifth; logging runs over midnight.
    f.configure(2, true, LoggingBySamples);
    setTarget(8);
    f.clock().setDateTime(QDateTime(QDate(2026, 1, 1), QTime(23, 59, 55)));
    f.startLogging();
    f.tick(9);
    f.stopLogging();
    ASSERT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("4"));
    ASSERT_EQ(ui().arrayMeasurementProgressBar->value(), 50);
    ASSERT_EQ(ui().timeStartLabel->text(), QStringLiteral("Start of Measurement  2026-01-01"));
    ASSERT_EQ(ui().timeStartValue->text(), QStringLiteral("23:59:55"));
    ASSERT_NE(f.window().channelState(CHANNEL_HUMIDITY).averageSum, 0.0);
    ASSERT_NE(f.access().session().tickCount(), 0);
    ASSERT_NE(f.access().session().lastSampleTick(), 0);
    ASSERT_EQ(ui().lcdNumber_2->text(), QStringLiteral("50.00"));
    ASSERT_EQ(f.window().channelState(CHANNEL_HUMIDITY).displayValue, 50.0);
    // Saved, to be loaded again below; no question then when clearing.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.txt"));
    f.prompt().answerFile(path);
    ui().actionSave_Data->trigger();
    ASSERT_TRUE(QFile::exists(path));
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        f.statusField(ch)->setText(QStringLiteral("   message"));
    // The user changed the number of samples, which holds the progress bar.
    ui().numberOfSamplesValue->setValue(ui().numberOfSamplesValue->value() + 1);

    f.prompt().clear();
    ui().actionClear_Measuremnt_Data->trigger();
    ASSERT_EQ(f.prompt().messages().size(), 0);

    EXPECT_EQ(ui().timeStartLabel->text(), QStringLiteral("Start of Measurement"));
    EXPECT_EQ(ui().timeStartValue->text(), QStringLiteral(" "));
    EXPECT_EQ(ui().arrayMeasurementProgressBar->value(), 0);
    EXPECT_EQ(ui().arrayMeasurementProgressBar->maximum(), 100);
    EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("0"));
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        EXPECT_TRUE(f.statusField(ch)->text().isEmpty());
        EXPECT_TRUE(logged().series[ch].isEmpty());
        EXPECT_EQ(f.window().channelState(ch).averageSum, 0.0);
    }
    // Internal counters with no widget of their own.
    EXPECT_EQ(f.access().session().tickCount(), 0);
    EXPECT_EQ(f.access().session().lastSampleTick(), 0);
    // Not full: the live values are not cleared.
    EXPECT_EQ(ui().lcdNumber_2->text(), QStringLiteral("50.00"));
    EXPECT_EQ(f.window().channelState(CHANNEL_HUMIDITY).displayValue, 50.0);

    // Data loaded from a file: the file named in the status bar, and a change of the time
    // scale does not show them again as logged data.
    f.prompt().answerFile(path);
    ui().actionLoad_Data->trigger();
    ASSERT_TRUE(f.fileStatusField()->text().startsWith(path));
    ui().numberOfValuesValue->setText(QStringLiteral("marked"));
    ui().timeScaleChoice->setCurrentIndex(ui().timeScaleChoice->currentIndex() == 0 ? 1 : 0);
    ASSERT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("marked"));

    ui().actionClear_Measuremnt_Data->trigger();
    ASSERT_EQ(f.prompt().messages().size(), 0);
    EXPECT_TRUE(f.fileStatusField()->text().isEmpty());
    // The data shown are no file's any more: a change of the time scale shows them.
    ui().numberOfValuesValue->setText(QStringLiteral("marked"));
    ui().timeScaleChoice->setCurrentIndex(ui().timeScaleChoice->currentIndex() == 0 ? 1 : 0);
    EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("0"));

    // The progress bar moves with new samples again.
    setTarget(8);
    f.startLogging();
    f.tick(4);
    EXPECT_EQ(ui().arrayMeasurementProgressBar->value(), 25);
    EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("2"));
}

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

} // namespace display_window_test
