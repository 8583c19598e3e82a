// The "AppSettings" key table, its defaults, the default folders, reading and writing
// a group, the °C form of stored temperatures and the VISA switch rule.
#include "channels/TemperatureUnits.h"
#include "files/AppSettingsStore.h"
#include "measurement/SensorChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using namespace AppSettingsStore;

enum class Type { Text, Bool, Int, Double };

struct ExpectedKey {
    const char *key;
    Type type;
    QVariant defaultValue; // invalid: no default
};

const QString kData = QStringLiteral("/docs/Korvane/App/Data");
const QString kConfig = QStringLiteral("/docs/Korvane/App/Config");

std::vector<ExpectedKey> expectedKeys()
{
    return {
        {"DataPath", Type::Text, kData},
        {"ConfigPath", Type::Text, kConfig},
        {"SaveDataPath", Type::Text, QString()},
        {"Measurement Channel Temperature measured", Type::Bool, true},
        {"Measurement Channel Humidity measured", Type::Bool, true},
        {"Measurement Channel Temperature external 1 measured", Type::Bool, false},
        {"Measurement Channel Temperature external 2 measured", Type::Bool, false},
        {"Measurement Channel Temperature displayed", Type::Bool, true},
        {"Measurement Channel Humidity displayed", Type::Bool, true},
        {"Measurement Channel Temperature external 1 displayed", Type::Bool, false},
        {"Measurement Channel Temperature external 2 displayed", Type::Bool, false},
        {"Thermistor Name external 1", Type::Text, QStringLiteral("TH1")},
        {"Thermistor Name external 2", Type::Text, QStringLiteral("TH2")},
        {"Measurement Channel Temperature Offset", Type::Double, 0.0},
        {"Measurement Channel Humidity Offset", Type::Double, 0.0},
        {"Measurement Channel Temperature external 1 Offset", Type::Double, 0.0},
        {"Measurement Channel Temperature external 2 Offset", Type::Double, 0.0},
        {"Measurement Channel Temperature Limit Low", Type::Double, 10.0},
        {"Measurement Channel Humidity Limit Low", Type::Double, 30.0},
        {"Measurement Channel Temperature external 1 Limit Low", Type::Double, 10.0},
        {"Measurement Channel Temperature external 2 Limit Low", Type::Double, 10.0},
        {"Measurement Channel Temperature Limit High", Type::Double, 30.0},
        {"Measurement Channel Humidity Limit High", Type::Double, 60.0},
        {"Measurement Channel Temperature external 1 Limit High", Type::Double, 30.0},
        {"Measurement Channel Temperature external 2 Limit High", Type::Double, 30.0},
        {"Temperature Unit", Type::Int, QVariant()},
        {"MeasurementInterval", Type::Int, 1},
        {"AveragingMeasurement", Type::Bool, true},
        {"LoggingMode", Type::Int, 0},
        {"NumberOfSamples", Type::Int, 100},
        {"DurationOfLogging", Type::Double, 10.0},
        {"DurationUnit", Type::Int, 0},
        {"TimeScaleMode", Type::Int, 0},
        {"ActiveDisplayArea", Type::Int, 0},
    };
}

QVariant fieldValue(const FieldRef &f)
{
    return std::visit([](auto *p) { return QVariant(*p); }, f);
}

Type fieldType(const FieldRef &f)
{
    return static_cast<Type>(f.index());
}

GuiSettings defaultsWithFolders()
{
    GuiSettings s;
    s.dataPath = kData;
    s.configPath = kConfig;
    return s;
}

void expectSameValues(GuiSettings &got, GuiSettings &want)
{
    const std::vector<KeyBinding> a = keyBindings(got);
    const std::vector<KeyBinding> b = keyBindings(want);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(fieldValue(a[i].field), fieldValue(b[i].field)) << a[i].key;
}

// A settings group in an INI file of its own.
class StoreFile
{
public:
    StoreFile()
        : settings(std::make_unique<QSettings>(dir.filePath(QStringLiteral("store.ini")), QSettings::IniFormat))
    {
        settings->beginGroup(QStringLiteral("AppSettings"));
    }
    // Drops and reopens the file, as a later run would.
    QSettings &reopened()
    {
        settings.reset();
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("store.ini")), QSettings::IniFormat);
        settings->beginGroup(QStringLiteral("AppSettings"));
        return *settings;
    }
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
};

