// Connection lifecycle of the main window: the automatic connection at start-up, the
// switch to a probe chosen in the device dialog, the sensor ranges and thermistor
// parameters read after every connection, and the ways out (menu, lost connection,
// suspend after a driver error, exit).
#include "app/VelmoraGUI.h"

#include "app/Clock.h"
#include "app/Prompt.h"
#include "channels/SetupPanel.h"
#include "device/DeviceDialog.h"
#include "device/DeviceInfos.h"
#include "device/DeviceRules.h"
#include "device/InstanceCheck.h"
#include "device/ProbeCalls.h"
#include "files/SettingsGroup.h"

#include <QApplication>
#include <QDebug>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

namespace {
const char *const kSerialKey = "Device Serial Number";
constexpr int kTimerPeriodMs = 1000;
constexpr int kStatusMessageMs = 2000;

// The settings group that holds the preferred probe.
class DeviceSettingsStore : public SettingsGroup
{
public:
    DeviceSettingsStore() : SettingsGroup(SettingsGroup::DeviceSettings) {}
};

const SENSOR_CHANNEL kExternalChannels[2] = {CHANNEL_EXT_TEMPERATURE_1, CHANNEL_EXT_TEMPERATURE_2};
} // namespace

void VelmoraGUI::initializeDevice()
{
    qDebug("Initialize Device");
    if (isOtherInstanceRunning()) {
        QApplication::restoreOverrideCursor();
        Prompt::information(
            this, tr("Korvane Temperature Sensor - Multiple Device Connection"),
            tr("There is already another instance of this application running.<br><br>Please connect the desired "
               "device by menue action.<br><br>Hint: Do not connect a second time to a device that is already "
               "connected."),
            QMessageBox::Ok);
    } else {
        qDebug("Instance is not running -> new device connect");
        autoConnectDevice();
    }

    if (m_connectCount != 1)
        return;
    m_displayRefreshPending = true;
    showLiveDisplayPage();
    m_acquisitionTimer->start(kTimerPeriodMs);
    ui.StartStopButton->setChecked(false);
    startStopToggled(false);
    resetAnalogRangesToSensorRange();
    collectMeasChanActive();
    displayDataMeas();
    displayDataLog();
    qDebug("Device initialized");
}

void VelmoraGUI::showLiveDisplayPage()
{
    ui.DisplayArea->setCurrentIndex(0);
    for (QLabel *label : {ui.lcdNumber_1, ui.lcdNumber_2, ui.lcdNumber_3, ui.lcdNumber_4})
        label->show();
    ui.actionZoom_Panel->setVisible(false);
    ui.actionZoom_Home->setVisible(false);
    ui.actionGrid->setVisible(false);
    ui.tab_measurement->repaint();
}

bool VelmoraGUI::isOtherInstanceRunning()
{
    QStringList names;
    if (!InstanceCheck::runningProcessNames(&names)) {
        qDebug("Snapshot of the running processes failed");
        return false;
    }
    return InstanceCheck::countInstances(names, InstanceCheck::ownExecutableName()) > 1;
}

void VelmoraGUI::autoConnectDevice()
{
    if (m_disconnectedByMenu)
        return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    enumerateDevices();
    if (m_deviceDialog)
        m_deviceDialog->setDeviceList(&m_deviceList, &m_currentDevice);

    connectPreferredDevice();

    // A suspended record that could not be reconnected is no connection.
    if (isOpenHandle(m_currentDevice.handle)) {
        // A reconnection after a lost or suspended connection keeps what was logged (it
        // may be the only copy): logging ends with its file closed whole, and the data,
        // statistics and unsaved flag stay for the user to save.
        QString notice;
        if (m_loggedData.isEmpty())
            clearAllMeasurements(true);
        else
            notice = keepLoggedDataOverReconnection();
        ++m_connectCount;
        m_displayRefreshPending = true;
        m_suspendPending = false;
        ui.StartStopButton->setChecked(false);
        startStopToggled(false);
        readDataFromDevice();
        // The acquisition runs on every connection, whichever path made it.
        if (!m_acquisitionTimer->isActive())
            m_acquisitionTimer->start(kTimerPeriodMs);
        if (!notice.isEmpty())
            statusBar()->showMessage(notice);
    }
    QApplication::restoreOverrideCursor();
}

