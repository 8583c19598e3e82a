/*
 * Maps the program's settings to named entries of a QSettings store and works out the default
 * folders. Reading and writing both go through keyBindings(), so a key and its field are paired in
 * one place. readKeys() always ends in sanitize(), so what it leaves in the settings is within
 * range; writeKeys() stores values as they are.
 */
#include "files/AppSettingsStore.h"

#include "channels/ChannelRules.h"
#include "measurement/ChannelTypes.h"
#include "measurement/MeasurementSettings.h"
#include "measurement/SamplingRules.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace AppSettingsStore {

const char *const kTemperatureUnitKey = "Temperature Unit";

namespace {
QString g_documentsOverride;

// Merges several lambdas into one callable, so that std::visit picks the one that matches the
// pointer type held by a binding.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;
} // namespace

// The bindings point into s, so they must not outlive it. The key strings are the stored format:
// if one is changed, values saved under the old name are no longer found.
std::vector<KeyBinding> keyBindings(GuiSettings &s)
{
    return {
        {"DataPath", &s.dataPath},
        {"ConfigPath", &s.configPath},
        {"SaveDataPath", &s.saveDataPath},
        {"Measurement Channel Temperature measured", &s.measured[CHANNEL_TEMPERATURE]},
        {"Measurement Channel Humidity measured", &s.measured[CHANNEL_HUMIDITY]},
        {"Measurement Channel Temperature external 1 measured", &s.measured[CHANNEL_EXT_TEMPERATURE_1]},
        {"Measurement Channel Temperature external 2 measured", &s.measured[CHANNEL_EXT_TEMPERATURE_2]},
        {"Measurement Channel Temperature displayed", &s.displayed[CHANNEL_TEMPERATURE]},
        {"Measurement Channel Humidity displayed", &s.displayed[CHANNEL_HUMIDITY]},
        {"Measurement Channel Temperature external 1 displayed", &s.displayed[CHANNEL_EXT_TEMPERATURE_1]},
        {"Measurement Channel Temperature external 2 displayed", &s.displayed[CHANNEL_EXT_TEMPERATURE_2]},
        {"Thermistor Name external 1", &s.extName[0]},
        {"Thermistor Name external 2", &s.extName[1]},
        {"Measurement Channel Temperature Offset", &s.offset[CHANNEL_TEMPERATURE]},
        {"Measurement Channel Humidity Offset", &s.offset[CHANNEL_HUMIDITY]},
        {"Measurement Channel Temperature external 1 Offset", &s.offset[CHANNEL_EXT_TEMPERATURE_1]},
        {"Measurement Channel Temperature external 2 Offset", &s.offset[CHANNEL_EXT_TEMPERATURE_2]},
        {"Measurement Channel Temperature Limit Low", &s.limitLow[CHANNEL_TEMPERATURE]},
        {"Measurement Channel Humidity Limit Low", &s.limitLow[CHANNEL_HUMIDITY]},
        {"Measurement Channel Temperature external 1 Limit Low", &s.limitLow[CHANNEL_EXT_TEMPERATURE_1]},
        {"Measurement Channel Temperature external 2 Limit Low", &s.limitLow[CHANNEL_EXT_TEMPERATURE_2]},
        {"Measurement Channel Temperature Limit High", &s.limitHigh[CHANNEL_TEMPERATURE]},
        {"Measurement Channel Humidity Limit High", &s.limitHigh[CHANNEL_HUMIDITY]},
        {"Measurement Channel Temperature external 1 Limit High", &s.limitHigh[CHANNEL_EXT_TEMPERATURE_1]},
        {"Measurement Channel Temperature external 2 Limit High", &s.limitHigh[CHANNEL_EXT_TEMPERATURE_2]},
        {kTemperatureUnitKey, &s.temperatureUnit},
        {"MeasurementInterval", &s.measurementInterval},
        {"AveragingMeasurement", &s.averaging},
        {"LoggingMode", &s.loggingMode},
        {"NumberOfSamples", &s.numberOfSamples},
        {"DurationOfLogging", &s.durationOfLogging},
        {"DurationUnit", &s.durationUnit},
        {"TimeScaleMode", &s.timeScaleMode},
        {"ActiveDisplayArea", &s.activeDisplayArea},
    };
}

