// Persistent settings on the main window: read at construction with the default
// folders, written at destruction in °C, and read back by the next window.
#include "app/VelmoraGUI.h"
#include "channels/SetupPanel.h"
#include "dialogs/TempUnitPanel.h"
#include "files/AppSettingsStore.h"

#include "ScriptedPrompt.h"
#include "VelmoraGUITestAccess.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kAppName = QStringLiteral("Temperature Sensor Probe HQX 01");

class SettingsWindowTest : public ::testing::Test
{
protected:
    static std::unique_ptr<QSettings> group()
    {
        auto s = std::make_unique<QSettings>(QStringLiteral("Korvane GmbH"), kAppName);
        s->beginGroup(QStringLiteral("AppSettings"));
        return s;
    }
    static QVariant stored(const char *key) { return group()->value(QString::fromLatin1(key)); }
    static void clearStore()
    {
        QSettings s(QStringLiteral("Korvane GmbH"), kAppName);
        s.remove(QStringLiteral("AppSettings"));
    }
    static QString korvaneFolder() { return AppSettingsStore::documentsFolder() + QStringLiteral("/Korvane"); }

    void SetUp() override
    {
        clearStore();
        // Unit question: counts and answers with m_answer by "OK".
        TempUnitPanel::setRunner([this](TempUnitPanel &panel) {
            ++m_asked;
            panel.findChild<QComboBox *>(QStringLiteral("temperatureUnitValuePref"))->setCurrentIndex(m_answer);
            panel.findChild<QPushButton *>(QStringLiteral("settingsOkButton"))->click();
        });
    }
    void TearDown() override
    {
        window.reset();
        TempUnitPanel::setRunner([](TempUnitPanel &) {});
        clearStore();
    }

    void start()
    {
        window = std::make_unique<VelmoraGUI>();
        access = std::make_unique<VelmoraGUITestAccess>(*window);
    }

    // The temperature unit in every place the window keeps it.
    void useUnit(int unit)
    {
        window->setupPanel()->setTemperatureUnitIndex(unit);
        access->temperatureUnit() = unit;
    }

    ScriptedPrompt prompt;
    int m_asked = 0;
    int m_answer = 0;
    std::unique_ptr<VelmoraGUI> window;
    std::unique_ptr<VelmoraGUITestAccess> access;
};

TEST_F(SettingsWindowTest, FirstStartCreatesTheDefaultFoldersAndTakesTheAnsweredUnit)
{
    QDir(korvaneFolder()).removeRecursively();
    m_answer = 2;
    start();

    EXPECT_EQ(m_asked, 1);
    const GuiSettings &s = access->guiSettings();
    const QString base = korvaneFolder() + QStringLiteral("/") + kAppName;
    EXPECT_EQ(s.dataPath, base + QStringLiteral("/Data"));
    EXPECT_EQ(s.configPath, base + QStringLiteral("/Config"));
    EXPECT_TRUE(QFileInfo(s.dataPath).isDir());
    EXPECT_TRUE(QFileInfo(s.configPath).isDir());
    EXPECT_EQ(s.temperatureUnit, 2);
    EXPECT_EQ(window->setupPanel()->getTemperatureUnitIndex(), 2);
    EXPECT_EQ(s.limitHigh[CHANNEL_HUMIDITY], 60.0);
    EXPECT_EQ(s.numberOfSamples, 100);
}

