// The File actions of the main window: Save Data, Load Data, Export Settings and Import
// Settings with their dialogs, messages and status texts; save, load and save again
// gives the same bytes; a rejected file changes nothing; unsaved data are replaced
// only after the clear-data question; the actions are locked while logging.
#include "UserInput.h"
#include "WindowFixture.h"
#include "FileBytes.h"
#include "datafile_fixture.h"

#include "channels/SetupPanel.h"
#include "channels/TemperatureUnits.h"
#include "device/DeviceArrival.h"

#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>

#include <QCheckBox>
#include <QGroupBox>

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

using namespace datafile_fixture;

namespace {

const char *const kReadError = "Temperature Sensor Probe GUI - Read from File Error";

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class DataFileWindow : public ::testing::Test
{
protected:
    explicit DataFileWindow(const QList<SimProbeBuilder> &probeList = {})
    {
        if (!probeList.isEmpty())
            f.probes(probeList);
        // Data and configuration files in the temporary directory.
        GuiSettings s;
        s.dataPath = dir.path();
        s.configPath = dir.path();
        f.store(s);
        startedAt = clock.currentDateTime();
        f.start();
        window = &f.window();
        clock.setDateTime(now());
    }

    // The block as this window writes it: its own identity (the connected probe's, or
    // none). The file's thermistor parameters are kept without a probe too.
    DataFileFormat::SettingsBlock windowBlock(int unit = Celsius) const
    {
        DataFileFormat::SettingsBlock b = block(unit);
        b.guiRevision = VelmoraGUI::readApplicationVersion();
        const DEVICE_SETTINGS &device = window->currentDevice();
        b.deviceName = device.deviceName;
        b.serialNumber = device.serialNumber;
        b.driverRevision = device.driverRevision;
        b.firmwareRevision = device.firmwareRevision;
        return b;
    }

    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    Ui::VelmoraGUIClass &ui() { return window->form(); }
    QString statusText() { return window->statusBar()->currentMessage(); }

    // Load Data and Save Data from the File menu, the file name answered in the dialog.
    void load(const QString &file)
    {
        prompt.answerFile(file);
        ASSERT_TRUE(ui().actionLoad_Data->isEnabled());
        ui().actionLoad_Data->trigger();
    }
    void save(const QString &file)
    {
        prompt.answerFile(file);
        ASSERT_TRUE(ui().actionSave_Data->isEnabled());
        ui().actionSave_Data->trigger();
    }

    QStringList titles() const { return prompt.titles(); }

    // The name the window gives external channel index (0: TH1, 1: TH2), as the title of
    // its box on the measurement page shows it.
    void expectExtName(int index, const QString &name)
    {
        const QGroupBox *box = index == 0 ? ui().measChanBox_3 : ui().measChanBox_4;
        EXPECT_EQ(box->title(), TemperatureUnits::unitTitle(window->temperatureUnit(), name)) << index;
    }

    // The folder the next file dialog opens in (the dialog is cancelled).
    QString dataFolder()
    {
        window->openDataFileClicked();
        return prompt.fileRequests().isEmpty() ? QString() : prompt.fileRequests().last().dir;
    }

    // The window starts from an empty settings store and leaves none behind.
    WindowFixture f;
    ScriptedPrompt &prompt = f.prompt();
    ManualClock &clock = f.clock();
    QTemporaryDir dir;
    VelmoraGUI *window = nullptr;
    // When the window started: without data, the start of its measurement.
    QDateTime startedAt;
};

TEST_F(DataFileWindow, SaveLoadSaveGivesTheSameBytesForEveryUnitAndDelimiter)
{
    for (int unit : {Celsius, Fahrenheit, Kelvin}) {
        for (const char *name : {"data.txt", "data.csv"}) {
            const QString first = path(name);
            const QString second = path("again.txt") + QLatin1String(name);
            const QChar delimiter = DataFileFormat::delimiterForFileName(first);
            writeFile(first, dataFile(windowBlock(unit), samplesIn(unit, 6), delimiter));
            prompt.clear();

            load(first);
            ASSERT_EQ(titles(), QStringList()) << unit << name;
            EXPECT_EQ(statusText(), QStringLiteral("Data read"));
            EXPECT_EQ(window->session().data().count(), 6);
            EXPECT_EQ(f.fileStatusField()->text(), first + QStringLiteral(" 2018-03-07 13:59:01   "));

            save(second);
            EXPECT_EQ(titles(), QStringList()) << unit << name;
            EXPECT_EQ(statusText(), QStringLiteral("Data saved"));
            EXPECT_EQ(text(readAll(second)), text(readAll(first))) << unit << name;
        }
    }
}

// The probe's limits are in °C; the samples are compared with them in the display unit.
TEST_F(DataFileWindow, ValuesAreComparedWithTheLowerLimitInTheDisplayUnit)
{
    // -100 °F (-73.3 °C) lies above the temperature channel's lower limit of -99 °C.
    LoggedData d = samples(6);
    d.series[CHANNEL_TEMPERATURE][2].setY(-100.0);
    const QString first = path("fahrenheit.txt");
    writeFile(first, dataFile(windowBlock(Fahrenheit), d));
    ASSERT_TRUE(readAll(first).contains("-100.00"));
    load(first);
    ASSERT_EQ(titles(), QStringList());
    save(path("again.txt"));
    EXPECT_EQ(text(readAll(path("again.txt"))), text(readAll(first)));

    // TH2 was not measured: after a change to K its marker still saves as no value.
    writeFile(first, dataFile(windowBlock(Celsius), samples(6)));
    load(first);
    window->temperatureUnitChanged(Kelvin);
    save(path("kelvin.txt"));
    const QList<QByteArray> lines = readAll(path("kelvin.txt")).split('\n');
    ASSERT_GE(lines.size(), 7);
    for (const QByteArray &line : lines.mid(lines.size() - 7, 6))
        EXPECT_EQ(line.split('\t').value(4), QByteArray("   -.-- ")) << text(line);
}

TEST_F(DataFileWindow, ChangedSettingsAreQuestionedAndPutBackBeforeSaving)
{
    writeFile(path("in.txt"), dataFile(windowBlock(), samples(6)));
    load(path("in.txt"));
    ui().measIntervalBox->setValue(20);
    window->setupPanel()->setExtName(CHANNEL_EXT_TEMPERATURE_1, QStringLiteral("Garden"));
    window->identifierExtTempNameChanged_1();
    prompt.clear();

    prompt.answerMessage(QMessageBox::Cancel);
    save(path("out.txt"));
    EXPECT_EQ(titles(), QStringList{"Temperature Sensor Probe GUI - Setup Warning"});
    EXPECT_TRUE(prompt.fileRequests().isEmpty());
    EXPECT_FALSE(QFile::exists(path("out.txt")));

    save(path("out.txt")); // OK: the settings of the data come back
    EXPECT_EQ(ui().measIntervalBox->value(), 10);
    EXPECT_EQ(window->setupPanel()->getExtName(CHANNEL_EXT_TEMPERATURE_1), QStringLiteral("TH1"));
    EXPECT_EQ(text(readAll(path("out.txt"))), text(readAll(path("in.txt"))));
}

TEST_F(DataFileWindow, ARejectedFileLeavesDataSettingsAndDisplaysAsBefore)
{
    writeFile(path("good.txt"), dataFile(windowBlock(Fahrenheit), samples(6)));
    load(path("good.txt"));
    const LoggedData before = window->session().data();
    const QString label = f.fileStatusField()->text();
    const QString startLabel = ui().timeStartLabel->text();
    const int tab = ui().DisplayArea->currentIndex();
    const QString values = ui().numberOfValuesValue->text();
    prompt.clear();
    window->statusBar()->clearMessage();

    DataFileFormat::SettingsBlock other = windowBlock(Kelvin);
    other.extName[0] = QStringLiteral("Garden");
    other.measurementInterval = 5;
    QByteArray bad = dataFile(other, samples(3, 5));
    bad.replace("      10\t", "      11\t");
    writeFile(path("bad.txt"), bad);
    load(path("bad.txt"));

    ASSERT_EQ(prompt.messages().size(), 1);
    const ScriptedPrompt::Message &m = prompt.messages().first();
    EXPECT_EQ(m.kind, Prompt::Kind::Critical);
    EXPECT_EQ(m.title, QLatin1String(kReadError));
    EXPECT_EQ(m.text, QStringLiteral("An Error occured during reading data from file.\n\n"
                                     "Manipulated measurement data detected.\n\n"
                                     "Location: Time value in line after 5 s\n\nData import aborted.\n"));
    EXPECT_EQ(statusText(), QString());
    EXPECT_EQ(window->session().data().series[CHANNEL_TEMPERATURE], before.series[CHANNEL_TEMPERATURE]);
    EXPECT_EQ(window->session().data().series[CHANNEL_HUMIDITY], before.series[CHANNEL_HUMIDITY]);
    EXPECT_EQ(window->session().data().remarks, before.remarks);
    EXPECT_EQ(window->temperatureUnit(), Fahrenheit);
    EXPECT_EQ(ui().measIntervalBox->value(), 10);
    expectExtName(0, QStringLiteral("TH1"));
    EXPECT_EQ(f.fileStatusField()->text(), label);
    EXPECT_EQ(ui().timeStartLabel->text(), startLabel);
    EXPECT_EQ(ui().DisplayArea->currentIndex(), tab);
    EXPECT_EQ(ui().numberOfValuesValue->text(), values);
    EXPECT_EQ(dataFolder(), dir.path());
}

TEST_F(DataFileWindow, FileThatCannotBeOpenedIsInvalid)
{
    writeFile(path("locked.txt"), dataFile(windowBlock(), samples(6)));
    QFile::setPermissions(path("locked.txt"), QFileDevice::Permissions());
    if (QFile(path("locked.txt")).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "this user reads files without permission";
    load(path("locked.txt"));
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages().first().title, QStringLiteral("INVALID FILE"));
    EXPECT_EQ(prompt.messages().first().text, QStringLiteral("Not able to open the data file."));
}

TEST_F(DataFileWindow, ASingleSampleShowsTheTableWithItsWarning)
{
    DataFileFormat::SettingsBlock b = windowBlock();
    b.loggingControl = 0;
    writeFile(path("one.txt"), dataFile(b, samples(1)));
    load(path("one.txt"));
    ASSERT_EQ(prompt.messages().size(), 1);
    const ScriptedPrompt::Message &m = prompt.messages().first();
    EXPECT_EQ(m.kind, Prompt::Kind::Warning);
    EXPECT_EQ(m.title, QStringLiteral("Temperature Sensor Probe GUI - Data Display Warning"));
    EXPECT_EQ(m.text, QStringLiteral("Only one set of measurement data could be read.\n"
                                     "No Graph could be displayed - Table panel will be shown"));
    EXPECT_EQ(ui().DisplayArea->currentIndex(), 1);
    EXPECT_EQ(statusText(), QStringLiteral("Data read"));

    writeFile(path("two.txt"), dataFile(b, samples(2)));
    load(path("two.txt"));
    EXPECT_EQ(ui().DisplayArea->currentIndex(), 2);
}

TEST_F(DataFileWindow, LoadingTakesTheFilesSettingsAndShortensAnEarlyStoppedPlan)
{
    DataFileFormat::SettingsBlock b = windowBlock(Kelvin);
    b.extName[0] = QStringLiteral("Garden");
    b.durationOfLogging = 10.0; // 10 min planned, 90 s recorded
    writeFile(path("k.txt"), dataFile(b, samplesIn(Kelvin, 9)));
    load(path("k.txt"));
    EXPECT_EQ(window->temperatureUnit(), Kelvin);
    expectExtName(0, QStringLiteral("Garden"));
    EXPECT_EQ(ui().measIntervalBox->value(), 10);
    EXPECT_TRUE(ui().enableAveragingCheckBox->isChecked());
    EXPECT_EQ(ui().loggingControlChoice->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(ui().durationOfLoggingValue->value(), 1.5);
    EXPECT_EQ(ui().durationUnitChoice->currentIndex(), 1);
    EXPECT_EQ(ui().timeScaleChoice->currentIndex(), 2);
    EXPECT_EQ(ui().timeStartLabel->text(), QStringLiteral("Start of Measurement  2018-03-07"));
    EXPECT_EQ(ui().timeStartValue->text(), QStringLiteral("13:59:01"));
    EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("9"));
    EXPECT_TRUE(f.fileStatusField()->text().startsWith(path("k.txt")));
    EXPECT_FALSE(f.asksBeforeClearing());
    EXPECT_NEAR(window->channelState(CHANNEL_TEMPERATURE).lastValue, 23.41 + 8 + 273.15, 1e-4);
}

TEST_F(DataFileWindow, ImportSettingsTakesTheSettingsAndLeavesTheData)
{
    writeFile(path("data.txt"), dataFile(windowBlock(), samples(6)));
    load(path("data.txt"));
    const LoggedData before = window->session().data();
    const int measuredInterval = ui().measIntervalBox->value();

    DataFileFormat::SettingsBlock config = windowBlock();
    config.date = QDate(2017, 1, 2);
    config.extName[0] = QStringLiteral("Garden");
    config.extName[1] = QString();
    config.measurementInterval = 5;
    config.averaging = false;
    config.loggingControl = 2;
    config.numberOfSamples = 50;
    config.timeAxisScale = 1;
    writeFile(path("config.csv"), dataFile(config, samples(2, 5), QLatin1Char(';')));
    prompt.clear();
    prompt.answerFile(path("config.csv"));
    window->importConfigurationClicked();

    EXPECT_EQ(titles(), QStringList());
    ASSERT_EQ(prompt.fileRequests().size(), 1);
    EXPECT_EQ(prompt.fileRequests().first().caption, QStringLiteral("Configuration file"));
    EXPECT_EQ(statusText(), QStringLiteral("Configuration read"));
    expectExtName(0, QStringLiteral("Garden"));
    expectExtName(1, QString());
    EXPECT_EQ(ui().measIntervalBox->value(), 5);
    EXPECT_FALSE(ui().enableAveragingCheckBox->isChecked());
    EXPECT_EQ(ui().loggingControlChoice->currentIndex(), 2);
    EXPECT_EQ(ui().numberOfSamplesValue->value(), 50);
    EXPECT_EQ(ui().timeScaleChoice->currentIndex(), 1);
    // The data, the settings they were measured with and their start stay.
    EXPECT_EQ(window->session().data().series[CHANNEL_TEMPERATURE], before.series[CHANNEL_TEMPERATURE]);
    EXPECT_EQ(window->session().data().remarks, before.remarks);
    EXPECT_EQ(ui().timeStartLabel->text(), QStringLiteral("Start of Measurement  2018-03-07"));
    EXPECT_EQ(ui().timeStartValue->text(), QStringLiteral("13:59:01"));
    // The status bar still names the data shown.
    EXPECT_EQ(f.fileStatusField()->text(), path("data.txt") + QStringLiteral(" 2018-03-07 13:59:01   "));
    // Saving the data offers the settings they were measured with, which come back.
    prompt.clear();
    save(path("saved.txt"));
    EXPECT_EQ(titles(), QStringList{"Temperature Sensor Probe GUI - Setup Warning"});
    EXPECT_EQ(ui().measIntervalBox->value(), measuredInterval);
    EXPECT_EQ(window->setupPanel()->getExtName(CHANNEL_EXT_TEMPERATURE_1), QStringLiteral("TH1"));
    // The names come back everywhere they are shown.
    expectExtName(0, QStringLiteral("TH1"));
    expectExtName(1, QStringLiteral("TH2"));
    EXPECT_EQ(ui().propMeasTempExt1Label->text(), TemperatureUnits::unitTitle(window->temperatureUnit(), QStringLiteral("TH1")));
}

// The kept data follow an imported unit and offsets as they follow the dialog; Save
// Data then offers to put the settings of the measurement back.
TEST_F(DataFileWindow, ImportedUnitAndOffsetsApplyToTheKeptData)
{
    writeFile(path("data.txt"), dataFile(windowBlock(), samples(6)));
    load(path("data.txt"));
    const LoggedData before = window->session().data();
    DataFileFormat::SettingsBlock config = windowBlock(Fahrenheit);
    config.channel[CHANNEL_TEMPERATURE].offset = 1.25;
    writeFile(path("config.txt"), DataFileWriter::settingsBlock(config, QLatin1Char('\t')));
    prompt.clear();
    prompt.answerFile(path("config.txt"));
    ui().actionImport_Configurations->trigger();
    ASSERT_EQ(titles(), QStringList());
    ASSERT_EQ(window->temperatureUnit(), Fahrenheit);
    for (int i = 0; i < 6; ++i) {
        // Measured with 0.25 °C: in °F with the offset 1.25 °F in its place.
        const double celsius = before.series[CHANNEL_TEMPERATURE][i].y() - 0.25;
        EXPECT_NEAR(window->session().data().series[CHANNEL_TEMPERATURE][i].y(), celsius * 1.8 + 32.0 + 1.25, 1e-9) << i;
    }
    EXPECT_EQ(window->session().data().series[CHANNEL_HUMIDITY], before.series[CHANNEL_HUMIDITY]);

    prompt.answerMessage(QMessageBox::Ok);
    save(path("out.txt"));
    EXPECT_EQ(titles(), QStringList{"Temperature Sensor Probe GUI - Setup Warning"});
    EXPECT_EQ(window->temperatureUnit(), Celsius);
    // The samples as they were measured (the bars and windows are the imported ones).
    const QByteArray saved = readAll(path("out.txt"));
    const QByteArray original = readAll(path("data.txt"));
    EXPECT_EQ(text(saved.mid(saved.indexOf("Time [s]"))), text(original.mid(original.indexOf("Time [s]"))));
}

TEST_F(DataFileWindow, ARejectedConfigurationChangesNothing)
{
    QByteArray config = DataFileWriter::settingsBlock(windowBlock(Fahrenheit), QLatin1Char('\t'));
    config.replace("Duration Unit:\tm", "Duration Unit:\tNo");
    writeFile(path("config.txt"), config);
    prompt.answerFile(path("config.txt"));
    window->importConfigurationClicked();
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages().first().text,
              QStringLiteral("An Error occured during reading data from file.\n\n"
                             "Unacceptable duration unit value detected.\n\nData import aborted.\n"));
    EXPECT_NE(window->temperatureUnit(), Fahrenheit);
    EXPECT_EQ(statusText(), QString());
}

