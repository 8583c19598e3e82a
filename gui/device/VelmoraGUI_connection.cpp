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
#include "device/ProbeAdapter.h"
#include "files/SettingsGroup.h"

#include <QApplication>
#include <QDebug>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

namespace {
const char *const kSerialKey = "Device Serial Number";
constexpr int kTimerPeriodMs = 1000;

// The settings group that holds the preferred probe.
class DeviceSettingsStore : public SettingsGroup
{
public:
    DeviceSettingsStore() : SettingsGroup(SettingsGroup::DeviceSettings) {}
};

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

    if (m_connection.connectionCount() != 1)
        return;
    m_session.requestLiveRefresh();
    showLiveDisplayPage();
    m_acquisitionTimer->start(kTimerPeriodMs);
    stopLogging();
    resetAnalogRangesToSensorRange();
    collectMeasChanActive();
    displayDataMeas();
    displayDataLog();
    qDebug("Device initialized");
}

void VelmoraGUI::showLiveDisplayPage()
{
    ui.DisplayArea->setCurrentIndex(0);
    for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
        m_channelWidgets[ch].value->show();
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

DeviceList VelmoraGUI::enumerateDevices()
{
    return m_connection.discover();
}

void VelmoraGUI::autoConnectDevice()
{
    if (!m_connection.automaticConnectionAllowed())
        return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    enumerateDevices();
    if (m_deviceDialog)
        m_deviceDialog->setDeviceList(&m_connection.devices(), &m_connection.current());

    connectPreferredDevice();

    // A suspended record that could not be reconnected is no connection.
    if (m_connection.isConnected()) {
        // A reconnection after a lost or suspended connection keeps what was logged (it
        // may be the only copy): logging ends with its file closed whole, and the data,
        // statistics and unsaved flag stay for the user to save.
        QString notice;
        if (m_session.data().isEmpty())
            clearAllMeasurements(true);
        else
            notice = keepLoggedDataOverReconnection();
        m_connection.countConnection();
        m_connection.endSuspend();
        m_session.requestLiveRefresh();
        stopLogging();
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
    const bool wasLogging = m_session.isLogging();
    clearAktualMeasurements();
    m_session.restartInterval();
    if (wasLogging)
        stopLogging();
    return wasLogging ? tr("Device reconnected: logging stopped, the logged data are kept")
                      : tr("Device reconnected: the logged data are kept");
}

void VelmoraGUI::connectPreferredDevice()
{
    const QString preferred = DeviceSettingsStore().value(QString::fromLatin1(kSerialKey)).toString();
    DEVICE_SETTINGS *chosen = m_connection.preferredEntry(preferred, [this] { return isOtherInstanceRunning(); });
    if (!chosen)
        return;

    qDebug("Connect to device");
    if (!openDevice(chosen))
        return;

    m_connection.take(*chosen);
    showConnectedDevice();
    readDeviceParameters(&m_connection.current());
    resetAnalogRangesToSensorRange();
}

void VelmoraGUI::showConnectedDevice()
{
    ui.actionDevice_Infos->setEnabled(true);
    ui.settingsBox->setEnabled(true);
    ui.measurementPropertiesBox->setEnabled(true);
    ui.StartStopButton->setEnabled(true);
    if (m_deviceInfos)
        m_deviceInfos->setDevice(m_connection.current());
    qDebug("initHQX: gefunden:  %s", qPrintable(m_connection.current().serialNumber));
    m_statusDevice.setText(deviceFieldText(m_connection.current()));
    m_fileStatusLabel.clear();
}

bool VelmoraGUI::openDevice(DEVICE_SETTINGS *dev)
{
    return m_connection.open(dev);
}

void VelmoraGUI::closeDeviceHandle(DEVICE_SETTINGS *dev)
{
    m_connection.closeHandle(dev);
}

bool VelmoraGUI::disconnectDevice(ViSession handle)
{
    const bool current = handle != HANDLE_NONE && handle == m_connection.current().handle;
    QString serial;
    if (!m_connection.close(handle, &serial))
        return false;
    if (current)
        forgetConnectedProbe(serial);
    return true;
}

void VelmoraGUI::forgetConnectedProbe(const QString &serial)
{
    // The serial is already gone when a suspended connection is given up; the probe
    // stored at the suspend stays the preferred one.
    if (!serial.isEmpty())
        DeviceSettingsStore().setValue(QString::fromLatin1(kSerialKey), serial);
    m_statusDevice.setText(QString());
    statusBar()->showMessage(tr("Device disconnected"), kStatusMessageMs);
}

bool VelmoraGUI::readSensorRange(SENSOR_CHANNEL channel, bool showWarnings)
{
    if (m_connection.current().handle == HANDLE_NONE || !isValidChannel(channel))
        return false;
    const int type = m_connection.current().deviceType;
    const SensorRangeBounds bounds = sensorRangeBounds(channel);

    // A limit the probe answers without a value (a completion code) is its default.
    auto readLimit = [&](ViInt32 attribute, double *value) {
        const ViStatus status =
            ProbeAdapter::readChannel(type, m_connection.current().handle, channel, attribute, value);
        if (kvhqxIsError(status)) {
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
    m_session.setValidRange(channel, minimum, m_session.channel(channel).validMax);

    double maximum = bounds.upper;
    if (!readLimit(KVHQX_ATTR_MAXIMUM, &maximum))
        return false;
    if (!isSensorMaximumAccepted(channel, minimum, maximum)) {
        if (!showWarnings)
            return false;
        warn(true, maximum, bounds.upper);
        maximum = bounds.upper;
    }
    m_session.setValidRange(channel, minimum, maximum);

    // Into the display unit (humidity stays in %).
    m_measRangeMin[channel] = convertWithOffset(channel, m_session.temperatureUnit(), 0.0, minimum);
    m_measRangeMax[channel] = convertWithOffset(channel, m_session.temperatureUnit(), 0.0, maximum);
    m_measRangeUnit = m_session.temperatureUnit();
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
    for (SENSOR_CHANNEL ch : ALL_CHANNELS) {
        const double limit = ch == CHANNEL_HUMIDITY ? 10.0 : 500.0;
        m_setupPanel->setOffsetBox(ch, SetupBox::Minimum, -limit);
        m_setupPanel->setOffsetBox(ch, SetupBox::Maximum, limit);
        setOffset(static_cast<SENSOR_CHANNEL>(ch), m_session.offset(static_cast<SENSOR_CHANNEL>(ch)));
    }

    // Thermistor parameters: the probe's values into the window and the boxes, its
    // minimums and maximums into the boxes' limits. A read that fails leaves what the
    // boxes held. A device without them (a kernel sensor) shows the boxes disabled; the
    // values stay as they are, for the files.
    for (int i = 0; i < 2; ++i) {
        const SENSOR_CHANNEL channel = EXTERNAL_CHANNELS[i];
        bool supported = true;
        for (ViInt32 attribute : {KVHQX_ATTR_MINIMUM, KVHQX_ATTR_MAXIMUM, KVHQX_ATTR_CURRENT}) {
            const std::optional<SetupBox> box = ProbeAdapter::boxOfAttribute(attribute);
            double r0 = 0.0;
            double t0 = 0.0;
            double beta = 0.0;
            const ViStatus status = ProbeAdapter::thermistorParams(dev ? dev->deviceType : DEVICE_TYPE_OTHER,
                                                                 dev ? dev->handle : HANDLE_NONE, channel,
                                                                 attribute, &r0, &t0, &beta);
            supported = supported && status != KVHQX_ERROR_NOT_SUPPORTED;
            if (kvhqxIsError(status))
                deviceDisconnectRequest(true);
            if (status != VI_SUCCESS)
                continue;
            if (attribute == KVHQX_ATTR_CURRENT) {
                m_thermR0[i] = r0;
                m_thermT0[i] = t0;
                m_thermBeta[i] = beta;
            }
            if (m_setupPanel && box) {
                m_setupPanel->setThermR0(channel, *box, r0);
                m_setupPanel->setThermT0(channel, *box, t0);
                m_setupPanel->setThermBeta(channel, *box, beta);
            }
        }
        if (m_setupPanel)
            m_setupPanel->setThermistorEnabled(channel, supported);
    }
    sendHeldThermistorParameters();
    return true;
}

bool VelmoraGUI::switchToDevice(DEVICE_SETTINGS *dev)
{
    if (!dev || dev->resourceName.isEmpty() || dev->serialNumber.isEmpty())
        return false;
    if (isOpenHandle(m_connection.current().handle) && m_connection.current().resourceName.contains(dev->resourceName))
        return true;

    DEVICE_SETTINGS *entry = nullptr;
    for (DEVICE_SETTINGS &candidate : m_connection.devices()) {
        if (candidate.serialNumber.contains(dev->serialNumber)) {
            entry = &candidate;
            break;
        }
    }
    if (!entry || !openDevice(entry))
        return false;

    m_connection.take(*entry);
    clearAllMeasurements(true);
    stopLogging();
    readDataFromDevice();
    readDeviceParameters(&m_connection.current());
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

    if (m_connection.current().handle != HANDLE_NONE)
        disconnectDevice(m_connection.current().handle);
    // Offsets belong to a probe's sensors: another probe starts without them.
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        setOffset(ch, 0.0);
    switchToDevice(&chosen);

    fitLiveDisplay();
    clearAllMeasurements(true);
    m_session.requestLiveRefresh();
    showLiveDisplayPage();
    for (SENSOR_CHANNEL ch : ALL_CHANNELS)
        m_gauges.setAutoScalePending(ch, true);
    m_acquisitionTimer->start(kTimerPeriodMs);
    stopLogging();
}

void VelmoraGUI::resetChannelSettingsAfterDisconnect()
{
    if (m_setupPanel) {
        for (SENSOR_CHANNEL ch : TEMPERATURE_CHANNELS)
            m_setupPanel->setEqualizedChecked(ch, false);
    }
    setSensOffsetChanged_1(0.0);
    setSensOffsetChanged_2(0.0);
    setSensOffsetChanged_3(0.0);
    setSensOffsetChanged_4(0.0);
}

void VelmoraGUI::deviceDisconnectRequest()
{
    if (m_connection.current().handle == HANDLE_NONE)
        return;
    const QMessageBox::StandardButton answer = Prompt::warning(
        this, tr("Temperature Sensor Probe GUI - Disconnect Warning"),
        tr("\nAre you sure you want to disconnect the actual Temperature Sensor Probe device?"),
        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;

    disconnectDevice(m_connection.current().handle);
    stopLogging();
    resetChannelSettingsAfterDisconnect();
    enableDisableSettings(0);
    if (m_setupPanel)
        m_setupPanel->close();
    clearAktualMeasurements();
    m_connection.endSuspend();
    m_connection.setDisconnectedByMenu(true);
}

void VelmoraGUI::deviceDisconnectRequest(bool connection_lost)
{
    if (m_connection.current().handle != HANDLE_NONE && connection_lost) {
        disconnectDevice(m_connection.current().handle);
        stopLogging();
        enableDisableSettings(0);
        Prompt::warning(this, tr("Temperature Sensor Probe GUI - Disconnect Warning"),
                        tr("The connection to the device was lost!\nCheck USB-connection.\n\nYou can save some "
                           "measurement and/or\nconfiguration data before trying to reconnect.\n"),
                        QMessageBox::Ok);
        enableDisableSettings(0);
        // Offsets and the reference stay: they hold for the data logged so far and for
        // the probe when it comes back.
        if (m_setupPanel)
            m_setupPanel->close();
        clearAktualMeasurements();
        m_connection.setDisconnectedByMenu(false);
    }
    m_statusDevice.setText(QString());
}

void VelmoraGUI::deviceSuspendDisconnectRequest()
{
    const qint64 now = Clock::instance().monotonicMs();
    if (!m_connection.suspendPending()) {
        QString serial;
        if (m_connection.suspend(now, &serial))
            forgetConnectedProbe(serial);
        return;
    }
    if (!m_connection.reconnectionDue(now))
        return;

    autoConnectDevice();
    if (!m_connection.isConnected())
        deviceDisconnectRequest(true);
    m_connection.endSuspend();
}
