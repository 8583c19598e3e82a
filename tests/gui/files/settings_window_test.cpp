// Persistent settings on the main window: read at construction with the default
// folders, written at destruction in °C, and read back by the next window.
#include "UserInput.h"
#include "SetupPanelInput.h"
#include "WindowFixture.h"

#include "dialogs/TempUnitPanel.h"
#include "files/AppSettingsStore.h"
#include "files/SettingsGroup.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SettingsWindowTest : public ::testing::Test
{
protected:
    static QString korvaneFolder() { return AppSettingsStore::documentsFolder() + QStringLiteral("/Korvane"); }
    static QString defaultFolder(const char *name)
    {
        return korvaneFolder() + QLatin1Char('/') + SettingsIdentity::applicationName() + QLatin1Char('/') +
               QLatin1String(name);
    }

    SettingsWindowTest()
    {
        // Unit question: counts and answers with m_answer by "OK".
        TempUnitPanel::setRunner([this](TempUnitPanel &panel) {
            ++m_asked;
            panel.findChild<QComboBox *>(QStringLiteral("temperatureUnitValuePref"))->setCurrentIndex(m_answer);
            panel.findChild<QPushButton *>(QStringLiteral("settingsOkButton"))->click();
        });
    }
    ~SettingsWindowTest() override
    {
        f.quit();
        TempUnitPanel::setRunner([](TempUnitPanel &) {});
    }

    // The unit chosen in the settings dialog, as the user chooses it.
    void chooseUnit(int unit)
    {
        f.panel().findChild<QComboBox *>(QStringLiteral("temperatureUnitValue"))->setCurrentIndex(unit);
    }

    WindowFixture f;
    int m_asked = 0;
    int m_answer = 0;
};

TEST_F(SettingsWindowTest, FirstStartCreatesTheDefaultFoldersAndTakesTheAnsweredUnit)
{
    QDir(korvaneFolder()).removeRecursively();
    f.clearStore();
    m_answer = 2;
    f.start();

    EXPECT_EQ(m_asked, 1);
    EXPECT_TRUE(QFileInfo(defaultFolder("Data")).isDir());
    EXPECT_TRUE(QFileInfo(defaultFolder("Config")).isDir());
    EXPECT_EQ(f.window().temperatureUnit(), 2);
    EXPECT_EQ(f.panel().getTemperatureUnitIndex(), 2);
    EXPECT_EQ(f.panel().getAnalogHigh(CHANNEL_HUMIDITY), 60.0);
    EXPECT_EQ(f.ui().numberOfSamplesValue->value(), 100);
    f.quit();
    const GuiSettings s = f.stored();
    EXPECT_EQ(s.dataPath, defaultFolder("Data"));
    EXPECT_EQ(s.configPath, defaultFolder("Config"));
    EXPECT_EQ(s.temperatureUnit, 2);
}

TEST_F(SettingsWindowTest, DefaultFoldersAreCreatedEvenWhenTheStoredPathsPointElsewhere)
{
    GuiSettings stored;
    stored.dataPath = QStringLiteral("/elsewhere/data");
    stored.configPath = QStringLiteral("/elsewhere/config");
    f.store(stored);
    QDir(korvaneFolder()).removeRecursively();
    f.start();

    EXPECT_EQ(m_asked, 0);
    EXPECT_TRUE(QFileInfo(defaultFolder("Data")).isDir());
    EXPECT_TRUE(QFileInfo(defaultFolder("Config")).isDir());
    f.quit();
    EXPECT_EQ(f.stored().dataPath, QStringLiteral("/elsewhere/data"));
    EXPECT_EQ(f.stored().configPath, QStringLiteral("/elsewhere/config"));
}

TEST_F(SettingsWindowTest, SaveStoresTemperatureOffsetsAndLimitsInCelsiusAndHumidityAsItIs)
{
    struct Case {
        int unit;
        double offset, low, high; // display unit
        double offsetC, lowC, highC;
    };
    const Case cases[] = {
        {0, 1.5, 12.0, 28.5, 1.5, 12.0, 28.5},
        {1, 9.0, 50.0, 86.0, 5.0, 10.0, 30.0},
        {2, -2.0, 283.15, 303.15, -2.0, 10.0, 30.0},
    };
    f.start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        chooseUnit(c.unit);
        SetupPanel &p = f.panel();
        for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
            SetupPanelInput::setOffset(p, ch, c.offset);
            p.setAnalogLow(ch, c.low);
            p.setAnalogHigh(ch, c.high);
        }
        SetupPanelInput::setOffset(p, CHANNEL_HUMIDITY, 2.25);
        p.setAnalogLow(CHANNEL_HUMIDITY, 25.0);
        p.setAnalogHigh(CHANNEL_HUMIDITY, 75.0);
        f.window().saveGuiSettings();

        const GuiSettings s = f.stored();
        EXPECT_EQ(s.temperatureUnit, c.unit);
        for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
            EXPECT_NEAR(s.offset[ch], c.offsetC, 1e-9) << ch;
            EXPECT_NEAR(s.limitLow[ch], c.lowC, 1e-9) << ch;
            EXPECT_NEAR(s.limitHigh[ch], c.highC, 1e-9) << ch;
        }
        EXPECT_DOUBLE_EQ(s.offset[CHANNEL_HUMIDITY], 2.25);
        EXPECT_DOUBLE_EQ(s.limitLow[CHANNEL_HUMIDITY], 25.0);
        EXPECT_DOUBLE_EQ(s.limitHigh[CHANNEL_HUMIDITY], 75.0);
    }
}