TEST(SettingsKeys, EveryKeyHasItsTypeAndDefaultInOrder)
{
    GuiSettings s = defaultsWithFolders();
    const std::vector<KeyBinding> bindings = keyBindings(s);
    const std::vector<ExpectedKey> expected = expectedKeys();
    ASSERT_EQ(bindings.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_STREQ(bindings[i].key, expected[i].key);
        EXPECT_EQ(fieldType(bindings[i].field), expected[i].type);
        if (expected[i].defaultValue.isValid()) {
            EXPECT_EQ(fieldValue(bindings[i].field), expected[i].defaultValue);
        }
    }
}

TEST(SettingsKeys, EveryFieldOfTheRecordHasItsOwnKey)
{
    GuiSettings s;
    std::set<const void *> fields;
    for (const KeyBinding &b : keyBindings(s))
        fields.insert(std::visit([](auto *p) { return static_cast<const void *>(p); }, b.field));
    EXPECT_EQ(fields.size(), keyBindings(s).size());
}

TEST(SettingsFolders, DefaultFoldersLieUnderKorvaneAndTheApplicationName)
{
    struct Case {
        QString documents;
        QString data;
        QString config;
    };
    const QString app = QStringLiteral("Temperature Sensor Probe HQX 01");
    const Case cases[] = {
        {QStringLiteral("/home/u/Documents"),
         QStringLiteral("/home/u/Documents/Korvane/Temperature Sensor Probe HQX 01/Data"),
         QStringLiteral("/home/u/Documents/Korvane/Temperature Sensor Probe HQX 01/Config")},
        {QStringLiteral("relative/docs"),
         QDir::currentPath() + QStringLiteral("/relative/docs/Korvane/Temperature Sensor Probe HQX 01/Data"),
         QDir::currentPath() + QStringLiteral("/relative/docs/Korvane/Temperature Sensor Probe HQX 01/Config")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.documents.toStdString());
        const DefaultFolders f = defaultFolders(c.documents, app);
        EXPECT_EQ(f.data, c.data);
        EXPECT_EQ(f.config, c.config);
    }
}

TEST(SettingsFolders, DocumentsFolderUsesForwardSlashesAndFallsBackToThePlatform)
{
    const QString platform = documentsFolder();
    setDocumentsFolderOverride(QStringLiteral("C:\\Users\\me\\Documents"));
    EXPECT_EQ(documentsFolder(), QStringLiteral("C:/Users/me/Documents"));
    setDocumentsFolderOverride(QString());
    EXPECT_FALSE(documentsFolder().isEmpty());
    EXPECT_NE(documentsFolder(), QStringLiteral("C:/Users/me/Documents"));
    setDocumentsFolderOverride(platform);
}

TEST(SettingsFolders, CreatesBothFoldersWithParentsAndIgnoresFailures)
{
    QTemporaryDir dir;
    const DefaultFolders f = defaultFolders(dir.path() + QStringLiteral("/a/b"), QStringLiteral("App"));
    createFolders(f);
    EXPECT_TRUE(QFileInfo(f.data).isDir());
    EXPECT_TRUE(QFileInfo(f.config).isDir());

    // A plain file where a folder should be: nothing is created and nothing fails.
    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const DefaultFolders blocked = defaultFolders(blocker.fileName(), QStringLiteral("App"));
    createFolders(blocked);
    EXPECT_FALSE(QFileInfo(blocked.data).exists());
}

TEST(SettingsRead, EmptyGroupKeepsEveryDefaultAndHasNoUnit)
{
    StoreFile store;
    GuiSettings s = defaultsWithFolders();
    EXPECT_FALSE(readKeys(*store.settings, s).has_value());
    GuiSettings defaults = defaultsWithFolders();
    expectSameValues(s, defaults);
}

