// What the user set holds across a restart: the stored settings take effect at start
// with or without a probe, in every unit, exactly as the user's own changes would, and
// what the window saves at exit is what it had.
#include "WindowFixture.h"

#include "device/DeviceArrival.h"

#include "channels/TemperatureUnits.h"
#include "files/AppSettingsStore.h"
#include "files/SettingsGroup.h"

#include <QDir>
#include <QFile>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace {

// A store far from the defaults in everything the window restores.
GuiSettings nonDefaultSettings(int unit)
{
    GuiSettings s;
    s.dataPath = QStringLiteral("/tmp/velmora-data");
    s.configPath = QStringLiteral("/tmp/velmora-config");
    s.saveDataPath = QString();
    s.measured[CHANNEL_EXT_TEMPERATURE_1] = true;
    s.displayed[CHANNEL_EXT_TEMPERATURE_1] = true;
    s.displayed[CHANNEL_HUMIDITY] = false;
    s.extName[0] = QStringLiteral("Cellar");
    s.extName[1] = QStringLiteral("Attic");
    s.offset[CHANNEL_TEMPERATURE] = 1.0;
    s.offset[CHANNEL_HUMIDITY] = 0.5;
    s.offset[CHANNEL_EXT_TEMPERATURE_1] = -0.5;
    s.limitLow[CHANNEL_TEMPERATURE] = 15.0;
    s.limitHigh[CHANNEL_TEMPERATURE] = 25.0;
    s.limitLow[CHANNEL_HUMIDITY] = 40.0;
    s.limitHigh[CHANNEL_HUMIDITY] = 70.0;
    s.limitLow[CHANNEL_EXT_TEMPERATURE_1] = 12.0;
    s.limitHigh[CHANNEL_EXT_TEMPERATURE_1] = 28.0;
    s.limitLow[CHANNEL_EXT_TEMPERATURE_2] = 5.0;
    s.limitHigh[CHANNEL_EXT_TEMPERATURE_2] = 35.0;
    s.temperatureUnit = unit;
    s.measurementInterval = 1;
    s.averaging = false;
    s.loggingMode = 2;
    s.numberOfSamples = 50;
    s.durationOfLogging = 3.5;
    s.durationUnit = 1;
    s.timeScaleMode = 1;
    s.activeDisplayArea = 0;
    return s;
}

// Every key of two records, compared field by field.
void expectSameKeys(GuiSettings a, GuiSettings b)
{
    const std::vector<AppSettingsStore::KeyBinding> ka = AppSettingsStore::keyBindings(a);
    const std::vector<AppSettingsStore::KeyBinding> kb = AppSettingsStore::keyBindings(b);
    ASSERT_EQ(ka.size(), kb.size());
    for (size_t i = 0; i < ka.size(); ++i) {
        SCOPED_TRACE(ka[i].key);
        std::visit(
            [&](auto *left) {
                auto *right = std::get<std::remove_reference_t<decltype(left)>>(kb[i].field);
                EXPECT_EQ(*left, *right);
            },
            ka[i].field);
    }
}

double inUnit(double celsius, int unit)
{
    return TemperatureUnits::convertTemperature(celsius, Celsius, unit);
}

struct StartCase {
    int unit;
    bool probe;
};

class StoredSettingsWindow : public ::testing::TestWithParam<StartCase>
{
};

