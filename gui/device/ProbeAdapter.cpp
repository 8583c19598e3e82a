#include "device/ProbeAdapter.h"

#include "device/driver/KernelSensorDriver.h"

#include <QByteArray>

namespace ProbeAdapter {
namespace {
constexpr int kTextSize = 256;

bool isFirst(int deviceType)
{
    return deviceType == DEVICE_TYPE_HQX01;
}
bool isKernel(int deviceType)
{
    return deviceType == DEVICE_TYPE_KERNEL_SENSOR;
}
// One of the three families serves the device (the kernel sensors' calls are handled
// before the probe revisions' in every function below).
bool isServed(int deviceType)
{
    return deviceType == DEVICE_TYPE_HQX01 || deviceType == DEVICE_TYPE_HQX01B || isKernel(deviceType);
}
// The kernel sensors' family, a table of functions with the probe drivers' calls.
const ProbeDriverFunctions &kernel()
{
    return KernelSensors::driverFunctions();
}

QString text(int deviceType, const ViChar *buffer)
{
    return deviceType == DEVICE_TYPE_KERNEL_SENSOR ? QString::fromUtf8(buffer) : QString::fromLatin1(buffer);
}

// Temperature selector of a channel: 1, 2, 3 for channels 1, 3, 4 (first revision),
// 10 more for revision B; 0 for humidity and unknown channels.
ViInt32 temperatureSelector(int deviceType, SENSOR_CHANNEL channel)
{
    ViInt32 selector = 0;
    switch (channel) {
    case CHANNEL_TEMPERATURE:
        selector = 1;
        break;
    case CHANNEL_EXT_TEMPERATURE_1:
        selector = 2;
        break;
    case CHANNEL_EXT_TEMPERATURE_2:
        selector = 3;
        break;
    default:
        return 0;
    }
    return isFirst(deviceType) || isKernel(deviceType) ? selector : selector + 10;
}

// Thermistor selector: 3, 4 for channels 3, 4 (first revision), 12, 13 for revision B.
ViInt32 thermistorSelector(int deviceType, SENSOR_CHANNEL channel)
{
    if (channel != CHANNEL_EXT_TEMPERATURE_1 && channel != CHANNEL_EXT_TEMPERATURE_2)
        return 0;
    const ViInt32 offset = channel == CHANNEL_EXT_TEMPERATURE_1 ? 0 : 1;
    return (isFirst(deviceType) ? 3 : 12) + offset;
}
} // namespace

ViStatus init(int deviceType, const QString &resourceName, ViSession *session)
{
    if (isKernel(deviceType))
        return kernel().init(resourceName.toUtf8().constData(), VI_FALSE, VI_FALSE, session);
    if (!isServed(deviceType))
        return KVHQX_ERROR_PARAMETER;
    const QByteArray resource = resourceName.toLatin1();
    return isFirst(deviceType) ? KVHQX_init(resource.constData(), VI_TRUE, VI_TRUE, session)
                               : KVHQXB_init(resource.constData(), VI_FALSE, VI_FALSE, session);
}

ViStatus close(int deviceType, ViSession session)
{
    if (isKernel(deviceType))
        return kernel().close(session);
    if (!isServed(deviceType))
        return KVHQX_ERROR_PARAMETER;
    return isFirst(deviceType) ? KVHQX_close(session) : KVHQXB_close(session);
}

ViStatus identify(int deviceType, ViSession session, Identification *identification)
{
    if (!isServed(deviceType) || !identification)
        return KVHQX_ERROR_PARAMETER;
    ViChar manufacturer[kTextSize] = {};
    ViChar name[kTextSize] = {};
    ViChar serial[kTextSize] = {};
    ViChar firmware[kTextSize] = {};
    const ViStatus status = isKernel(deviceType)
                                ? kernel().identificationQuery(session, manufacturer, name, serial, firmware)
                            : isFirst(deviceType)
                                ? KVHQX_identificationQuery(session, manufacturer, name, serial, firmware)
                                : KVHQXB_identificationQuery(session, manufacturer, name, serial, firmware);
    // Kernel sensors name themselves after sysfs paths, which are UTF-8.
    identification->manufacturer = text(deviceType, manufacturer);
    identification->deviceName = text(deviceType, name);
    identification->serialNumber = text(deviceType, serial);
    identification->firmwareRevision = text(deviceType, firmware);
    return status;
}

ViStatus revisions(int deviceType, ViSession session, QString *driverRevision, QString *firmwareRevision)
{
    if (!isServed(deviceType))
        return KVHQX_ERROR_PARAMETER;
    ViChar driver[kTextSize] = {};
    ViChar firmware[kTextSize] = {};
    const ViStatus status = isKernel(deviceType) ? kernel().revisionQuery(session, driver, firmware)
                            : isFirst(deviceType) ? KVHQX_revisionQuery(session, driver, firmware)
                                                  : KVHQXB_revisionQuery(session, driver, firmware);
    if (driverRevision)
        *driverRevision = text(deviceType, driver);
    if (firmwareRevision)
        *firmwareRevision = text(deviceType, firmware);
    return status;
}

QString errorText(int deviceType, ViSession session, ViStatus status)
{
    if (!isServed(deviceType))
        return QString();
    ViChar message[kTextSize] = {};
    if (isKernel(deviceType))
        kernel().errorMessage(session, status, message);
    else if (isFirst(deviceType))
        KVHQX_errorMessage(session, status, message);
    else
        KVHQXB_errorMessage(session, status, message);
    return text(deviceType, message);
}

ViStatus readChannel(int deviceType, ViSession session, SENSOR_CHANNEL channel, ViInt32 attribute, double *value)
{
    if (!isServed(deviceType) || !isValidChannel(channel))
        return KVHQX_ERROR_PARAMETER;
    if (isKernel(deviceType)) {
        return channel == CHANNEL_HUMIDITY
                   ? kernel().getHumidityData(session, attribute, value)
                   : kernel().getTemperatureData(session, temperatureSelector(deviceType, channel), attribute, value);
    }
    if (channel == CHANNEL_HUMIDITY) {
        return isFirst(deviceType) ? KVHQX_getHumidityData(session, attribute, value)
                                   : KVHQXB_getHumidityData(session, attribute, value);
    }
    const ViInt32 selector = temperatureSelector(deviceType, channel);
    return isFirst(deviceType) ? KVHQX_getTemperatureData(session, selector, attribute, value)
                               : KVHQXB_getTemperatureData(session, selector, attribute, value);
}

ViStatus thermistorParams(int deviceType, ViSession session, SENSOR_CHANNEL channel, ViInt32 attribute,
                          double *r0, double *t0, double *beta)
{
    const ViInt32 selector = thermistorSelector(deviceType, channel);
    if (isKernel(deviceType) && selector != 0)
        return kernel().getThermistorExpParams(session, selector, attribute, r0, t0, beta);
    if (!isServed(deviceType) || selector == 0)
        return KVHQX_ERROR_PARAMETER;
    return isFirst(deviceType) ? KVHQX_getThermistorExpParams(session, selector, attribute, r0, t0, beta)
                               : KVHQXB_getThermistorExpParams(session, selector, attribute, r0, t0, beta);
}

std::optional<SetupBox> boxOfAttribute(ViInt32 attribute)
{
    switch (attribute) {
    case KVHQX_ATTR_CURRENT:
        return SetupBox::Value;
    case KVHQX_ATTR_MINIMUM:
        return SetupBox::Minimum;
    case KVHQX_ATTR_MAXIMUM:
        return SetupBox::Maximum;
    default:
        return std::nullopt;
    }
}

ViStatus setThermistorParams(int deviceType, ViSession session, SENSOR_CHANNEL channel, double r0, double t0,
                             double beta)
{
    const ViInt32 selector = thermistorSelector(deviceType, channel);
    if (isKernel(deviceType) && selector != 0)
        return kernel().setThermistorExpParams(session, selector, r0, t0, beta);
    if (!isServed(deviceType) || selector == 0)
        return KVHQX_ERROR_PARAMETER;
    return isFirst(deviceType) ? KVHQX_setThermistorExpParams(session, selector, r0, t0, beta)
                               : KVHQXB_setThermistorExpParams(session, selector, r0, t0, beta);
}

ViStatus startMeasurement(int deviceType, ViSession session)
{
    if (isKernel(deviceType))
        return kernel().initiate(session);
    if (!isServed(deviceType))
        return KVHQX_ERROR_PARAMETER;
    return isFirst(deviceType) ? KVHQX_initiate(session) : VI_SUCCESS;
}

ViStatus probeCount(int deviceType, ViUInt32 *count)
{
    if (isKernel(deviceType) && count)
        return kernel().deviceCount(VI_NULL, count);
    if (!isServed(deviceType) || !count)
        return KVHQX_ERROR_PARAMETER;
    return isFirst(deviceType) ? KVHQX_getDeviceCount(VI_NULL, count) : KVHQXB_findRsrc(VI_NULL, count);
}

ViStatus probeResource(int deviceType, ViUInt32 index, QString *resource)
{
    if (!isServed(deviceType) || !resource)
        return KVHQX_ERROR_PARAMETER;
    ViChar name[kTextSize] = {};
    const ViStatus status = isKernel(deviceType) ? kernel().resourceName(VI_NULL, index, name)
                            : isFirst(deviceType) ? KVHQX_getDeviceResourceString(VI_NULL, index, name)
                                                  : KVHQXB_getRsrcName(VI_NULL, index, name);
    *resource = text(deviceType, name);
    return status;
}

} // namespace ProbeAdapter