QString documentsFolder()
{
    const QString folder = g_documentsOverride.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                               : g_documentsOverride;
    QString path = folder;
    // The path uses forward slashes whatever its source: "D:\Docs" becomes "D:/Docs".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

void setDocumentsFolderOverride(const QString &path)
{
    g_documentsOverride = path;
}

// Only computes paths; createFolders() makes them. Documents "/data/docs" and name "App" give
// "/data/docs/Korvane/App/Data" and "/data/docs/Korvane/App/Config".
DefaultFolders defaultFolders(const QString &documents, const QString &applicationName)
{
    const QString base = documents + QStringLiteral("/Korvane/") + applicationName;
    return {QDir(base + QStringLiteral("/Data")).absolutePath(),
            QDir(base + QStringLiteral("/Config")).absolutePath()};
}

void createFolders(const DefaultFolders &folders)
{
    // mkpath() also creates missing parents and accepts a folder that already exists.
    QDir().mkpath(folders.data);
    QDir().mkpath(folders.config);
}

namespace {
// Both bounds are allowed values. A value outside is replaced by the fallback, not moved to the
// nearest bound. All four arguments must have the same type, hence the int() casts on the enum
// values in sanitize().
template <class T> void keepWithin(T &value, T lowest, T highest, T fallback)
{
    // NaN fails both comparisons and falls back too.
    if (!(value >= lowest && value <= highest))
        value = fallback;
}
} // namespace

void sanitize(GuiSettings &s)
{
    // A default-constructed GuiSettings supplies most of the fallbacks.
    const GuiSettings d;
    for (QString &name : s.extName) {
        // Refused characters go first, so they do not use up the permitted length.
        name = ChannelRules::withoutRefusedCharacters(name);
        name.truncate(kMaxExtNameLength);
    }
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        const bool humidity = ch == CHANNEL_HUMIDITY;
        const double offsetLimit = humidity ? 10.0 : 500.0;
        const double lowest = humidity ? 0.0 : ABSOLUTE_ZERO_CELSIUS;
        const double highest = humidity ? 100.0 : 999.0;
        // A humidity offset of 12 is outside -10 to 10 and returns to the default, not to 10; for
        // a temperature channel 12 is kept.
        keepWithin(s.offset[ch], -offsetLimit, offsetLimit, d.offset[ch]);
        keepWithin(s.limitLow[ch], lowest, highest, d.limitLow[ch]);
        keepWithin(s.limitHigh[ch], lowest, highest, d.limitHigh[ch]);
        // Each limit can be in range while the pair is not: low 60 with high 40, or 50 with 50.
        // Both are reset together, since a single default could still conflict with the other
        // stored limit.
        if (!(s.limitLow[ch] < s.limitHigh[ch])) {
            s.limitLow[ch] = d.limitLow[ch];
            s.limitHigh[ch] = d.limitHigh[ch];
        }
    }
    keepWithin(s.temperatureUnit, int(Celsius), int(Kelvin), int(Celsius));
    keepWithin(s.measurementInterval, SamplingRules::kMinInterval, SamplingRules::kMaxInterval,
               d.measurementInterval);
    keepWithin(s.loggingMode, int(LoggingManual), int(LoggingBySamples), d.loggingMode);
    keepWithin(s.numberOfSamples, SamplingRules::kMinNumberOfSamples, SamplingRules::kMaxNumberOfSamples,
               d.numberOfSamples);
    keepWithin(s.durationOfLogging, SamplingRules::kMinDuration, SamplingRules::kMaxDuration, d.durationOfLogging);
    keepWithin(s.durationUnit, int(DurationSeconds), int(DurationDays), d.durationUnit);
    keepWithin(s.timeScaleMode, 0, 2, d.timeScaleMode);
    keepWithin(s.activeDisplayArea, 0, 2, d.activeDisplayArea);
}

// Fills s from the store and returns the unit only if one was stored, which lets the caller tell a
// first start from a chosen unit.
std::optional<int> readKeys(QSettings &settings, GuiSettings &s)
{
    std::optional<int> unit;
    for (const KeyBinding &b : keyBindings(s)) {
        const QString key = QString::fromLatin1(b.key);
        if (key == QLatin1String(kTemperatureUnitKey)) {
            // Only a missing (empty) entry counts as "not chosen yet"; 0 is °C.
            const QString text = settings.value(key, QString()).toString();
            if (!text.isEmpty())
                unit = settings.value(key, 0).toInt();
            continue;
        }
        // A missing entry leaves the field as the caller passed it in, so s should hold the wanted
        // defaults beforehand.
        if (!settings.contains(key))
            continue;
        const QVariant v = settings.value(key);
        // Text that is not a number converts to 0. sanitize() then replaces it where 0 is out of
        // range and keeps it where 0 is allowed.
        std::visit(Overloaded{[&](QString *f) { *f = v.toString(); }, [&](bool *f) { *f = v.toBool(); },
                              [&](int *f) { *f = v.toInt(); }, [&](double *f) { *f = v.toDouble(); }},
                   b.field);
    }
    if (unit) {
        // Stored before sanitize() and read back after it, so the returned unit is the corrected
        // one: a stored 7 is returned as Celsius.
        s.temperatureUnit = *unit;
        sanitize(s);
        unit = s.temperatureUnit;
    } else {
        sanitize(s);
    }
    return unit;
}

void writeKeys(QSettings &settings, const GuiSettings &s)
{
    // keyBindings() needs a modifiable object to point into, so a copy stands in for the const
    // argument.
    GuiSettings copy = s;
    for (const KeyBinding &b : keyBindings(copy)) {
        const QString key = QString::fromLatin1(b.key);
        // The unit is written along with the rest, so after this call readKeys() no longer reports
        // it as not chosen.
        std::visit([&](auto *f) { settings.setValue(key, *f); }, b.field);
    }
}

// An invalid variant, a value that does not convert to an integer and 0 all ask for the notice;
// any other integer, such as 1, does not.
bool visaNoticeNeeded(const QVariant &libraryEnabled)
{
    if (!libraryEnabled.isValid())
        return true;
    bool ok = false;
    const int value = libraryEnabled.toInt(&ok);
    return !ok || value == 0;
}

} // namespace AppSettingsStore
