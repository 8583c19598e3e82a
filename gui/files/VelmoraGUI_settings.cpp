// Persistent application settings: the "AppSettings" group read at start and written
// at shutdown, and the start-up probe for the VISA runtime.
#include "app/VelmoraGUI.h"

#include "channels/SetupPanel.h"
#include "channels/TemperatureUnits.h"
#include "dialogs/TempUnitPanel.h"
#include "dialogs/VisaRuntimeCheck.h"
#include "files/AppSettingsStore.h"
#include "files/SettingsGroup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSettings>

#include <optional>

namespace {
// The "AppSettings" group, opened for one use and dropped.
class AppSettingsGroup : public SettingsGroup
{
public:
    AppSettingsGroup() : SettingsGroup(SettingsGroup::AppSettings) {}
};

// The USB library switch of the VISA runtime, or nothing where it cannot be answered.
std::optional<QVariant> readVisaUsbLibrarySwitch()
{
#ifdef Q_OS_WIN
    QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\National Instruments\\NI-VISA for Windows 95/NT\\"
                                 "CurrentVersion\\IoLibraries\\NiViUsb.dll"),
                  QSettings::NativeFormat);
    return key.value(QStringLiteral("LibraryEnabled"));
#else
    // No registry here: the question is answered from the probes plugged in and the
    // driver library in use (VisaRuntimeCheck.h).
    return VisaRuntimeCheck::readLibrarySwitch();
#endif
}
} // namespace

void VelmoraGUI::readGuiSettings()
{
    AppSettingsGroup settings;

    const AppSettingsStore::DefaultFolders folders = AppSettingsStore::defaultFolders(
        AppSettingsStore::documentsFolder(), QCoreApplication::applicationName());
    AppSettingsStore::createFolders(folders);

    GuiSettings s;
    s.dataPath = folders.data;
    s.configPath = folders.config;
    const std::optional<int> unit = AppSettingsStore::readKeys(settings, s);
    if (unit) {
        s.temperatureUnit = *unit;
    } else {
        // First start: ask for the unit, without the busy cursor while the user decides.
        QApplication::restoreOverrideCursor();
        s.temperatureUnit = m_tempUnitPanel->askPreferredUnit();
        m_setupPanel->setTemperatureUnitIndex(s.temperatureUnit);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    m_guiSettings = s;
}

void VelmoraGUI::saveGuiSettings()
{
    GuiSettings s = m_guiSettings;
    const int unit = m_session.temperatureUnit();
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        s.measured[ch] = m_session.isMeasured(ch);
        s.displayed[ch] = m_setupPanel->isDisplayedChecked(ch);
        const double offset = m_session.offset(ch);
        const double low = m_setupPanel->getAnalogLow(ch);
        const double high = m_setupPanel->getAnalogHigh(ch);
        if (ch == CHANNEL_HUMIDITY) {
            s.offset[ch] = offset;
            s.limitLow[ch] = low;
            s.limitHigh[ch] = high;
        } else {
            s.offset[ch] = TemperatureUnits::storedCelsiusDifference(offset, unit);
            s.limitLow[ch] = TemperatureUnits::storedCelsius(low, unit);
            s.limitHigh[ch] = TemperatureUnits::storedCelsius(high, unit);
        }
    }
    s.extName[0] = m_setupPanel->getExtName(CHANNEL_EXT_TEMPERATURE_1);
    s.extName[1] = m_setupPanel->getExtName(CHANNEL_EXT_TEMPERATURE_2);

    s.temperatureUnit = m_setupPanel->getTemperatureUnitIndex();
    s.measurementInterval = m_session.interval();
    s.averaging = ui.enableAveragingCheckBox->checkState() == Qt::Checked;
    s.loggingMode = ui.loggingControlChoice->currentIndex();
    s.durationUnit = ui.durationUnitChoice->currentIndex();
    s.timeScaleMode = ui.timeScaleChoice->currentIndex();
    s.numberOfSamples = ui.numberOfSamplesValue->value();
    s.durationOfLogging = ui.durationOfLoggingValue->value();
    s.activeDisplayArea = ui.DisplayArea->currentIndex();

    AppSettingsGroup settings;
    AppSettingsStore::writeKeys(settings, s);
    // A store that cannot be written loses this run's changes; nothing else depends on it.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning("The settings could not be written to %s", qPrintable(settings.fileName()));
}

void VelmoraGUI::initializeDeviceSettings()
{
    // Nothing to prepare: the preferred probe is read when the device layer connects.
}

void VelmoraGUI::checkVisaRuntime()
{
    const std::optional<QVariant> libraryEnabled = readVisaUsbLibrarySwitch();
    // Where the switch cannot be looked up the question has no answer: no notice.
    if (libraryEnabled && AppSettingsStore::visaNoticeNeeded(*libraryEnabled))
        showVisaRuntimeNotice();
}