TEST_F(SettingsWindowTest, DefaultFoldersAreCreatedEvenWhenTheStoredPathsPointElsewhere)
{
    group()->setValue(QStringLiteral("DataPath"), QStringLiteral("/elsewhere/data"));
    group()->setValue(QStringLiteral("ConfigPath"), QStringLiteral("/elsewhere/config"));
    group()->setValue(QStringLiteral("Temperature Unit"), 0);
    QDir(korvaneFolder()).removeRecursively();
    start();

    EXPECT_EQ(m_asked, 0);
    EXPECT_EQ(access->guiSettings().dataPath, QStringLiteral("/elsewhere/data"));
    EXPECT_EQ(access->guiSettings().configPath, QStringLiteral("/elsewhere/config"));
    const QString base = korvaneFolder() + QStringLiteral("/") + kAppName;
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/Data")).isDir());
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/Config")).isDir());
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
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        useUnit(c.unit);
        SetupPanel *p = window->setupPanel();
        for (int ch : {1, 3, 4}) {
            p->setOffsetBox(ch, 0, c.offset);
            p->setAnalogLow(ch, c.low);
            p->setAnalogHigh(ch, c.high);
        }
        p->setOffsetBox(CHANNEL_HUMIDITY, 0, 2.25);
        p->setAnalogLow(CHANNEL_HUMIDITY, 25.0);
        p->setAnalogHigh(CHANNEL_HUMIDITY, 75.0);
        window->saveGuiSettings();

        EXPECT_EQ(stored("Temperature Unit").toInt(), c.unit);
        for (const char *name : {"Temperature", "Temperature external 1", "Temperature external 2"}) {
            const QByteArray prefix = QByteArray("Measurement Channel ") + name;
            EXPECT_NEAR(stored(prefix + " Offset").toDouble(), c.offsetC, 1e-9) << name;
            EXPECT_NEAR(stored(prefix + " Limit Low").toDouble(), c.lowC, 1e-9) << name;
            EXPECT_NEAR(stored(prefix + " Limit High").toDouble(), c.highC, 1e-9) << name;
        }
        EXPECT_DOUBLE_EQ(stored("Measurement Channel Humidity Offset").toDouble(), 2.25);
        EXPECT_DOUBLE_EQ(stored("Measurement Channel Humidity Limit Low").toDouble(), 25.0);
        EXPECT_DOUBLE_EQ(stored("Measurement Channel Humidity Limit High").toDouble(), 75.0);
    }
}

TEST_F(SettingsWindowTest, WhatTheWindowShowsAtShutdownIsReadByTheNextWindow)
{
    m_answer = 1;
    start();
    ASSERT_EQ(m_asked, 1);

    useUnit(Fahrenheit);
    SetupPanel *p = window->setupPanel();
    p->setMeasuredChecked(CHANNEL_EXT_TEMPERATURE_1, true);
    p->setMeasuredChecked(CHANNEL_HUMIDITY, false);
    p->setDisplayedChecked(CHANNEL_EXT_TEMPERATURE_2, true);
    p->setDisplayedChecked(CHANNEL_TEMPERATURE, false);
    p->setExtName(CHANNEL_EXT_TEMPERATURE_1, QStringLiteral("Inlet"));
    p->setExtName(CHANNEL_EXT_TEMPERATURE_2, QStringLiteral("Outlet"));
    p->setOffsetBox(CHANNEL_TEMPERATURE, 0, 1.8);
    p->setAnalogHigh(CHANNEL_TEMPERATURE, 104.0);

    Ui::VelmoraGUIClass &ui = window->form();
    ui.measIntervalBox->setValue(7);
    ui.enableAveragingCheckBox->setChecked(false);
    ui.timeScaleChoice->setCurrentIndex(2);
    ui.DisplayArea->setCurrentIndex(1);
    access->guiSettings().saveDataPath = QStringLiteral("/logs/now.txt");
    access->guiSettings().dataPath = QStringLiteral("/last/data");
    // Logging-box slots may adjust each other's boxes; what counts is what they show.
    const int loggingMode = ui.loggingControlChoice->currentIndex();
    const int samples = ui.numberOfSamplesValue->value();
    const double duration = ui.durationOfLoggingValue->value();
    const int durationUnit = ui.durationUnitChoice->currentIndex();
    const bool averaging = ui.enableAveragingCheckBox->checkState() == Qt::Checked;

    window.reset();
    start();

    EXPECT_EQ(m_asked, 1);
    const GuiSettings &s = access->guiSettings();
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
    EXPECT_EQ(s.saveDataPath, QStringLiteral("/logs/now.txt"));
    EXPECT_EQ(s.dataPath, QStringLiteral("/last/data"));
}

TEST_F(SettingsWindowTest, AStoredCelsiusUnitIsNotAMissingOne)
{
    group()->setValue(QStringLiteral("Temperature Unit"), 0);
    m_answer = 2;
    start();
    EXPECT_EQ(m_asked, 0);
    EXPECT_EQ(access->guiSettings().temperatureUnit, Celsius);
}

} // namespace