TEST_P(StoredSettingsWindow, TakeEffectAtStartAndAreSavedAsTheyWere)
{
    const StartCase c = GetParam();
    const GuiSettings stored = nonDefaultSettings(c.unit);
    WindowFixture f;
    if (c.probe)
        f.probes(SimProbeBuilder::revisionB(QStringLiteral("KEEP1"))
                     .constant(1, 22.0)
                     .constant(2, 45.0)
                     .constant(3, 30.0)
                     .absent(4));
    f.store(stored);
    f.start();
    ASSERT_EQ(f.window().currentDevice().handle != HANDLE_NONE, c.probe);

    // The unit everywhere it is kept.
    EXPECT_EQ(f.panel().getTemperatureUnitIndex(), c.unit);
    EXPECT_EQ(f.window().temperatureUnit(), c.unit);
    EXPECT_EQ(f.ui().measChanBox_3->title(), TemperatureUnits::unitTitle(c.unit, QStringLiteral("Cellar")));

    // Boxes and the state the slots keep agree, in the display unit.
    for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS) {
        SCOPED_TRACE(ch);
        const double offset = TemperatureUnits::convertDifference(stored.offset[ch], Celsius, c.unit);
        EXPECT_NEAR(f.panel().getOffset(ch), offset, 1e-9);
        EXPECT_NEAR(f.window().session().offset(ch), offset, 1e-9);
        EXPECT_NEAR(f.panel().getAnalogLow(ch), inUnit(stored.limitLow[ch], c.unit), 1e-9);
        EXPECT_NEAR(f.panel().getAnalogHigh(ch), inUnit(stored.limitHigh[ch], c.unit), 1e-9);
        EXPECT_NEAR(f.access().gauges().windowLow(ch), inUnit(stored.limitLow[ch], c.unit), 1e-9);
        EXPECT_NEAR(f.access().gauges().windowHigh(ch), inUnit(stored.limitHigh[ch], c.unit), 1e-9);
    }
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_HUMIDITY), 0.5);
    EXPECT_DOUBLE_EQ(f.access().gauges().windowLow(CHANNEL_HUMIDITY), 40.0);
    EXPECT_EQ(f.panel().getExtName(CHANNEL_EXT_TEMPERATURE_1), QStringLiteral("Cellar"));
    EXPECT_EQ(f.panel().getExtName(CHANNEL_EXT_TEMPERATURE_2), QStringLiteral("Attic"));
    EXPECT_TRUE(f.panel().isMeasuredChecked(CHANNEL_EXT_TEMPERATURE_1));
    EXPECT_FALSE(f.panel().isDisplayedChecked(CHANNEL_HUMIDITY));
    EXPECT_EQ(f.ui().measIntervalBox->value(), 1);
    EXPECT_FALSE(f.ui().enableAveragingCheckBox->isChecked());
    EXPECT_EQ(f.ui().loggingControlChoice->currentIndex(), 2);
    EXPECT_EQ(f.ui().numberOfSamplesValue->value(), 50);
    EXPECT_DOUBLE_EQ(f.ui().durationOfLoggingValue->value(), 3.5);
    EXPECT_EQ(f.ui().durationUnitChoice->currentIndex(), 1);
    EXPECT_EQ(f.ui().timeScaleChoice->currentIndex(), 1);

    if (c.probe) {
        f.tick(3);
        // Gauges coloured by the stored windows: 23 inside 15 … 25, 45.5 inside 40 …
        // 70, 29.5 above 28 (all in the display unit).
        EXPECT_EQ(f.barColour(CHANNEL_TEMPERATURE), QColor(Qt::green));
        EXPECT_EQ(f.barColour(CHANNEL_HUMIDITY), QColor(Qt::green));
        EXPECT_EQ(f.barColour(CHANNEL_EXT_TEMPERATURE_1), QColor(Qt::red));

        // Logged with the stored offset, then moved by the difference of a change only:
        // stored +1, changed to +1.5, the data lie 1.5 above the reading.
        f.startLogging();
        f.tick(2);
        f.stopLogging();
        const SampleSeries &logged = f.window().session().data().series[CHANNEL_TEMPERATURE];
        ASSERT_FALSE(logged.isEmpty());
        const double reading = inUnit(22.0, c.unit);
        const double oldOffset = TemperatureUnits::convertDifference(1.0, Celsius, c.unit);
        EXPECT_NEAR(logged.first().y(), reading + oldOffset, 0.006);
        const double newOffset = TemperatureUnits::convertDifference(1.5, Celsius, c.unit);
        f.window().setSensOffsetChanged_1(newOffset);
        for (const QPointF &p : logged)
            EXPECT_NEAR(p.y(), reading + newOffset, 0.011);
        f.window().setSensOffsetChanged_1(oldOffset);
    }

    // Saved at exit: what the window had, which is what it read.
    f.quit();
    GuiSettings expected = stored;
    if (c.probe)
        expected.activeDisplayArea = 2; // logging brought the graph to the front
    expectSameKeys(f.stored(), expected);
}

std::string caseName(const ::testing::TestParamInfo<StartCase> &info)
{
    const char *const units[] = {"Celsius", "Fahrenheit", "Kelvin"};
    return std::string(units[info.param.unit]) + (info.param.probe ? "Probe" : "NoProbe");
}

INSTANTIATE_TEST_SUITE_P(EveryUnitWithAndWithoutProbe, StoredSettingsWindow,
                         ::testing::Values(StartCase{Celsius, false}, StartCase{Fahrenheit, false},
                                           StartCase{Kelvin, false}, StartCase{Celsius, true},
                                           StartCase{Fahrenheit, true}, StartCase{Kelvin, true}),
                         caseName);