QString VelmoraGUI::keepLoggedDataOverReconnection()
{
    const bool wasLogging = m_loggingActive;
    clearAktualMeasurements();
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        m_channels[ch].averageSum = 0.0;
    m_ticksSinceSample = 0;
    if (wasLogging) {
        ui.StartStopButton->setChecked(false);
        startStopToggled(false);
    }
    return wasLogging ? tr("Device reconnected: logging stopped, the logged data are kept")
                      : tr("Device reconnected: the logged data are kept");
}

void VelmoraGUI::connectPreferredDevice()
{
    qDebug("m_deviceList.count() %d", static_cast<int>(m_deviceList.count()));
    if (m_deviceList.isEmpty())
        return;

    const QString preferred = DeviceSettingsStore().value(QString::fromLatin1(kSerialKey)).toString();

    DEVICE_SETTINGS *chosen = nullptr;
    for (DEVICE_SETTINGS &entry : m_deviceList) {
        if (isOtherInstanceRunning())
            continue;
        if (isPreferredEntry(m_deviceList.count(), entry.serialNumber, preferred)) {
            chosen = &entry;
            break;
        }
    }
    if (!chosen)
        return;

    qDebug("Connect to device");
    if (!openDevice(chosen))
        return;

    m_currentDevice = *chosen;
    showConnectedDevice();
    readDeviceParameters(&m_currentDevice);
    resetAnalogRangesToSensorRange();
}

void VelmoraGUI::showConnectedDevice()
{
    ui.actionDevice_Infos->setEnabled(true);
    ui.settingsBox->setEnabled(true);
    ui.measurementPropertiesBox->setEnabled(true);
    ui.StartStopButton->setEnabled(true);
    if (m_deviceInfos)
        m_deviceInfos->setDevice(m_currentDevice);
    qDebug("initHQX: gefunden:  %s", qPrintable(m_currentDevice.serialNumber));
    m_statusDevice.setText(deviceFieldText(m_currentDevice));
    m_fileStatusLabel.clear();
}

bool VelmoraGUI::openDevice(DEVICE_SETTINGS *dev)
{
    if (!dev)
        return false;
    if (!m_currentDevice.serialNumber.isEmpty() && dev->resourceName.contains(m_currentDevice.serialNumber)) {
        qDebug("device already open");
        *dev = m_currentDevice;
        return true;
    }

    // A failed init must not leave an older session number behind to be closed.
    dev->handle = VI_NULL;
    ViStatus status = ProbeCalls::init(dev->deviceType, dev->resourceName, &dev->handle);
    qDebug("Device Handle %d, err %x", static_cast<int>(dev->handle), static_cast<unsigned>(status));
    if (status != VI_SUCCESS) {
        if (kvhqxIsError(status)) {
            qDebug("Init Error: %d", status);
            closeDeviceHandle(dev);
        }
        return false;
    }

    ProbeCalls::Identification id;
    status = ProbeCalls::identify(dev->deviceType, dev->handle, &id);
    if (kvhqxIsError(status)) {
        qDebug("KVHQXB_identificationQuery Error: %d", status);
        closeDeviceHandle(dev);
        return false;
    }
    dev->manufacturer = id.manufacturer;
    dev->deviceName = id.deviceName;
    dev->serialNumber = id.serialNumber;

    status = ProbeCalls::revisions(dev->deviceType, dev->handle, &dev->driverRevision, &dev->firmwareRevision);
    if (kvhqxIsError(status)) {
        qDebug("KVHQXB_revisionQuery Error: %d", status);
        closeDeviceHandle(dev);
        return false;
    }

    // A device of another family is not read through either driver family: its
    // session is closed and it is not connected.
    if (!isProbeDeviceName(dev->deviceName)) {
        qDebug("Device '%s' is no probe of this family: not connected", qPrintable(dev->deviceName));
        closeDeviceHandle(dev);
        dev->deviceType = DEVICE_TYPE_OTHER;
        return false;
    }

    dev->connected = true;
    return true;
}