TEST_F(DataFileWindow, ExportedConfigurationImportsBackAndExportsTheSameBytes)
{
    for (const char *name : {"config.txt", "config.csv"}) {
        window->setupPanel()->setExtName(CHANNEL_EXT_TEMPERATURE_2, QStringLiteral("Cellar"));
        window->identifierExtTempNameChanged_2();
        ui().measIntervalBox->setValue(30);
        window->temperatureUnitChanged(Fahrenheit);
        // Bar ranges inside what a file may hold (the sensor range in °F is wider).
        for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
            window->setupPanel()->setAnalogMin(ch, 14.0);
            window->setupPanel()->setAnalogMax(ch, 122.0);
        }
        prompt.clear();
        prompt.answerFile(path(name));
        window->exportConfigurationClicked();
        ASSERT_EQ(titles(), QStringList()) << name;
        EXPECT_EQ(prompt.fileRequests().first().caption, QStringLiteral("Save Configuration File As"));
        EXPECT_EQ(statusText(), QStringLiteral("Configuration saved"));
        const QByteArray exported = readAll(path(name));
        EXPECT_TRUE(exported.contains(name[7] == 't' ? "\r\nTemperature Unit:\t\xB0" "F\r\n"
                                                     : "\r\nTemperature Unit:;\xB0" "F\r\n"));
        EXPECT_TRUE(exported.endsWith("\r\n\r\n"));

        window->setupPanel()->setExtName(CHANNEL_EXT_TEMPERATURE_2, QStringLiteral("Other"));
        window->identifierExtTempNameChanged_2();
        ui().measIntervalBox->setValue(7);
        window->temperatureUnitChanged(Kelvin);
        // A start of today must lie before now.
        clock.advanceMs(1000);
        prompt.answerFile(path(name));
        window->importConfigurationClicked();
        EXPECT_EQ(titles(), QStringList()) << name << prompt.messages().value(0).text.toStdString();
        expectExtName(1, QStringLiteral("Cellar"));
        EXPECT_EQ(ui().measIntervalBox->value(), 30);
        EXPECT_EQ(window->temperatureUnit(), Fahrenheit);

        prompt.answerFile(path("again.txt"));
        window->exportConfigurationClicked();
        QByteArray again = readAll(path("again.txt"));
        if (name[7] == 'c')
            again.replace('\t', ';');
        EXPECT_EQ(text(again), text(exported)) << name;
    }
}

