// The File actions of the main window: Save Data, Load Data, Export Settings and Import
// Settings with their dialogs, messages and status texts; save, load and save again
// gives the same bytes; a rejected file changes nothing; unsaved data are replaced
// only after the clear-data question; the actions are locked while logging.
#include "WindowFixture.h"
#include "FileBytes.h"
#include "datafile_fixture.h"

#include "channels/SetupPanel.h"
#include "channels/TemperatureUnits.h"

#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>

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

// The block as this window writes it: its own identity, and the thermistor defaults,
// which without a probe cannot change.
DataFileFormat::SettingsBlock windowBlock(int unit = Celsius)
{
    DataFileFormat::SettingsBlock b = block(unit);
    b.guiRevision = VelmoraGUI::readApplicationVersion();
    b.thermistor[1] = DataFileFormat::ThermistorSettings();
    return b;
}

// The samples of the fixture as a probe would give them in unit: temperatures
// converted from °C, the unmeasured marker kept.
LoggedData samplesIn(int unit, int count)
{
    LoggedData d = samples(count);
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
        for (QPointF &p : d.series[ch]) {
            if (p.y() != ABSOLUTE_ZERO_CELSIUS)
                p.setY(TemperatureUnits::convertTemperature(p.y(), Celsius, unit));
        }
    }
    return d;
}