void VelmoraGUI::closeDeviceHandle(DEVICE_SETTINGS *dev)
{
    if (!dev)
        return;
    if (ProbeCalls::close(dev->deviceType, dev->handle) != VI_SUCCESS)
        qDebug("Not able to close HQX");
    dev->handle = HANDLE_NONE;
    dev->connected = false;
}

bool VelmoraGUI::disconnectDevice(ViSession handle)
{
    if (handle == HANDLE_NONE)
        return false;

    // A suspended record has no session left to close.
    const ViStatus status =
        isOpenHandle(handle) ? ProbeCalls::close(m_currentDevice.deviceType, handle) : KVHQX_ERROR_INVALID_SESSION;
    if (status != VI_SUCCESS)
        qDebug("Not able to close HQX");

    if (handle == m_currentDevice.handle) {
        // The serial is already gone when a suspended connection is given up; the
        // probe stored at the suspend stays the preferred one.
        if (!m_currentDevice.serialNumber.isEmpty())
            DeviceSettingsStore().setValue(QString::fromLatin1(kSerialKey), m_currentDevice.serialNumber);
        m_currentDevice.handle = HANDLE_NONE;
        m_currentDevice.connected = false;
        m_currentDevice.resourceName.clear();
        m_currentDevice.serialNumber.clear();
        m_statusDevice.setText(QString());
        statusBar()->showMessage(tr("Device disconnected"), kStatusMessageMs);
    }
    return true;
}

bool VelmoraGUI::readSensorRange(SENSOR_CHANNEL channel, bool showWarnings)
{
    if (m_currentDevice.handle == HANDLE_NONE || !isValidChannel(channel))
        return false;
    const int type = m_currentDevice.deviceType;
    const SensorRangeBounds bounds = sensorRangeBounds(channel);

    // A limit the probe answers without a value (a completion code) is its default.
    auto readLimit = [&](ViInt32 attribute, double *value) {
        m_lastReadoutStatus = ProbeCalls::readChannel(type, m_currentDevice.handle, channel, attribute, value);
        if (kvhqxIsError(m_lastReadoutStatus)) {
            deviceDisconnectRequest(true);
            return false;
        }
        return true;
    };
    auto warn = [&](bool maximum, double read, double used) {
        Prompt::warning(this, tr("Temperature Sensor Probe GUI - Read from Device Error"),
                        sensorRangeWarningText(channel, maximum, read, used), QMessageBox::Ok);
    };

    double minimum = bounds.lower;
    if (!readLimit(KVHQX_ATTR_MINIMUM, &minimum))
        return false;
    if (!isSensorMinimumAccepted(channel, minimum)) {
        if (!showWarnings)
            return false;
        warn(false, minimum, bounds.lower);
        minimum = bounds.lower;
    }
    m_channels[channel].validMin = minimum;

    double maximum = bounds.upper;
    if (!readLimit(KVHQX_ATTR_MAXIMUM, &maximum))
        return false;
    if (!isSensorMaximumAccepted(channel, minimum, maximum)) {
        if (!showWarnings)
            return false;
        warn(true, maximum, bounds.upper);
        maximum = bounds.upper;
    }
    m_channels[channel].validMax = maximum;

    // Into the display unit (humidity stays in %).
    m_measRangeMin[channel] = convertWithOffset(channel, m_temperatureUnit, 0.0, minimum);
    m_measRangeMax[channel] = convertWithOffset(channel, m_temperatureUnit, 0.0, maximum);
    m_measRangeUnit = m_temperatureUnit;
    if (m_setupPanel) {
        m_setupPanel->setMeasRangeMinText(channel, m_measRangeMin[channel]);
        m_setupPanel->setMeasRangeMaxText(channel, m_measRangeMax[channel]);
    }
    return true;
}

