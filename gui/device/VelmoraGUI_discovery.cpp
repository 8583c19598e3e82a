// Discovery: every probe of both revisions the drivers see, identified, into
// m_deviceList. Revision-B probes need time after power-up, so their counting, opening
// and identification are retried with waits on the program's clock.
#include "app/VelmoraGUI.h"

#include "app/Clock.h"
#include "device/DeviceRules.h"
#include "device/ProbeCalls.h"

#include <QDebug>

namespace {
constexpr qint64 kCountPeriodMs = 3000;
constexpr int kCountWaitMs = 1000;
constexpr qint64 kRetryPeriodMs = 4000;
constexpr int kRetryWaitMs = 500;
constexpr int kTextSize = 256;

DEVICE_SETTINGS discoveredRecord(const QString &resource, ViSession handle,
                                 const ProbeCalls::Identification &id, DeviceTypes type)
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
} // namespace

DeviceList VelmoraGUI::enumerateDevices()
{
    m_deviceList.clear();
    qDebug("Device List cleared");

    // The connected probe keeps its list entry with the open handle.
    auto append = [this](const DEVICE_SETTINGS &record) {
        if (isConnectedProbe(m_currentDevice.serialNumber, record.serialNumber))
            m_deviceList.append(m_currentDevice);
        else
            m_deviceList.append(record);
    };

    // First revision.
    ViUInt32 count = 0;
    if (KVHQX_getDeviceCount(VI_NULL, &count) == VI_SUCCESS) {
        for (ViUInt32 index = 0; index < count; ++index) {
            ViChar resource[kTextSize] = {};
            if (KVHQX_getDeviceResourceString(VI_NULL, index, resource) != VI_SUCCESS)
                continue;
            ViSession handle = VI_NULL;
            ViStatus status = ProbeCalls::init(DEVICE_TYPE_HQX01, QString::fromLatin1(resource), &handle);
            if (status != VI_SUCCESS) {
                qDebug("Init error %d: %s", status,
                       qPrintable(ProbeCalls::errorText(DEVICE_TYPE_HQX01, handle, status)));
                continue;
            }
            ProbeCalls::Identification id;
            status = ProbeCalls::identify(DEVICE_TYPE_HQX01, handle, &id);
            ProbeCalls::close(DEVICE_TYPE_HQX01, handle);
            if (status != VI_SUCCESS)
                continue;
            append(discoveredRecord(QString::fromLatin1(resource), handle, id, DEVICE_TYPE_HQX01));
        }
    }

    // Revision B: count for up to 3 s.
    Clock &clock = Clock::instance();
    qint64 mark = clock.monotonicMs();
    count = 0;
    ViStatus status = VI_SUCCESS;
    while (count == 0 && clock.monotonicMs() - mark < kCountPeriodMs) {
        clock.sleepMs(kCountWaitMs);
        status = KVHQXB_findRsrc(VI_NULL, &count);
        if (status != VI_SUCCESS)
            qDebug("Error device count %d", status);
        qDebug("Device count %d", static_cast<int>(count));
    }
    if (status != VI_SUCCESS) {
        qDebug("Error device count %d", status);
        return m_deviceList;
    }

    for (ViUInt32 index = 0; index < count; ++index) {
        ViChar resourceText[kTextSize] = {};
        status = KVHQXB_getRsrcName(VI_NULL, index, resourceText);
        if (status != VI_SUCCESS) {
            qDebug("Error KVHQXB_getDeviceResourceString %d", status);
            continue;
        }
        const QString resource = QString::fromLatin1(resourceText);

        // Open: up to 4 s while the driver answers an error with a handle.
        mark = clock.monotonicMs();
        ViSession handle = 100;
        status = 1;
        while (clock.monotonicMs() - mark < kRetryPeriodMs && status != VI_SUCCESS && handle != VI_NULL) {
            clock.sleepMs(kRetryWaitMs);
            status = ProbeCalls::init(DEVICE_TYPE_HQX01B, resource, &handle);
            qDebug("Device Handle %d, err %x", static_cast<int>(handle), static_cast<unsigned>(status));
        }
        if (status != VI_SUCCESS) {
            qDebug("Error KVHQXB_init %d", status);
            ProbeCalls::errorText(DEVICE_TYPE_HQX01B, handle, status);
            continue;
        }

        // Identify: up to 4 s.
        mark = clock.monotonicMs();
        ProbeCalls::Identification id;
        status = 1;
        while (clock.monotonicMs() - mark < kRetryPeriodMs && status != VI_SUCCESS) {
            clock.sleepMs(kRetryWaitMs);
            status = ProbeCalls::identify(DEVICE_TYPE_HQX01B, handle, &id);
            qDebug("KVHQXB_identificationQuery result %d", status);
        }
        if (status != VI_SUCCESS) {
            const QString error = ProbeCalls::errorText(DEVICE_TYPE_HQX01B, handle, status);
            qDebug("Error KVHQXB_identificationQuery %d, err: %s", status, qPrintable(error));
            ProbeCalls::close(DEVICE_TYPE_HQX01B, handle);
            continue;
        }

        ProbeCalls::close(DEVICE_TYPE_HQX01B, handle);
        append(discoveredRecord(resource, handle, id, DEVICE_TYPE_HQX01B));
    }
    return m_deviceList;
}
