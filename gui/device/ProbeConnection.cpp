#include "device/ProbeConnection.h"

#include "app/Clock.h"
#include "device/DeviceRules.h"
#include "device/ProbeAdapter.h"

#include <QDebug>

namespace {
constexpr qint64 kCountPeriodMs = 3000;
constexpr int kCountWaitMs = 1000;
constexpr qint64 kRetryPeriodMs = 4000;
constexpr int kRetryWaitMs = 500;

DEVICE_SETTINGS discoveredRecord(const QString &resource, ViSession handle, const ProbeAdapter::Identification &id,
                                 DeviceTypes type)
{
    DEVICE_SETTINGS record;
    record.resourceName = resource;
    record.handle = handle;
    record.manufacturer = id.manufacturer;
    record.deviceName = id.deviceName;
    record.serialNumber = id.serialNumber;
    record.firmwareRevision = id.firmwareRevision;
    record.deviceType = type;
    return record;
}

// Tries until attempt succeeds: the first try at once, then, while less than periodMs
// have passed since the first, another one after waiting waitMs. A device that answers
// at once costs no wait; one that answers late is tried for as long as before.
template <typename Attempt>
void tryWithin(qint64 periodMs, int waitMs, Attempt attempt)
{
    Clock &clock = Clock::instance();
    const qint64 start = clock.monotonicMs();
    while (!attempt() && clock.monotonicMs() - start < periodMs)
        clock.sleepMs(waitMs);
}
} // namespace

bool ProbeConnection::isConnected() const
{
    return isOpenHandle(m_current.handle);
}

const DeviceList &ProbeConnection::discover()
{
    m_devices.clear();
    qDebug("Device List cleared");

    // The connected probe keeps its list entry with the open handle.
    auto append = [this](const DEVICE_SETTINGS &record) {
        if (isConnectedProbe(m_current.serialNumber, record.serialNumber))
            m_devices.append(m_current);
        else
            m_devices.append(record);
    };

    // First revision.
    discoverAtOnce(DEVICE_TYPE_HQX01, append);
    discoverRevisionB(append);
    // The kernel's temperature and humidity sensors, after the probes.
    discoverAtOnce(DEVICE_TYPE_KERNEL_SENSOR, append);
    return m_devices;
}

void ProbeConnection::discoverAtOnce(int deviceType, const std::function<void(const DEVICE_SETTINGS &)> &append)
{
    ViUInt32 count = 0;
    if (ProbeAdapter::probeCount(deviceType, &count) != VI_SUCCESS)
        return;
    for (ViUInt32 index = 0; index < count; ++index) {
        QString resource;
        if (ProbeAdapter::probeResource(deviceType, index, &resource) != VI_SUCCESS)
            continue;
        ViSession handle = VI_NULL;
        ViStatus status = ProbeAdapter::init(deviceType, resource, &handle);
        if (status != VI_SUCCESS) {
            qDebug("Init error %d: %s", status, qPrintable(ProbeAdapter::errorText(deviceType, handle, status)));
            continue;
        }
        ProbeAdapter::Identification id;
        status = ProbeAdapter::identify(deviceType, handle, &id);
        ProbeAdapter::close(deviceType, handle);
        if (status != VI_SUCCESS)
            continue;
        append(discoveredRecord(resource, handle, id, static_cast<DeviceTypes>(deviceType)));
    }
}

void ProbeConnection::discoverRevisionB(const std::function<void(const DEVICE_SETTINGS &)> &append)
{
    // Revision B: count for up to 3 s.
    ViUInt32 count = 0;
    ViStatus status = VI_SUCCESS;
    tryWithin(kCountPeriodMs, kCountWaitMs, [&] {
        status = ProbeAdapter::probeCount(DEVICE_TYPE_HQX01B, &count);
        if (status != VI_SUCCESS)
            qDebug("Error device count %d", status);
        qDebug("Device count %d", static_cast<int>(count));
        return count != 0;
    });
    if (status != VI_SUCCESS) {
        qDebug("Error device count %d", status);
        return;
    }

    for (ViUInt32 index = 0; index < count; ++index) {
        QString resource;
        status = ProbeAdapter::probeResource(DEVICE_TYPE_HQX01B, index, &resource);
        if (status != VI_SUCCESS) {
            qDebug("Error KVHQXB_getDeviceResourceString %d", status);
            continue;
        }

        // Open: up to 4 s while the driver answers an error with a handle.
        ViSession handle = 100;
        tryWithin(kRetryPeriodMs, kRetryWaitMs, [&] {
            status = ProbeAdapter::init(DEVICE_TYPE_HQX01B, resource, &handle);
            qDebug("Device Handle %d, err %x", static_cast<int>(handle), static_cast<unsigned>(status));
            return status == VI_SUCCESS || handle == VI_NULL;
        });
        if (status != VI_SUCCESS) {
            qDebug("Error KVHQXB_init %d", status);
            ProbeAdapter::errorText(DEVICE_TYPE_HQX01B, handle, status);
            continue;
        }

        // Identify: up to 4 s.
        ProbeAdapter::Identification id;
        tryWithin(kRetryPeriodMs, kRetryWaitMs, [&] {
            status = ProbeAdapter::identify(DEVICE_TYPE_HQX01B, handle, &id);
            qDebug("KVHQXB_identificationQuery result %d", status);
            return status == VI_SUCCESS;
        });
        if (status != VI_SUCCESS) {
            const QString error = ProbeAdapter::errorText(DEVICE_TYPE_HQX01B, handle, status);
            qDebug("Error KVHQXB_identificationQuery %d, err: %s", status, qPrintable(error));
            ProbeAdapter::close(DEVICE_TYPE_HQX01B, handle);
            continue;
        }

        ProbeAdapter::close(DEVICE_TYPE_HQX01B, handle);
        append(discoveredRecord(resource, handle, id, DEVICE_TYPE_HQX01B));
    }
}