bool VelmoraGUI::readDeviceParameters(DEVICE_SETTINGS *dev)
{
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        readSensorRange(static_cast<SENSOR_CHANNEL>(ch), true);

    // The offsets' limits. The offsets themselves are the user's and stay over a
    // reconnection or a probe plugged in later; only a switch to another probe in the
    // device dialog starts them at 0 (deviceChange).
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch) {
        const double limit = ch == CHANNEL_HUMIDITY ? 10.0 : 500.0;
        m_setupPanel->setOffsetBox(ch, SetupPanel::BoxMinimum, -limit);
        m_setupPanel->setOffsetBox(ch, SetupPanel::BoxMaximum, limit);
        setOffset(static_cast<SENSOR_CHANNEL>(ch), m_setupPanel->getOffset(ch));
    }

    // Thermistor parameters: the probe's values into the window and the boxes, its
    // minimums and maximums into the boxes' limits. A read that fails leaves what the
    // boxes held.
    for (int i = 0; i < 2; ++i) {
        const SENSOR_CHANNEL channel = kExternalChannels[i];
        for (ViInt32 attribute : {KVHQX_ATTR_MINIMUM, KVHQX_ATTR_MAXIMUM, KVHQX_ATTR_CURRENT}) {
            double r0 = 0.0;
            double t0 = 0.0;
            double beta = 0.0;
            const ViStatus status = ProbeCalls::thermistorParams(dev ? dev->deviceType : DEVICE_TYPE_OTHER,
                                                                 dev ? dev->handle : HANDLE_NONE, channel,
                                                                 attribute, &r0, &t0, &beta);
            if (kvhqxIsError(status))
                deviceDisconnectRequest(true);
            if (status != VI_SUCCESS)
                continue;
            if (attribute == KVHQX_ATTR_CURRENT) {
                m_thermR0[i] = r0;
                m_thermT0[i] = t0;
                m_thermBeta[i] = beta;
            }
            if (m_setupPanel) {
                m_setupPanel->setThermR0(channel, attribute, r0);
                m_setupPanel->setThermT0(channel, attribute, t0);
                m_setupPanel->setThermBeta(channel, attribute, beta);
            }
        }
    }
    return true;
}

bool VelmoraGUI::switchToDevice(DEVICE_SETTINGS *dev)
{
    if (!dev || dev->resourceName.isEmpty() || dev->serialNumber.isEmpty())
        return false;
    if (isOpenHandle(m_currentDevice.handle) && m_currentDevice.resourceName.contains(dev->resourceName))
        return true;

    DEVICE_SETTINGS *entry = nullptr;
    for (DEVICE_SETTINGS &candidate : m_deviceList) {
        if (candidate.serialNumber.contains(dev->serialNumber)) {
            entry = &candidate;
            break;
        }
    }
    if (!entry || !openDevice(entry))
        return false;

    m_currentDevice = *entry;
    m_suspendPending = false;
    clearAllMeasurements(true);
    startStopToggled(false);
    readDataFromDevice();
    readDeviceParameters(&m_currentDevice);
    resetAnalogRangesToSensorRange();
    showConnectedDevice();
    statusBar()->showMessage(tr("Device connected"), kStatusMessageMs);
    return true;
}