// A "time" logging stopped after 100 s of 10 min: the duration becomes 1.666… min, of
// which the box holds 1.667. Saving compares what the boxes hold: no warning.
TEST_F(DataFileWindow, AnEarlyStoppedPlanSavesWithoutASettingsWarning)
{
    for (int seconds : {100, 90, 40, 70}) {
        DataFileFormat::SettingsBlock b = windowBlock();
        b.durationOfLogging = 10.0;
        b.channel[CHANNEL_TEMPERATURE].offset = 0.125; // more decimals than the box holds
        writeFile(path("early.txt"), dataFile(b, samples(seconds / 10)));
        load(path("early.txt"));
        prompt.clear();
        save(path("again.txt"));
        EXPECT_EQ(titles(), QStringList()) << seconds;
        EXPECT_EQ(statusText(), QStringLiteral("Data saved")) << seconds;
        prompt.clear();
        load(path("again.txt"));
        EXPECT_EQ(titles(), QStringList()) << seconds;
        EXPECT_EQ(window->session().data().count(), seconds / 10) << seconds;
    }
}

// A huge file without line feeds (a disk image, say) picked by mistake: one message,
// no crash, nothing changed.
TEST_F(DataFileWindow, ALineOfGigabytesGivesAMessage)
{
    writeFile(path("good.txt"), dataFile(windowBlock(), samples(6)));
    load(path("good.txt"));
    prompt.clear();
    for (const char *name : {"huge.txt", "huge-config.txt"}) {
        QFile huge(path(name));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write(DataFileWriter::settingsBlock(windowBlock(), QLatin1Char('\t')).left(200));
        // Sparse: the blocks are never written, they read as zeros.
        ASSERT_TRUE(huge.resize((qint64(1) << 31) + (qint64(3) << 20)));
        huge.close();
        prompt.clear();
        if (name[4] == '.') {
            load(path(name));
        } else {
            prompt.answerFile(path(name));
            ui().actionImport_Configurations->trigger();
        }
        ASSERT_EQ(prompt.messages().size(), 1) << name;
        EXPECT_EQ(prompt.messages().first().title, QLatin1String(kReadError));
        EXPECT_EQ(prompt.messages().first().text,
                  QStringLiteral("An Error occured during reading data from file.\n\n"
                                 "Unacceptable line detected: more than 16 MiB without a line end."
                                 "\n\nData import aborted.\n"));
        EXPECT_EQ(window->session().data().count(), 6) << name;
        QFile::remove(path(name));
    }
}