DEVICE_SETTINGS *ProbeConnection::preferredEntry(const QString &preferredSerial,
                                                 const std::function<bool()> &otherInstanceRunning)
{
    qDebug("m_connection.devices().count() %d", static_cast<int>(m_devices.count()));
    for (DEVICE_SETTINGS &entry : m_devices) {
        if (otherInstanceRunning && otherInstanceRunning())
            continue;
        if (isPreferredEntry(m_devices.count(), entry.serialNumber, preferredSerial))
            return &entry;
    }
    return nullptr;
}

bool ProbeConnection::open(DEVICE_SETTINGS *dev)
{
    if (!dev)
        return false;
    if (!m_current.serialNumber.isEmpty() && dev->resourceName.contains(m_current.serialNumber)) {
        qDebug("device already open");
        *dev = m_current;
        return true;
    }

    // A failed init must not leave an older session number behind to be closed.
    dev->handle = VI_NULL;
    ViStatus status = ProbeAdapter::init(dev->deviceType, dev->resourceName, &dev->handle);
    qDebug("Device Handle %d, err %x", static_cast<int>(dev->handle), static_cast<unsigned>(status));
    if (status != VI_SUCCESS) {
        if (kvhqxIsError(status)) {
            qDebug("Init Error: %d", status);
            closeHandle(dev);
        }
        return false;
    }

    ProbeAdapter::Identification id;
    status = ProbeAdapter::identify(dev->deviceType, dev->handle, &id);
    if (kvhqxIsError(status)) {
        qDebug("KVHQXB_identificationQuery Error: %d", status);
        closeHandle(dev);
        return false;
    }
    dev->manufacturer = id.manufacturer;
    dev->deviceName = id.deviceName;
    dev->serialNumber = id.serialNumber;

    status = ProbeAdapter::revisions(dev->deviceType, dev->handle, &dev->driverRevision, &dev->firmwareRevision);
    if (kvhqxIsError(status)) {
        qDebug("KVHQXB_revisionQuery Error: %d", status);
        closeHandle(dev);
        return false;
    }

    // A device of another family is not read through either driver family: its
    // session is closed and it is not connected.
    if (!isServedDevice(dev->deviceType, dev->deviceName)) {
        qDebug("Device '%s' is no probe of this family: not connected", qPrintable(dev->deviceName));
        closeHandle(dev);
        dev->deviceType = DEVICE_TYPE_OTHER;
        return false;
    }

    dev->connected = true;
    return true;
}

void ProbeConnection::closeHandle(DEVICE_SETTINGS *dev)
{
    if (!dev)
        return;
    if (ProbeAdapter::close(dev->deviceType, dev->handle) != VI_SUCCESS)
        qDebug("Not able to close HQX");
    dev->handle = HANDLE_NONE;
    dev->connected = false;
}

void ProbeConnection::take(const DEVICE_SETTINGS &dev)
{
    m_current = dev;
    m_suspendPending = false;
}

bool ProbeConnection::close(ViSession handle, QString *forgottenSerial)
{
    if (forgottenSerial)
        forgottenSerial->clear();
    if (handle == HANDLE_NONE)
        return false;

    // A suspended record has no session left to close.
    const ViStatus status = isOpenHandle(handle) ? ProbeAdapter::close(m_current.deviceType, handle)
                                                 : KVHQX_ERROR_INVALID_SESSION;
    if (status != VI_SUCCESS)
        qDebug("Not able to close HQX");

    if (handle == m_current.handle) {
        if (forgottenSerial)
            *forgottenSerial = m_current.serialNumber;
        m_current.handle = HANDLE_NONE;
        m_current.connected = false;
        m_current.resourceName.clear();
        m_current.serialNumber.clear();
    }
    return true;
}

bool ProbeConnection::suspend(qint64 nowMs, QString *forgottenSerial)
{
    if (m_suspendPending || m_current.handle == HANDLE_NONE)
        return false;
    const ViSession handle = m_current.handle;
    m_suspendPending = true;
    m_suspendedAtMs = nowMs;
    close(handle, forgottenSerial);
    qDebug("Device Suspend Handle %d", static_cast<int>(handle));
    m_current.handle = HANDLE_SUSPENDED;
    return true;
}

bool ProbeConnection::reconnectionDue(qint64 nowMs) const
{
    return m_suspendPending && isSuspendGracePeriodOver(m_suspendedAtMs, nowMs);
}