TEST(StoredSettingsWindowAlone, AProbePluggedInLaterDoesNotUndoWhatTheUserChanged)
{
    WindowFixture f;
    f.store(nonDefaultSettings(Fahrenheit));
    f.start();
    ASSERT_EQ(f.window().currentDevice().handle, HANDLE_NONE);
    // The user changes a name and an offset before any probe is there.
    f.panel().setExtName(CHANNEL_EXT_TEMPERATURE_2, QStringLiteral("Garage"));
    f.window().identifierExtTempNameChanged_2();
    f.window().setSensOffsetChanged_1(2.7);

    f.probes(SimProbeBuilder::revisionB(QStringLiteral("LATE1")).constant(1, 20.0));
    f.window().showDeviceDialog();
    f.window().deviceListRequest();
    f.window().winEvent(kDeviceInterfaceBroadcast,
                        QStringLiteral("\\\\?\\USB#VID_7F3C&PID_80F8#LATE1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"));
    ASSERT_NE(f.window().currentDevice().handle, HANDLE_NONE);

    EXPECT_EQ(f.panel().getExtName(CHANNEL_EXT_TEMPERATURE_2), QStringLiteral("Garage"));
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_TEMPERATURE), 2.7);
    EXPECT_EQ(f.panel().getTemperatureUnitIndex(), Fahrenheit);
    f.quit();
    EXPECT_EQ(f.stored().extName[1], QStringLiteral("Garage"));
    EXPECT_DOUBLE_EQ(f.stored().offset[CHANNEL_TEMPERATURE], 1.5);
}

TEST(StoredSettingsWindowAlone, ValuesTheProgramCannotTakeFallBackOrAreCut)
{
    struct Case {
        const char *what;
        void (*spoil)(GuiSettings &);
        void (*check)(const GuiSettings &);
    };
    const Case cases[] = {
        {"unit", [](GuiSettings &s) { s.temperatureUnit = 7; },
         [](const GuiSettings &s) { EXPECT_EQ(s.temperatureUnit, Celsius); }},
        {"negative unit", [](GuiSettings &s) { s.temperatureUnit = -1; },
         [](const GuiSettings &s) { EXPECT_EQ(s.temperatureUnit, Celsius); }},
        {"name", [](GuiSettings &s) { s.extName[0] = QString(40, QLatin1Char('x')); },
         [](const GuiSettings &s) { EXPECT_EQ(s.extName[0], QString(25, QLatin1Char('x'))); }},
        {"interval", [](GuiSettings &s) { s.measurementInterval = 0; },
         [](const GuiSettings &s) { EXPECT_EQ(s.measurementInterval, 1); }},
        {"samples", [](GuiSettings &s) { s.numberOfSamples = 5000000; },
         [](const GuiSettings &s) { EXPECT_EQ(s.numberOfSamples, 100); }},
        {"choice", [](GuiSettings &s) { s.durationUnit = 9; },
         [](const GuiSettings &s) { EXPECT_EQ(s.durationUnit, 0); }},
        {"offset", [](GuiSettings &s) { s.offset[CHANNEL_HUMIDITY] = 40.0; },
         [](const GuiSettings &s) { EXPECT_EQ(s.offset[CHANNEL_HUMIDITY], 0.0); }},
        {"window", [](GuiSettings &s) { s.limitLow[CHANNEL_TEMPERATURE] = 40.0; },
         [](const GuiSettings &s) {
             EXPECT_EQ(s.limitLow[CHANNEL_TEMPERATURE], 10.0);
             EXPECT_EQ(s.limitHigh[CHANNEL_TEMPERATURE], 30.0);
         }},
        {"not a number", [](GuiSettings &s) { s.durationOfLogging = std::nan(""); },
         [](const GuiSettings &s) { EXPECT_EQ(s.durationOfLogging, 10.0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GuiSettings s;
        c.spoil(s);
        WindowFixture f;
        f.store(s);
        c.check(f.stored());
    }

    // Through the window: a bad unit neither blanks the titles nor drops the offsets.
    WindowFixture f;
    GuiSettings s;
    s.temperatureUnit = 5;
    s.offset[CHANNEL_TEMPERATURE] = 1.25;
    s.extName[0] = QString(30, QLatin1Char('n'));
    f.store(s);
    f.start();
    EXPECT_EQ(f.panel().getTemperatureUnitIndex(), Celsius);
    EXPECT_EQ(f.ui().measChanBox_1->title(), QStringLiteral("Temperature [°C]"));
    EXPECT_DOUBLE_EQ(f.panel().getOffset(CHANNEL_TEMPERATURE), 1.25);
    EXPECT_EQ(f.panel().getExtName(CHANNEL_EXT_TEMPERATURE_1), QString(25, QLatin1Char('n')));
}

} // namespace

namespace {

QStringList g_traces;
void recordTrace(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_traces.append(text);
}

TEST(StoredSettingsWindowAlone, AStoreThatCannotBeWrittenLeavesATraceAndNoCrash)
{
    WindowFixture f;
    f.start();
    const QString storeFile = SettingsGroup(SettingsGroup::AppSettings).fileName();
    // In the store file's place a folder: nothing can be written there (not even by root).
    QFile::remove(storeFile);
    ASSERT_TRUE(QDir().mkpath(storeFile));
    g_traces.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordTrace);
    f.quit();
    qInstallMessageHandler(previous);
    QDir(storeFile).removeRecursively();
    EXPECT_TRUE(g_traces.filter(QStringLiteral("The settings could not be written")).size() == 1)
        << g_traces.join(QLatin1Char('\n')).toStdString();
}

} // namespace