TEST_F(DataFileWindow, ALongNameIsCutOnceForTheDialogTheDisplaysAndTheFiles)
{
    DataFileFormat::SettingsBlock b = windowBlock();
    b.extName[0] = QStringLiteral("Garden north wall, shaded side");
    writeFile(path("long.txt"), dataFile(b, samples(6)));
    load(path("long.txt"));
    ASSERT_EQ(titles(), QStringList());
    const QString cut = QStringLiteral("Garden north wall, shaded");
    expectExtName(0, cut);
    EXPECT_EQ(window->setupPanel()->getExtName(CHANNEL_EXT_TEMPERATURE_1), cut);
    EXPECT_EQ(ui().propMeasTempExt1Label->text(), cut + QStringLiteral(" [\u00B0C]"));
    // Saving needs no settings warning and writes the cut name.
    save(path("again.txt"));
    EXPECT_EQ(titles(), QStringList());
    EXPECT_TRUE(readAll(path("again.txt")).contains("external 1 name:\t" + cut.toLatin1() + "\r\n"));
}

// --- every file the window writes loads back, in every unit, with and without a probe ---

// What the settings dialog holds for the channels and the thermistors, and the unit.
QVector<double> heldSettings(VelmoraGUI &window)
{
    const SetupPanel *p = window.setupPanel();
    QVector<double> held = {double(window.temperatureUnit())};
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        held << p->getOffset(ch) << p->getAnalogMin(ch) << p->getAnalogMax(ch) << p->getAnalogLow(ch)
             << p->getAnalogHigh(ch);
    for (SENSOR_CHANNEL ch : EXTERNAL_CHANNELS)
        held << p->getThermR0(ch, SetupBox::Value) << p->getThermT0(ch, SetupBox::Value)
             << p->getThermBeta(ch, SetupBox::Value);
    return held;
}