class DataFileWindow : public ::testing::Test
{
protected:
    explicit DataFileWindow(const QList<SimProbeBuilder> &probeList = {})
    {
        if (!probeList.isEmpty())
            f.probes(probeList);
        f.start();
        window = &f.window();
        access = &f.access();
        clock.setDateTime(now());
        access->guiSettings().dataPath = dir.path();
        access->guiSettings().configPath = dir.path();
        DEVICE_SETTINGS &device = access->currentDevice();
        device.deviceName = QStringLiteral("HQX01B");
        device.serialNumber = QStringLiteral("SIM0001");
        device.driverRevision = QStringLiteral("2.1");
        device.firmwareRevision = QStringLiteral("1.07");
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

    // The window starts from an empty settings store and leaves none behind.
    WindowFixture f;
    ScriptedPrompt &prompt = f.prompt();
    ManualClock &clock = f.clock();
    QTemporaryDir dir;
    VelmoraGUI *window = nullptr;
    VelmoraGUITestAccess *access = nullptr;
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
            EXPECT_EQ(access->loggedData().count(), 6);
            EXPECT_EQ(access->fileStatusLabel().text(), first + QStringLiteral(" 2018-03-07 13:59:01   "));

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

TEST_F(DataFileWindow, SaveAsksForATextFileInTheDataFolderAndFollowsTheFile)
{
    writeFile(path("in.txt"), dataFile(windowBlock(), samples(6)));
    load(path("in.txt"));
    access->guiSettings().dataPath = QStringLiteral("/nowhere");
    access->unsavedData() = true;
    prompt.clear();

    save(path("out.txt"));
    ASSERT_EQ(prompt.fileRequests().size(), 1);
    const ScriptedPrompt::FileRequest &request = prompt.fileRequests().first();
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.caption, QStringLiteral("Save Data File As"));
    EXPECT_EQ(request.dir, QStringLiteral("/nowhere"));
    EXPECT_EQ(request.filter, QStringLiteral("Text Files (*.txt)"));
    EXPECT_EQ(access->guiSettings().dataPath, dir.path());
    EXPECT_FALSE(access->unsavedData());
}

TEST_F(DataFileWindow, AFailedSaveSaysSoAndKeepsFolderAndUnsavedData)
{
    writeFile(path("in.txt"), dataFile(windowBlock(), samples(6)));
    load(path("in.txt"));
    access->unsavedData() = true;
    prompt.clear();
    window->statusBar()->clearMessage();

    save(path("gone/out.txt"));
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages().first().kind, Prompt::Kind::Critical);
    EXPECT_EQ(prompt.messages().first().title, QStringLiteral("INVALID FILE"));
    EXPECT_EQ(prompt.messages().first().text, QStringLiteral("Not able to create the data file."));
    EXPECT_EQ(statusText(), QString());
    EXPECT_TRUE(access->unsavedData());
    EXPECT_EQ(access->guiSettings().dataPath, dir.path());
    EXPECT_FALSE(QFile::exists(path("gone/out.txt")));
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
    const LoggedData before = access->loggedData();
    const QString label = access->fileStatusLabel().text();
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
    EXPECT_EQ(access->loggedData().series[CHANNEL_TEMPERATURE], before.series[CHANNEL_TEMPERATURE]);
    EXPECT_EQ(access->loggedData().series[CHANNEL_HUMIDITY], before.series[CHANNEL_HUMIDITY]);
    EXPECT_EQ(access->loggedData().remarks, before.remarks);
    EXPECT_EQ(window->temperatureUnit(), Fahrenheit);
    EXPECT_EQ(ui().measIntervalBox->value(), 10);
    EXPECT_EQ(access->extName(0), QStringLiteral("TH1"));
    EXPECT_EQ(access->fileStatusLabel().text(), label);
    EXPECT_EQ(ui().timeStartLabel->text(), startLabel);
    EXPECT_EQ(ui().DisplayArea->currentIndex(), tab);
    EXPECT_EQ(ui().numberOfValuesValue->text(), values);
    EXPECT_EQ(access->guiSettings().dataPath, dir.path());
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
    writeFile(path("k.txt"), dataFile(b, samples(9)));
    load(path("k.txt"));
    EXPECT_EQ(window->temperatureUnit(), Kelvin);
    EXPECT_EQ(access->extName(0), QStringLiteral("Garden"));
    EXPECT_EQ(ui().measIntervalBox->value(), 10);
    EXPECT_TRUE(ui().enableAveragingCheckBox->isChecked());
    EXPECT_EQ(ui().loggingControlChoice->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(ui().durationOfLoggingValue->value(), 1.5);
    EXPECT_EQ(ui().durationUnitChoice->currentIndex(), 1);
    EXPECT_EQ(ui().timeScaleChoice->currentIndex(), 2);
    EXPECT_EQ(access->measStartDate(), QDate(2018, 3, 7));
    EXPECT_EQ(access->measStartTime(), QTime(13, 59, 1));
    EXPECT_EQ(ui().timeStartLabel->text(), QStringLiteral("Start of Measurement  2018-03-07"));
    EXPECT_EQ(ui().timeStartValue->text(), QStringLiteral("13:59:01"));
    EXPECT_EQ(ui().numberOfValuesValue->text(), QStringLiteral("9"));
    EXPECT_TRUE(access->fileDataShown());
    EXPECT_FALSE(access->unsavedData());
    EXPECT_EQ(access->channel(CHANNEL_TEMPERATURE).lastValue, 31.41);
}

TEST_F(DataFileWindow, UnsavedDataAreReplacedOnlyAfterTheClearDataQuestion)
{
    writeFile(path("a.txt"), dataFile(windowBlock(), samples(6)));
    load(path("a.txt"));
    access->unsavedData() = true;
    ui().actionSave_Data->setEnabled(true);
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
    EXPECT_EQ(access->loggedData().count(), 6);
    EXPECT_TRUE(access->unsavedData());

    prompt.answerMessage(QMessageBox::Yes);
    load(path("b.txt"));
    EXPECT_EQ(access->loggedData().count(), 3);
    EXPECT_FALSE(access->unsavedData());
}

TEST_F(DataFileWindow, ImportSettingsTakesTheSettingsAndLeavesTheData)
{
    writeFile(path("data.txt"), dataFile(windowBlock(), samples(6)));
    load(path("data.txt"));
    const LoggedData before = access->loggedData();
    const MeasurementSettings measured = access->measurementSettings();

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
    EXPECT_EQ(access->extName(0), QStringLiteral("Garden"));
    EXPECT_EQ(access->extName(1), QString());
    EXPECT_EQ(ui().measIntervalBox->value(), 5);
    EXPECT_FALSE(ui().enableAveragingCheckBox->isChecked());
    EXPECT_EQ(ui().loggingControlChoice->currentIndex(), 2);
    EXPECT_EQ(ui().numberOfSamplesValue->value(), 50);
    EXPECT_EQ(ui().timeScaleChoice->currentIndex(), 1);
    // The data, the settings they were measured with and their start stay.
    EXPECT_EQ(access->loggedData().series[CHANNEL_TEMPERATURE], before.series[CHANNEL_TEMPERATURE]);
    EXPECT_EQ(access->loggedData().remarks, before.remarks);
    EXPECT_EQ(access->measurementSettings().measurementInterval, measured.measurementInterval);
    EXPECT_EQ(access->measurementSettings().extName[0], QStringLiteral("TH1"));
    EXPECT_EQ(access->measStartDate(), QDate(2018, 3, 7));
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
        for (int ch : {CHANNEL_TEMPERATURE, CHANNEL_EXT_TEMPERATURE_1, CHANNEL_EXT_TEMPERATURE_2}) {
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
        EXPECT_EQ(access->extName(1), QStringLiteral("Cellar"));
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
        ui().enableAveragingCheckBox->setChecked(false);
        ui().loggingControlChoice->setCurrentIndex(0);
        f.startLogging();
    }
    void stopLogging() { f.stopLogging(); }
    void tick(int count) { f.tick(count); }
};

TEST_F(DataFileLoggingWindow, FileActionsAreLockedWhileLogging)
{
    ASSERT_NE(access->currentDevice().handle, HANDLE_NONE);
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
    ASSERT_NE(access->currentDevice().handle, HANDLE_NONE);
    startLogging();
    tick(3);
    stopLogging();
    ASSERT_EQ(access->loggedData().count(), 4);
    ASSERT_EQ(access->loggedData().series[CHANNEL_TEMPERATURE].first().x(), 0.0);

    save(path("logged.txt"));
    EXPECT_EQ(statusText(), QStringLiteral("Data saved"));
    const QByteArray saved = readAll(path("logged.txt"));
    EXPECT_TRUE(saved.contains("Remarks\r\n       0\t      21.50     \t      40.25      \t"));

    prompt.clear();
    load(path("logged.txt"));
    EXPECT_EQ(titles(), QStringList());
    EXPECT_EQ(access->loggedData().count(), 4);
    save(path("again.txt"));
    EXPECT_EQ(text(readAll(path("again.txt"))), text(saved));
}

} // namespace