void VelmoraGUI::deviceChange(const DEVICE_SETTINGS *device)
{
    if (!device || device->serialNumber.isEmpty())
        return;
    // The record belongs to the device dialog; work on a copy.
    DEVICE_SETTINGS chosen = *device;

    if (m_currentDevice.handle != HANDLE_NONE)
        disconnectDevice(m_currentDevice.handle);
    // Offsets belong to a probe's sensors: another probe starts without them.
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        setOffset(static_cast<SENSOR_CHANNEL>(ch), 0.0);
    switchToDevice(&chosen);

    fitLiveDisplay();
    clearAllMeasurements(true);
    m_displayRefreshPending = true;
    showLiveDisplayPage();
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        m_gaugeAutoScalePending[ch] = true;
    m_acquisitionTimer->start(kTimerPeriodMs);
    ui.StartStopButton->setChecked(false);
    startStopToggled(false);
}

void VelmoraGUI::resetChannelSettingsAfterDisconnect()
{
    if (m_setupPanel) {
        for (int ch : {CHANNEL_TEMPERATURE, CHANNEL_EXT_TEMPERATURE_1, CHANNEL_EXT_TEMPERATURE_2})
            m_setupPanel->setEqualizedChecked(ch, false);
    }
    setSensOffsetChanged_1(0.0);
    setSensOffsetChanged_2(0.0);
    setSensOffsetChanged_3(0.0);
    setSensOffsetChanged_4(0.0);
}

void VelmoraGUI::deviceDisconnectRequest()
{
    if (m_currentDevice.handle == HANDLE_NONE)
        return;
    const QMessageBox::StandardButton answer = Prompt::warning(
        this, tr("Temperature Sensor Probe GUI - Disconnect Warning"),
        tr("\nAre you sure you want to disconnect the actual Temperature Sensor Probe device?"),
        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;

    disconnectDevice(m_currentDevice.handle);
    startStopToggled(false);
    ui.StartStopButton->setChecked(false);
    resetChannelSettingsAfterDisconnect();
    enableDisableSettings(0);
    if (m_setupPanel)
        m_setupPanel->close();
    clearAktualMeasurements();
    m_suspendPending = false;
    m_disconnectedByMenu = true;
}

void VelmoraGUI::deviceDisconnectRequest(bool connection_lost)
{
    if (m_currentDevice.handle != HANDLE_NONE && connection_lost) {
        disconnectDevice(m_currentDevice.handle);
        ui.StartStopButton->setChecked(false);
        startStopToggled(false);
        enableDisableSettings(0);
        Prompt::warning(this, tr("Temperature Sensor Probe GUI - Disconnect Warning"),
                        tr("The connection to the device was lost!\nCheck USB-connection.\n\nYou can save some "
                           "measurement and/or\nconfiguration data before trying to reconnect.\n"),
                        QMessageBox::Ok);
        m_lastReadoutStatus = VI_SUCCESS;
        enableDisableSettings(0);
        // Offsets and the reference stay: they hold for the data logged so far and for
        // the probe when it comes back.
        if (m_setupPanel)
            m_setupPanel->close();
        clearAktualMeasurements();
        m_disconnectedByMenu = false;
    }
    m_statusDevice.setText(QString());
}

void VelmoraGUI::deviceSuspendDisconnectRequest()
{
    Clock &clock = Clock::instance();
    if (!m_suspendPending) {
        // Only a connection can be suspended.
        if (m_currentDevice.handle == HANDLE_NONE)
            return;
        const ViSession handle = m_currentDevice.handle;
        m_suspendPending = true;
        m_suspendTimer = clock.monotonicMs();
        disconnectDevice(handle);
        qDebug("Device Suspend Handle %d", static_cast<int>(handle));
        m_currentDevice.handle = HANDLE_SUSPENDED;
        return;
    }
    if (!isSuspendGracePeriodOver(m_suspendTimer, clock.monotonicMs()))
        return;

    autoConnectDevice();
    if (!isOpenHandle(m_currentDevice.handle))
        deviceDisconnectRequest(true);
    m_suspendPending = false;
}