// The series as a file holds them: two decimals, read back in single precision.
void expectSameSamples(const LoggedData &read, const LoggedData &written, const std::string &what)
{
    ASSERT_EQ(read.count(), written.count()) << what;
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        for (int i = 0; i < written.count(); ++i) {
            EXPECT_EQ(read.series[ch][i].x(), written.series[ch][i].x()) << what << " channel " << ch << " i " << i;
            EXPECT_NEAR(read.series[ch][i].y(), written.series[ch][i].y(), 0.0051)
                << what << " channel " << ch << " i " << i;
        }
    }
}

class EveryFileLoadsBack : public DataFileWindow
{
protected:
    explicit EveryFileLoadsBack(const QList<SimProbeBuilder> &probeList = {}) : DataFileWindow(probeList)
    {
        // An hour after the program started: its start is what Export Settings writes.
        clock.setDateTime(startedAt.addSecs(3600));
    }

    // Bar ranges and windows of the temperature channels across their whole
    // measurement range, set in the dialog as the user sets them.
    void widestRanges()
    {
        for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
            const QString n = QString::number(int(ch));
            const double low = f.panelBox(QStringLiteral("analogMinBox_") + n)->minimum();
            const double high = f.panelBox(QStringLiteral("analogMaxBox_") + n)->maximum();
            f.panelBox(QStringLiteral("analogMaxBox_") + n)->setValue(high);
            f.panelBox(QStringLiteral("analogMinBox_") + n)->setValue(low);
            f.panelBox(QStringLiteral("analogHighBox_") + n)->setValue(high);
            f.panelBox(QStringLiteral("analogLowBox_") + n)->setValue(low);
            ASSERT_EQ(window->setupPanel()->getAnalogMax(ch), std::round(high * 100.0) / 100.0) << ch;
            ASSERT_EQ(window->setupPanel()->getAnalogLow(ch), std::round(low * 100.0) / 100.0) << ch;
        }
    }

    // Export Settings, then Import Settings of that file: no message, the same settings.
    void exportAndImport(const QString &file, const std::string &what)
    {
        const QVector<double> before = heldSettings(*window);
        prompt.clear();
        prompt.answerFile(file);
        ui().actionExport_Configurations->trigger();
        ASSERT_EQ(titles(), QStringList()) << what;
        ASSERT_EQ(statusText(), QStringLiteral("Configuration saved")) << what;
        // A start of today must lie before the current second.
        clock.advanceMs(1000);
        prompt.answerFile(file);
        ui().actionImport_Configurations->trigger();
        ASSERT_EQ(titles(), QStringList()) << what << " " << prompt.messages().value(0).text.toStdString();
        EXPECT_EQ(statusText(), QStringLiteral("Configuration read")) << what;
        EXPECT_EQ(heldSettings(*window), before) << what;
    }

    // Save Data, then Load Data of that file: no message, the same values and settings.
    void saveAndLoad(const QString &file, const std::string &what)
    {
        const LoggedData written = window->session().data();
        const QVector<double> before = heldSettings(*window);
        prompt.clear();
        save(file);
        ASSERT_EQ(titles(), QStringList()) << what;
        ASSERT_EQ(statusText(), QStringLiteral("Data saved")) << what;
        load(file);
        ASSERT_EQ(titles(), QStringList()) << what << " " << prompt.messages().value(0).text.toStdString();
        EXPECT_EQ(statusText(), QStringLiteral("Data read")) << what;
        expectSameSamples(window->session().data(), written, what);
        EXPECT_EQ(heldSettings(*window), before) << what;
    }
};