TEST(SettingsRead, TemperatureUnitIsMissingOnlyWhenAbsentOrEmpty)
{
    struct Case {
        QVariant stored; // invalid: key absent
        std::optional<int> unit;
    };
    const Case cases[] = {
        {QVariant(), std::nullopt},     {QString(), std::nullopt}, {0, 0}, {1, 1}, {2, 2},
        {QStringLiteral("2"), 2}, {QStringLiteral("abc"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        StoreFile store;
        if (c.stored.isValid())
            store.settings->setValue(QStringLiteral("Temperature Unit"), c.stored);
        GuiSettings s;
        EXPECT_EQ(readKeys(store.reopened(), s), c.unit);
    }
}

// An unreadable value reads as 0, false or empty; where the program cannot take that
// (an interval or a duration of 0), the key's default stands in.
TEST(SettingsRead, UnreadableValuesGiveZeroFalseOrEmptyOrTheDefault)
{
    StoreFile store;
    store.settings->setValue(QStringLiteral("MeasurementInterval"), QStringLiteral("often"));
    store.settings->setValue(QStringLiteral("DurationOfLogging"), QStringLiteral("long"));
    store.settings->setValue(QStringLiteral("AveragingMeasurement"), QStringLiteral("false"));
    store.settings->setValue(QStringLiteral("Thermistor Name external 1"), QString());
    GuiSettings s;
    readKeys(store.reopened(), s);
    EXPECT_EQ(s.measurementInterval, 1);
    EXPECT_EQ(s.durationOfLogging, 0.0);
    EXPECT_FALSE(s.averaging);
    EXPECT_EQ(s.extName[0], QString());
    EXPECT_EQ(s.extName[1], QStringLiteral("TH2"));
}

// Names stored by hand or by an older program lose what the name boxes refuse, and
// are cut to their length.
TEST(SettingsRead, NamesKeepOnlyWhatTheNameBoxesTake)
{
    const struct {
        QString stored;
        QString read;
    } cases[] = {
        {QString::fromUtf8("Caf\u00E9 \u00B0C"), QString::fromUtf8("Caf\u00E9 \u00B0C")},
        {QString::fromUtf8("R\u2126 5\u20AC"), QStringLiteral("R 5")},
        {QStringLiteral("a\tb\nc"), QStringLiteral("abc")},
        {QString::fromUtf8("\u6C34") + QString(30, QLatin1Char('x')), QString(25, QLatin1Char('x'))},
    };
    for (const auto &c : cases) {
        StoreFile store;
        store.settings->setValue(QStringLiteral("Thermistor Name external 2"), c.stored);
        GuiSettings s;
        readKeys(store.reopened(), s);
        EXPECT_EQ(s.extName[1], c.read) << c.stored.toStdString();
    }
}

TEST(SettingsRead, WrittenValuesComeBackInALaterRun)
{
    GuiSettings written;
    written.dataPath = QStringLiteral("/data/here");
    written.configPath = QStringLiteral("/config/there");
    written.saveDataPath = QStringLiteral("/log/file.txt");
    for (int ch = 1; ch <= 4; ++ch) {
        written.measured[ch] = ch % 2 == 0;
        written.displayed[ch] = ch > 2;
        written.offset[ch] = -1.25 * ch;
        written.limitLow[ch] = 2.5 + ch;
        written.limitHigh[ch] = 40.75 + ch;
    }
    written.extName[0] = QStringLiteral("Inlet");
    written.extName[1] = QStringLiteral("Outlet; äö");
    written.temperatureUnit = 2;
    written.measurementInterval = 60;
    written.averaging = false;
    written.loggingMode = 2;
    written.numberOfSamples = 5000;
    written.durationOfLogging = 2.5;
    written.durationUnit = 3;
    written.timeScaleMode = 1;
    written.activeDisplayArea = 2;

    StoreFile store;
    writeKeys(*store.settings, written);
    GuiSettings read;
    EXPECT_EQ(readKeys(store.reopened(), read), std::optional<int>(2));
    read.temperatureUnit = 2;
    expectSameValues(read, written);
}

TEST(SettingsUnits, TemperaturesAreStoredInCelsius)
{
    struct Case {
        int unit;
        double value;
        double offset;
        double limit;
    };
    const Case cases[] = {
        {0, 30.0, 30.0, 30.0},    {0, -5.5, -5.5, -5.5},  {1, 86.0, 86.0 / 1.8, 30.0},
        {1, 9.0, 5.0, (9.0 - 32.0) / 1.8}, {1, 32.0, 32.0 / 1.8, 0.0}, {2, 303.15, 303.15, 30.0},
        {2, 2.0, 2.0, -271.15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "unit " << c.unit << " value " << c.value);
        EXPECT_NEAR(TemperatureUnits::convertDifference(c.value, c.unit, Celsius), c.offset, 1e-9);
        EXPECT_NEAR(TemperatureUnits::convertTemperature(c.value, c.unit, Celsius), c.limit, 1e-9);
    }
}

TEST(SettingsVisa, NoticeIsDueWhenTheUsbLibrarySwitchIsMissingNotANumberOrOff)
{
    struct Case {
        QVariant value;
        bool notice;
    };
    const Case cases[] = {
        {QVariant(), true}, {QStringLiteral("yes"), true}, {QString(), true}, {0, true},
        {QStringLiteral("0"), true}, {1, false}, {QStringLiteral("1"), false}, {7, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(visaNoticeNeeded(c.value), c.notice);
    }
}

} // namespace