TEST_F(SettingsWindowTest, WhatTheWindowShowsAtShutdownIsReadByTheNextWindow)
{
    f.clearStore();
    m_answer = 1;
    f.start();
    ASSERT_EQ(m_asked, 1);
    ASSERT_EQ(f.window().temperatureUnit(), Fahrenheit);

    SetupPanel &p = f.panel();
    SetupPanelInput::setMeasured(p, CHANNEL_EXT_TEMPERATURE_1, true);
    SetupPanelInput::setMeasured(p, CHANNEL_HUMIDITY, false);
    p.setDisplayedChecked(CHANNEL_EXT_TEMPERATURE_2, true);
    p.setDisplayedChecked(CHANNEL_TEMPERATURE, false);
    p.setExtName(CHANNEL_EXT_TEMPERATURE_1, QStringLiteral("Inlet"));
    p.setExtName(CHANNEL_EXT_TEMPERATURE_2, QStringLiteral("Outlet"));
    SetupPanelInput::setOffset(p, CHANNEL_TEMPERATURE, 1.8);
    p.setAnalogHigh(CHANNEL_TEMPERATURE, 104.0);

    Ui::VelmoraGUIClass &ui = f.ui();
    ui.measIntervalBox->setValue(7);
    UserInput::clickTo(ui.enableAveragingCheckBox, false);
    ui.timeScaleChoice->setCurrentIndex(2);
    ui.DisplayArea->setCurrentIndex(1);
    QTemporaryDir logs;
    const QString logPath = logs.filePath(QStringLiteral("now.txt"));
    f.prompt().answerFile(logPath, QStringLiteral("Text Files (*.txt)"));
    f.window().savePathBrowseClicked();
    // Logging-box slots may adjust each other's boxes; what counts is what they show.
    const int loggingMode = ui.loggingControlChoice->currentIndex();
    const int samples = ui.numberOfSamplesValue->value();
    const double duration = ui.durationOfLoggingValue->value();
    const int durationUnit = ui.durationUnitChoice->currentIndex();
    const bool averaging = ui.enableAveragingCheckBox->checkState() == Qt::Checked;

    f.quit();
    const GuiSettings s = f.stored();
    EXPECT_EQ(s.temperatureUnit, Fahrenheit);
    EXPECT_TRUE(s.measured[CHANNEL_TEMPERATURE]);
    EXPECT_FALSE(s.measured[CHANNEL_HUMIDITY]);
    EXPECT_TRUE(s.measured[CHANNEL_EXT_TEMPERATURE_1]);
    EXPECT_FALSE(s.displayed[CHANNEL_TEMPERATURE]);
    EXPECT_TRUE(s.displayed[CHANNEL_EXT_TEMPERATURE_2]);
    EXPECT_EQ(s.extName[0], QStringLiteral("Inlet"));
    EXPECT_EQ(s.extName[1], QStringLiteral("Outlet"));
    EXPECT_NEAR(s.offset[CHANNEL_TEMPERATURE], 1.0, 1e-9);
    EXPECT_NEAR(s.limitHigh[CHANNEL_TEMPERATURE], 40.0, 1e-9);
    EXPECT_EQ(s.measurementInterval, 7);
    EXPECT_EQ(s.averaging, averaging);
    EXPECT_EQ(s.timeScaleMode, 2);
    EXPECT_EQ(s.activeDisplayArea, 1);
    EXPECT_EQ(s.loggingMode, loggingMode);
    EXPECT_EQ(s.numberOfSamples, samples);
    EXPECT_DOUBLE_EQ(s.durationOfLogging, duration);
    EXPECT_EQ(s.durationUnit, durationUnit);
    EXPECT_EQ(s.saveDataPath, logPath);

    // The next window shows it and asks nothing.
    f.start();
    EXPECT_EQ(m_asked, 1);
    EXPECT_EQ(f.panel().getTemperatureUnitIndex(), Fahrenheit);
    EXPECT_EQ(f.panel().getExtName(CHANNEL_EXT_TEMPERATURE_2), QStringLiteral("Outlet"));
    EXPECT_TRUE(f.panel().isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_NEAR(f.panel().getOffset(CHANNEL_TEMPERATURE), 1.8, 1e-9);
    EXPECT_EQ(f.ui().measIntervalBox->value(), 7);
    EXPECT_EQ(f.ui().DisplayArea->currentIndex(), 1);
}

TEST_F(SettingsWindowTest, AStoredCelsiusUnitIsNotAMissingOne)
{
    GuiSettings stored;
    stored.temperatureUnit = Celsius;
    f.store(stored);
    m_answer = 2;
    f.start();
    EXPECT_EQ(m_asked, 0);
    EXPECT_EQ(f.window().temperatureUnit(), Celsius);
}

} // namespace