// Without a probe the bars span the whole measurement range (-273.15 … 999 °C, up to
// 1830.2 °F or 1272.15 K). The data come from a file the way Load Data takes them:
// readings a hundredth above the lower end and at the upper end of the range.
TEST_F(EveryFileLoadsBack, WithoutAProbeInEveryUnit)
{
    for (int unit : {Celsius, Fahrenheit, Kelvin}) {
        const std::string what = "unit " + std::to_string(unit);
        f.chooseUnit(unit);
        widestRanges();
        exportAndImport(path("settings.txt"), what);

        // A hundredth above each channel's lower limit (a value at it is no value) and
        // the upper end of the measurement range.
        LoggedData d;
        auto low = [&](SENSOR_CHANNEL ch) {
            return TemperatureUnits::convertTemperature(window->channelState(ch).validMin, Celsius, unit) + 0.01;
        };
        const double high = f.panelBox(QStringLiteral("analogMaxBox_1"))->maximum();
        const double t = low(CHANNEL_TEMPERATURE);
        const double e = low(CHANNEL_EXT_TEMPERATURE_1);
        const double readings[][CHANNEL_TABLE_SIZE] = {
            {0, t, 0.01, high, e},
            {0, high, 100.0, e, high},
            {0, TemperatureUnits::convertTemperature(21.5, Celsius, unit), 50.0, high - 0.01, e + 0.01}};
        for (int i = 0; i < 3; ++i) {
            for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
                d.series[ch].append(QPointF(10.0 * (i + 1), std::round(readings[i][ch] * 100.0) / 100.0));
            d.remarks.append(QString());
        }
        DataFileFormat::SettingsBlock b = windowBlock(unit);
        b.loggingControl = DataFileFormat::LoggingControlManualIndex;
        for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
            b.channel[ch].measured = b.channel[ch].displayed = true;
            b.channel[ch].displayMinimum = window->setupPanel()->getAnalogMin(ch);
            b.channel[ch].displayMaximum = window->setupPanel()->getAnalogMax(ch);
            b.channel[ch].limitLow = window->setupPanel()->getAnalogLow(ch);
            b.channel[ch].limitHigh = window->setupPanel()->getAnalogHigh(ch);
        }
        writeFile(path("ends.txt"), dataFile(b, d));
        prompt.clear();
        load(path("ends.txt"));
        ASSERT_EQ(titles(), QStringList()) << what << " " << prompt.messages().value(0).text.toStdString();
        expectSameSamples(window->session().data(), d, what);

        saveAndLoad(path("saved.txt"), what);
        exportAndImport(path("settings.csv"), what);
    }
}

// With a probe whose temperature channels span -273.15 … 999 °C the bars do too, and
// logging records readings at the ends of the range in the chosen unit.
class EveryFileLoadsBackWithAProbe : public EveryFileLoadsBack
{
protected:
    EveryFileLoadsBackWithAProbe()
        : EveryFileLoadsBack({SimProbeBuilder::revisionB("WIDE1")
                                  .range(1, ABSOLUTE_ZERO_CELSIUS, 999.0)
                                  .range(3, ABSOLUTE_ZERO_CELSIUS, 999.0)
                                  .range(4, ABSOLUTE_ZERO_CELSIUS, 999.0)
                                  .values(1, {-273.14, 998.99, 21.5})
                                  .values(2, {0.01, 99.99, 50.0})
                                  .values(3, {998.99, -273.14, 21.5})
                                  .values(4, {21.5, 998.99, -273.14})})
    {
    }
};

TEST_F(EveryFileLoadsBackWithAProbe, InEveryUnit)
{
    ASSERT_NE(window->currentDevice().handle, HANDLE_NONE);
    for (const char *box : {"sensMeasuredCheckBox_3", "sensMeasuredCheckBox_4"}) {
        if (!window->setupPanel()->findChild<QCheckBox *>(QLatin1String(box))->isChecked())
            f.clickInPanel(QLatin1String(box));
    }
    for (int unit : {Celsius, Fahrenheit, Kelvin}) {
        const std::string what = "unit " + std::to_string(unit);
        f.chooseUnit(unit);
        widestRanges();
        EXPECT_EQ(window->setupPanel()->getAnalogMax(CHANNEL_TEMPERATURE),
                  std::round(f.panelBox(QStringLiteral("analogMaxBox_1"))->maximum() * 100.0) / 100.0);
        exportAndImport(path("settings.txt"), what);

        prompt.clear();
        f.configure(1, false);
        f.startLogging();
        f.tick(5);
        f.stopLogging();
        ASSERT_EQ(window->session().data().count(), 6) << what;
        const struct {
            SENSOR_CHANNEL channel;
            double highest;
        } ends[] = {{CHANNEL_TEMPERATURE, 998.99}, {CHANNEL_EXT_TEMPERATURE_1, 998.99}};
        for (const auto &end : ends) {
            const int ch = end.channel;
            // The readings (a channel that has not reported yet logs the unmeasured marker).
            QVector<double> ys;
            for (const QPointF &p : window->session().data().series[ch]) {
                if (p.y() != ABSOLUTE_ZERO_CELSIUS)
                    ys << p.y();
            }
            ASSERT_FALSE(ys.isEmpty()) << what << " channel " << ch;
            EXPECT_NEAR(*std::max_element(ys.begin(), ys.end()),
                        TemperatureUnits::convertTemperature(end.highest, Celsius, unit), 0.006)
                << what << " channel " << ch;
            EXPECT_NEAR(*std::min_element(ys.begin(), ys.end()),
                        TemperatureUnits::convertTemperature(-273.14, Celsius, unit), 0.006)
                << what << " channel " << ch;
        }
        saveAndLoad(path("logged.txt"), what);
        exportAndImport(path("settings.csv"), what);
    }
}

// A file loaded without a probe keeps its thermistor parameters: the dialog shows
// them, Save Data writes them, and the probe gets them when it is connected.
class DataFileLaterProbeWindow : public DataFileWindow
{
protected:
    DataFileLaterProbeWindow()
        : DataFileWindow({SimProbeBuilder::revisionB("LATE1").unplugged().resistanceSpan(100.0, 2000000.0)})
    {
    }
};

TEST_F(DataFileLaterProbeWindow, AFilesThermistorParametersReachTheProbeAtTheNextConnection)
{
    ASSERT_EQ(window->currentDevice().handle, HANDLE_NONE);
    writeFile(path("th.txt"), dataFile(windowBlock(), samples(6)));
    load(path("th.txt"));
    ASSERT_EQ(titles(), QStringList());
    const SetupPanel *p = window->setupPanel();
    EXPECT_DOUBLE_EQ(p->getThermR0(CHANNEL_EXT_TEMPERATURE_2, SetupBox::Value), 4700.5);
    EXPECT_DOUBLE_EQ(p->getThermT0(CHANNEL_EXT_TEMPERATURE_2, SetupBox::Value), 0.5);
    EXPECT_DOUBLE_EQ(p->getThermBeta(CHANNEL_EXT_TEMPERATURE_2, SetupBox::Value), 3435.0);
    save(path("again.txt"));
    EXPECT_EQ(text(readAll(path("again.txt"))), text(readAll(path("th.txt"))));

    // The probe arrives.
    ASSERT_TRUE(f.probeBus().replug(QStringLiteral("LATE1")));
    window->winEvent(kDeviceInterfaceBroadcast,
                     QStringLiteral("\\\\?\\USB#VID_7F3C&PID_80F8#LATE1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"));
    ASSERT_NE(window->currentDevice().handle, HANDLE_NONE);
    const ThermistorParams th2 = f.probeBus().bus().thermistorParams(f.probeBus().resourceOf(QStringLiteral("LATE1")), 4);
    EXPECT_DOUBLE_EQ(th2.r0, 4700.5);
    EXPECT_DOUBLE_EQ(th2.t0, 0.5);
    EXPECT_DOUBLE_EQ(th2.beta, 3435.0);
    EXPECT_DOUBLE_EQ(f.probeBus().bus().thermistorParams(f.probeBus().resourceOf(QStringLiteral("LATE1")), 3).r0,
                     10000.0);
    EXPECT_EQ(f.messageCount(QStringLiteral("Temperature Sensor Probe GUI - Thermistor Parameter Error")), 0);
}

// --- with a probe: logging locks the File actions; what logging records loads back ---

class DataFileLoggingWindow : public DataFileWindow
{
protected:
    DataFileLoggingWindow()
        : DataFileWindow({SimProbeBuilder::revisionB("SIM0001").constant(1, 21.5).constant(2, 40.25)})
    {
    }

    // Logging without averaging, one sample a second: every tick logs a sample.
    void startLogging()
    {
        ui().measIntervalBox->setValue(1);
        UserInput::clickTo(ui().enableAveragingCheckBox, false);
        ui().loggingControlChoice->setCurrentIndex(0);
        f.startLogging();
    }
    void stopLogging() { f.stopLogging(); }
    void tick(int count) { f.tick(count); }
};

TEST_F(DataFileLoggingWindow, FileActionsAreLockedWhileLogging)
{
    ASSERT_NE(window->currentDevice().handle, HANDLE_NONE);
    QAction *const actions[] = {ui().actionLoad_Data, ui().actionSave_Data, ui().actionImport_Configurations,
                                ui().actionExport_Configurations, ui().actionClear_Measuremnt_Data};
    startLogging();
    tick(2);
    for (QAction *action : actions)
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    stopLogging();
    for (QAction *action : actions)
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
}

TEST_F(DataFileLoggingWindow, LoggingWithoutAveragingStartsAtZeroAndLoadsBack)
{
    ASSERT_NE(window->currentDevice().handle, HANDLE_NONE);
    startLogging();
    tick(3);
    stopLogging();
    ASSERT_EQ(window->session().data().count(), 4);
    ASSERT_EQ(window->session().data().series[CHANNEL_TEMPERATURE].first().x(), 0.0);

    save(path("logged.txt"));
    EXPECT_EQ(statusText(), QStringLiteral("Data saved"));
    const QByteArray saved = readAll(path("logged.txt"));
    EXPECT_TRUE(saved.contains("Remarks\r\n       0\t      21.50     \t      40.25      \t"));

    prompt.clear();
    load(path("logged.txt"));
    EXPECT_EQ(titles(), QStringList());
    EXPECT_EQ(window->session().data().count(), 4);
    save(path("again.txt"));
    EXPECT_EQ(text(readAll(path("again.txt"))), text(saved));
}

// Save Data of logged (unsaved) data.
TEST_F(DataFileLoggingWindow, SaveAsksForATextFileInTheDataFolderAndFollowsTheFile)
{
    // The data folder is where the last file was loaded from.
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath(QStringLiteral("in.txt")), dataFile(windowBlock(), samples(6)));
    load(elsewhere.filePath(QStringLiteral("in.txt")));
    // A sample, before the external sensors are found (which would change the settings
    // the data were logged with).
    startLogging();
    stopLogging();
    prompt.clear();

    save(path("out.txt"));
    ASSERT_EQ(prompt.fileRequests().size(), 1);
    const ScriptedPrompt::FileRequest &request = prompt.fileRequests().first();
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.caption, QStringLiteral("Save Data File As"));
    EXPECT_EQ(request.dir, elsewhere.path());
    EXPECT_EQ(request.filter, QStringLiteral("Text Files (*.txt)"));
    EXPECT_EQ(dataFolder(), dir.path());
    EXPECT_FALSE(f.asksBeforeClearing());
}

TEST_F(DataFileLoggingWindow, AFailedSaveSaysSoAndKeepsFolderAndUnsavedData)
{
    // A sample, before the external sensors are found (which would change the settings
    // the data were logged with).
    startLogging();
    stopLogging();
    prompt.clear();
    window->statusBar()->clearMessage();

    save(path("gone/out.txt"));
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages().first().kind, Prompt::Kind::Critical);
    EXPECT_EQ(prompt.messages().first().title, QStringLiteral("INVALID FILE"));
    EXPECT_EQ(prompt.messages().first().text, QStringLiteral("Not able to create the data file."));
    EXPECT_EQ(statusText(), QString());
    EXPECT_EQ(dataFolder(), dir.path());
    EXPECT_FALSE(QFile::exists(path("gone/out.txt")));
    EXPECT_TRUE(f.asksBeforeClearing());
}

TEST_F(DataFileLoggingWindow, UnsavedDataAreReplacedOnlyAfterTheClearDataQuestion)
{
    startLogging();
    tick(5);
    stopLogging();
    ASSERT_EQ(window->session().data().count(), 6);
    DataFileFormat::SettingsBlock b = windowBlock();
    b.measurementInterval = 20;
    b.loggingControl = 0;
    writeFile(path("b.txt"), dataFile(b, samples(3, 20)));
    prompt.clear();

    prompt.answerMessage(QMessageBox::Cancel);
    load(path("b.txt"));
    EXPECT_EQ(titles(), QStringList{"Temperature Sensor Probe GUI - Clear Data Warning"});
    EXPECT_EQ(prompt.messages().first().text,
              QStringLiteral("You may want to save measured data before clearing them.\n\n"
                             "Are you sure you want to clear all measurement data?"));
    EXPECT_EQ(window->session().data().count(), 6);

    // Still unsaved: the question comes again.
    prompt.answerMessage(QMessageBox::Yes);
    load(path("b.txt"));
    EXPECT_EQ(titles(), (QStringList{"Temperature Sensor Probe GUI - Clear Data Warning",
                                     "Temperature Sensor Probe GUI - Clear Data Warning"}));
    EXPECT_EQ(window->session().data().count(), 3);
    EXPECT_FALSE(f.asksBeforeClearing());
}

} // namespace
